#pragma once

#include "voice/AudioInputProvider.h"

#include <QList>
#include <QMetaType>

Q_DECLARE_METATYPE(QList<AudioInputEntry>)

// Audio inputs as a test lists them; there are no real devices behind the entries.
class ScriptedAudioInputs final : public AudioInputProvider {
public:
    QList<AudioInputEntry> audioInputs() const override
    {
        ++listings;
        return inputs;
    }
    QAudioDevice audioDevice(qsizetype) const override { return {}; }

    QList<AudioInputEntry> inputs;
    mutable int listings = 0;
};

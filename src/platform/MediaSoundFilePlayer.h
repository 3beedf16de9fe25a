#pragma once

#include "SoundFilePlayer.h"

// Qt Multimedia's player on the calling thread, run by a local event loop until the file ends, fails
// or has taken far longer than any prompt could.
class MediaSoundFilePlayer final : public SoundFilePlayer {
public:
    bool playToEnd(const QString& path, QString* failure) override;
};

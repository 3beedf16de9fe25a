#pragma once

#include "SpeechService.h"

#include <QStringList>

// Collects texts in a caller-owned list where no engine fits.
class QueuedSpeechService final : public SpeechService {
public:
    // The sink must outlive the service.
    explicit QueuedSpeechService(QStringList* sink);

    bool speak(const QString& text) override;

private:
    QStringList* m_sink = nullptr;
};

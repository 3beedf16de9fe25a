#pragma once

#include <QList>
#include <QString>

// The system's own dictation recogniser for one listening run. Made, used and closed on the
// recogniser thread only.
class SystemSpeechRecognizer {
public:
    struct Phrase {
        QString text;
        bool falseRecognition = false; // heard, but below the recogniser's confidence
    };
    enum class WaitResult { TimedOut, Phrases, Failed };

    virtual ~SystemSpeechRecognizer() = default;

    // Sets up Chinese dictation on the microphone; false with the cashier's failure text.
    virtual bool open(const QString& microphoneName, QString* error) = 0;
    // Waits up to timeoutMs for what was heard. Failed carries the platform's code for the log.
    virtual WaitResult waitForPhrases(int timeoutMs, QList<Phrase>* phrases, QString* failureCode) = 0;
    virtual void close() = 0;
};

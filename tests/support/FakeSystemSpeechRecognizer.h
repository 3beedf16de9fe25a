#pragma once

#include "platform/SystemSpeechRecognizer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A scripted dictation recogniser: each wait hands over the next batch of phrases, or, once they are
// used up, waits its full time (or fails, when told to). The script is shared with the test and
// read on the recogniser thread, so every access holds its lock.
class FakeSystemSpeechRecognizer final : public SystemSpeechRecognizer {
public:
    struct Script {
        std::mutex mutex;
        bool opens = true;
        QString openError;
        QList<QList<Phrase>> batches;
        bool failWhenIdle = false;
        // What the recogniser saw.
        QStringList openedMicrophones;
        QList<int> waitTimeouts;
        int closes = 0;

        QList<int> timeouts()
        {
            std::lock_guard lock(mutex);
            return waitTimeouts;
        }
        QStringList microphones()
        {
            std::lock_guard lock(mutex);
            return openedMicrophones;
        }
        int closed()
        {
            std::lock_guard lock(mutex);
            return closes;
        }
    };

    explicit FakeSystemSpeechRecognizer(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    {
    }

    bool open(const QString& microphoneName, QString* error) override
    {
        std::lock_guard lock(m_script->mutex);
        m_script->openedMicrophones.append(microphoneName);
        if (!m_script->opens && error)
            *error = m_script->openError;
        return m_script->opens;
    }

    WaitResult waitForPhrases(int timeoutMs, QList<Phrase>* phrases, QString* failureCode) override
    {
        std::unique_lock lock(m_script->mutex);
        m_script->waitTimeouts.append(timeoutMs);
        if (!m_script->batches.isEmpty()) {
            *phrases = m_script->batches.takeFirst();
            return WaitResult::Phrases;
        }
        if (m_script->failWhenIdle) {
            *failureCode = QStringLiteral("0x80004005");
            return WaitResult::Failed;
        }
        // Nothing heard: the whole wait passes, as a real one does.
        std::condition_variable never;
        never.wait_for(lock, std::chrono::milliseconds(timeoutMs));
        return WaitResult::TimedOut;
    }

    void close() override
    {
        std::lock_guard lock(m_script->mutex);
        ++m_script->closes;
    }

private:
    std::shared_ptr<Script> m_script;
};

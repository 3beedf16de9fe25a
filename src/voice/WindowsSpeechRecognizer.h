#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class AiVoiceCommandController;
class SystemSpeechRecognizer;

// The "windows" recognition channel: one thread at a time listens through the system's dictation
// recogniser and hands every recognised phrase, and its status texts, to the controller on the GUI
// thread. Stopping sets a flag the thread checks after every wait, then joins it.
class WindowsSpeechRecognizer {
public:
    // Called on the recogniser thread at the start of each run.
    using RecognizerFactory = std::function<std::unique_ptr<SystemSpeechRecognizer>()>;

    WindowsSpeechRecognizer(AiVoiceCommandController* owner, RecognizerFactory factory);
    ~WindowsSpeechRecognizer();
    WindowsSpeechRecognizer(const WindowsSpeechRecognizer&) = delete;
    WindowsSpeechRecognizer& operator=(const WindowsSpeechRecognizer&) = delete;

    // Stops a running thread first; false when no thread could be made.
    bool start(const QString& microphoneName, bool farFieldEnabled, const QString& sensitivity);
    // Returns within one wait interval plus the handling of phrases already heard.
    void stop();
    bool threadRunning() const { return m_thread.joinable(); }

    // 250 ms with far field or a sensitivity of exactly "high", else 500 ms.
    static int waitIntervalMs(bool farFieldEnabled, const QString& sensitivity);

private:
    void run(QString microphoneName, bool farFieldEnabled, QString sensitivity);
    void postStatusMessage(const QString& text);
    void postTranscript(const QString& text);

    AiVoiceCommandController* m_owner;
    RecognizerFactory m_factory;
    std::atomic<bool> m_keepRunning { false };
    std::thread m_thread;
};

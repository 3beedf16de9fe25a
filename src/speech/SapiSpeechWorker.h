#pragma once

#include "SpeechService.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QThread;
class SpeechSynthesizer;
class SpeechVoice;

// One queued utterance with the settings it was requested with.
struct SapiSpeechRequest {
    QString text;
    QString voiceName;
    QString audioOutputName;
    int volume = 100;
    int speed = 10;
    int pitch = 10;
    PlaybackActiveHandler finishedHandler;
    // Readies the thread and the voice of these settings without saying anything.
    bool prepareOnly = false;
};

// Whether the station's speech last found no audio output device. A station without one fails every
// speech alike, on every worker: a lasting state of the machine, said once when it starts and once when
// it ends, whichever worker meets it.
class NoAudioOutputSpell {
public:
    // True when this speech starts a spell without an output.
    bool begin() { return !m_on.exchange(true); }
    // True when this speech, heard, ends one.
    bool end() { return m_on.exchange(false); }

private:
    std::atomic<bool> m_on { false };
};

// Speaks queued requests one after another, each to its end, on one thread of its own,
// so the GUI thread never waits for the synthesiser. One per process is shared by every
// SAPI speech service; tests make their own around a scripted synthesiser. The thread is a
// QThread: the audio output behind a synthesiser runs Qt timers there, which need the event
// dispatcher a QThread brings.
class SapiSpeechWorker {
public:
    // Workers given the same spell say a missing output once between them; without one, a worker has its own.
    explicit SapiSpeechWorker(SpeechSynthesizer& synthesizer, std::shared_ptr<NoAudioOutputSpell> spell = {});
    // Speaks what is still queued, then ends the thread.
    ~SapiSpeechWorker();
    SapiSpeechWorker(const SapiSpeechWorker&) = delete;
    SapiSpeechWorker& operator=(const SapiSpeechWorker&) = delete;

    // The process's worker, created on first use and drained at application exit.
    static SapiSpeechWorker& instance();
    // A second worker of the process for status notices, which must not wait behind
    // queued announcements.
    static SapiSpeechWorker& isolatedInstance();

    // Queues a request, starting the thread if needed; false when stopping or the thread cannot start.
    bool enqueue(SapiSpeechRequest request);
    // Stops taking requests, speaks those queued and joins the thread. Safe to call twice.
    void shutdown();

private:
    void run();
    bool ensureVoice(const SapiSpeechRequest& request);
    bool selectVoice(const QString& name);
    bool selectAudioOutput(const QString& name);
    qint32 speakOnVoice(const SapiSpeechRequest& request);
    void releaseVoice();

    SpeechSynthesizer& m_synthesizer;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<SapiSpeechRequest> m_queue;
    std::unique_ptr<QThread> m_thread;
    bool m_stop = false;

    // Worker thread only.
    std::unique_ptr<SpeechVoice> m_voice;
    QString m_voiceName;
    QString m_audioOutputName;
    bool m_threadInitialized = false;
    bool m_mustUninitialize = false;
    std::shared_ptr<NoAudioOutputSpell> m_noOutput;
};

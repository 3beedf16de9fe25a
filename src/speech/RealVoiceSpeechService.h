#pragma once

#include "SpeechService.h"

#include <QObject>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <thread>

class SpeechAudioPlayer;

// The default engine: announces payments in a recorded human voice by joining
// snippet recordings and playing the joined files one after another. The files are
// joined and written on a thread of their own, in the order of their texts: a busy
// counter's GUI thread never waits for the disk. Nor does it wait for the audio back
// end: that is readied on a thread of its own before the first player is made, and the
// texts spoken meanwhile wait in the queue.
class RealVoiceSpeechService final : public QObject, public SpeechService {
public:
    using PlayerFactory = std::function<std::unique_ptr<SpeechAudioPlayer>()>;
    // Readies what the player needs (loads the audio back end) off the GUI thread, once,
    // before the first player is made; empty when the player is cheap to make.
    using PlayerPreparation = std::function<void()>;
    // Texts waiting for the player; more are refused, so the caller says them another way.
    static constexpr qsizetype MaxQueuedFiles = 1000;

    explicit RealVoiceSpeechService(QObject* parent = nullptr);
    // Tests hand in a factory for a recording player.
    explicit RealVoiceSpeechService(PlayerFactory playerFactory, QObject* parent = nullptr);
    RealVoiceSpeechService(PlayerFactory playerFactory, PlayerPreparation preparation, QObject* parent = nullptr);
    ~RealVoiceSpeechService() override;

    bool speak(const QString& text) override;
    // As speak(); onPlaybackFailed runs (on this thread) when the text's file cannot be
    // written or the player cannot play it, so the caller can say it another way.
    bool speakWithFallback(const QString& text, std::function<void()> onPlaybackFailed);
    // Readies the player ahead of the first text, so that text does not wait for it; returns at once.
    void warmUp();
    void setPlaybackActiveHandler(PlaybackActiveHandler handler) override;

    void setVolume(int volume);
    void setAudioOutputName(const QString& name);

    int volume() const { return m_volume; }
    QString audioOutputName() const { return m_audioOutputName; }
    // The files waiting for the player, in order; empty for a text whose file is still being joined.
    QStringList queuedFiles() const;
    bool isPlaying() const { return m_playing; }
    bool hasPlayer() const { return m_player != nullptr; }

private:
    // Makes the player, or starts readying it when that is still to be done.
    void ensurePlayer();
    void makePlayer();
    void preparationFinished();
    void playNextQueued();
    void finishCurrent();
    void handlePlayerIdle();
    void handlePlayerFailed(quint64 file, const QString& message, const QString& text, std::function<void()> fallback);

    void takeJoinedFiles();
    void letGo(const QString& path);

    struct Announcement {
        quint64 serial = 0;
        QString path; // empty until joined
        QString text;
        QStringList names;
        QList<QByteArray> parts; // the snippets' frames, until joined
        std::function<void()> onPlaybackFailed;
        bool reported = false; // the handler heard true for it
    };

    // What the joining thread hands back; shared, so a file joined after this service is
    // gone is still let go of.
    struct Joined {
        quint64 serial = 0;
        QString path;
    };
    struct JoinedFiles;
    // Gives each joined file to its text, or says the text another way when its file failed.
    void useJoinedFiles(const QList<Joined>& done);
    // The joining thread's loop: joins the texts of the jobs until the service closes it.
    static void joinTexts(std::shared_ptr<JoinedFiles> joined, RealVoiceSpeechService* self);

    PlayerFactory m_playerFactory;
    QList<Announcement> m_queue;
    Announcement m_current;
    // Counts the files handed to the player, so a late failure report finds its own file.
    quint64 m_fileSerial = 0;
    int m_volume = 100;
    QString m_audioOutputName;
    PlaybackActiveHandler m_handler;
    bool m_playing = false;
    bool m_idleCheckPending = false;
    // Without a sound device every file fails alike: said once, until a file plays again.
    bool m_noOutputReported = false;
    std::unique_ptr<SpeechAudioPlayer> m_player;
    PlayerPreparation m_preparation; // emptied once it has run
    std::unique_ptr<QThread> m_preparing;
    quint64 m_nextSerial = 1;
    std::shared_ptr<JoinedFiles> m_joined;
    // One thread, started with the first text: files are joined in the order their texts came.
    std::thread m_joiner;
};

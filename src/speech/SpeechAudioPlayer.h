#pragma once

#include <QObject>
#include <QString>

// Plays the recorded voice's joined files one at a time: Qt Multimedia in the
// program, a recorder in tests. Signals may come in either order for one file.
class SpeechAudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpeechAudioPlayer() override = default;

    virtual bool isPlaying() const = 0;
    // Sets the source to the local file and starts playing it.
    virtual void playFile(const QString& path) = 0;
    // Ends whatever plays, also after a failure that left the player saying it plays.
    virtual void stop() = 0;
    // 0.0 to 1.0.
    virtual void setVolume(float volume) = 0;
    // Empty selects the system's default output device.
    virtual void setOutputDeviceName(const QString& name) = 0;

    // What failed() says when the station has no sound device at all.
    static QString noOutputMessage() { return QStringLiteral("no audio output device"); }

signals:
    // The file played to its end or could not be played.
    void mediaEnded();
    // Playback has reached the stopped state.
    void stopped();
    void failed(const QString& message);
};

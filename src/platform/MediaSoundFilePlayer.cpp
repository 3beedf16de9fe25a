#include "MediaSoundFilePlayer.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace {

// Once the output is open, a short prompt ends in seconds; a player that neither ends nor fails
// by then never will.
constexpr int longestPlayMs = 60000;

} // namespace

bool MediaSoundFilePlayer::playToEnd(const QString& path, QString* failure)
{
    // The player goes before its output.
    QAudioOutput output;
    QMediaPlayer player;
    output.setVolume(1.0F);
    player.setAudioOutput(&output);
    QEventLoop loop;
    bool ended = false;
    QString error;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            ended = true;
        else if (status == QMediaPlayer::InvalidMedia && error.isEmpty())
            error = QStringLiteral("invalid media");
        else
            return;
        loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&](QMediaPlayer::Error code, const QString& text) {
        error = QStringLiteral("error=%1 message=%2").arg(int(code)).arg(text);
        loop.quit();
    });
    QTimer::singleShot(longestPlayMs, &loop, [&] {
        error = QStringLiteral("did not end within %1 ms").arg(longestPlayMs);
        loop.quit();
    });
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
    // Either may have come during the calls above.
    if (!ended && error.isEmpty())
        loop.exec();
    player.stop();
    if (failure)
        *failure = ended ? QString() : error;
    return ended && error.isEmpty();
}

#include "MicrophoneCapture.h"
#include "PrivatePulseAudio.h"

#include <QTemporaryDir>
#include <QTest>

// Its own process: the multimedia back end keeps its first connection attempt,
// so a machine without any sound server is shown apart from the capture tests.
class tst_MicrophoneCaptureWithoutServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        PrivatePulseAudio::applyToThisProcess(PrivatePulseAudio::environmentWithoutServer(m_folder.path()));
    }

    void noMicrophoneWithoutSoundServer()
    {
        MicrophoneCapture capture(PrivatePulseAudio::microphoneDescription());
        QString error;
        QVERIFY(!capture.openMicrophone(&error));
        QCOMPARE(error, QStringLiteral("未检测到可用麦克风"));
        QVERIFY(!capture.hasSource());
        QVERIFY(!capture.hasBufferDevice());
        QVERIFY(capture.takeBufferedAudio().isEmpty());
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(tst_MicrophoneCaptureWithoutServer)
#include "tst_MicrophoneCaptureWithoutServer.moc"

#include "MessageCapture.h"
#include "PrivatePulseAudio.h"
#include "platform/EspeakSpeechSynthesizer.h"
#include "speech/SapiSpeechWorker.h"

#include <QTest>

// The speech worker on the station's own synthesiser and a real audio output: a PulseAudio daemon of
// the test's own, whose sink the speech plays into.
class tst_SapiSpeechWorker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_pulse.start(&error), qPrintable(error));
        PrivatePulseAudio::applyToThisProcess(m_pulse.clientEnvironment());
    }

    // The audio output starts Qt timers on the worker's thread as it opens, before anything there
    // runs an event loop: the thread must come with the event dispatcher they need.
    void speechPlaysWithTheOutputsTimersOnTheWorkerThread()
    {
        MessageCapture log;
        EspeakSpeechSynthesizer synthesizer;
        {
            SapiSpeechWorker worker(synthesizer);
            SapiSpeechRequest request;
            request.text = QStringLiteral("收款");
            QVERIFY(worker.enqueue(request));
            // Speaks what is queued to its end.
            worker.shutdown();
        }
        // Neither Qt's timers nor the speech itself had anything to warn of.
        QStringList warnings;
        for (const MessageCapture::Line& line : log.lines()) {
            if (line.type == QtWarningMsg || line.type == QtCriticalMsg)
                warnings.append(line.text);
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QVERIFY2(
            log.anyContains(QStringLiteral("SAPI5 worker voice ready")), qPrintable(log.all().join(QLatin1Char('\n'))));
    }

private:
    PrivatePulseAudio m_pulse;
};

QTEST_GUILESS_MAIN(tst_SapiSpeechWorker)
#include "tst_SapiSpeechWorker.moc"

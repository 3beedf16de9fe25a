/*
 * Checks the device that collects audio written to it until takeAll() removes it. One test probes
 * the exact size at which unread audio is discarded, one checks that taking empties the buffer,
 * and one runs a writer thread against a taking thread. The last two rely on staying under the
 * cap, since dropped audio would look like lost bytes.
 */
#include "AudioBufferDevice.h"

#include <QTest>

#include <atomic>
#include <thread>

class tst_AudioBufferDevice : public QObject {
    Q_OBJECT

private slots:
    void unreadAudioIsDroppedPastTheCap_data();
    void unreadAudioIsDroppedPastTheCap();
    void takeLeavesTheBufferEmpty();
    void writesFromAnotherThreadAreNeitherLostNorTorn();
};

void tst_AudioBufferDevice::unreadAudioIsDroppedPastTheCap_data()
{
    QTest::addColumn<qsizetype>("held");
    QTest::addColumn<qsizetype>("keptAfterWrite");
    // The cap is compared with what is held before the write, so a buffer of exactly 524288 bytes
    // still grows to 524388.
    QTest::newRow("at the cap: kept") << qsizetype(524288) << qsizetype(524288 + 100);
    // One byte more and the old audio goes as a whole, leaving the 100 new bytes.
    QTest::newRow("one byte past the cap: dropped") << qsizetype(524289) << qsizetype(100);
}

void tst_AudioBufferDevice::unreadAudioIsDroppedPastTheCap()
{
    QFETCH(qsizetype, held);
    QFETCH(qsizetype, keptAfterWrite);
    AudioBufferDevice sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    // A single oversized write is accepted whole, because the buffer is empty when it arrives.
    QCOMPARE(sink.write(QByteArray(held, 'a')), qint64(held));
    const QByteArray fresh(100, 'b');
    QCOMPARE(sink.write(fresh), qint64(100));

    const QByteArray kept = sink.takeAll();
    QCOMPARE(kept.size(), keptAfterWrite);
    QVERIFY(kept.endsWith(fresh));
}

void tst_AudioBufferDevice::takeLeavesTheBufferEmpty()
{
    AudioBufferDevice sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    sink.write("abc");
    sink.write("def");
    QCOMPARE(sink.takeAll(), QByteArray("abcdef"));
    QCOMPARE(sink.takeAll(), QByteArray());
    sink.write("g");
    QCOMPARE(sink.takeAll(), QByteArray("g"));
}

// The audio back end writes from its own thread while the worker takes.
void tst_AudioBufferDevice::writesFromAnotherThreadAreNeitherLostNorTorn()
{
    AudioBufferDevice sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    constexpr int chunks = 20000;
    constexpr int chunkBytes = 16;
    // Stays below the cap, so every byte written must come out exactly once.
    static_assert(chunks * chunkBytes < AudioBufferDevice::maximumBufferedBytes);
    std::atomic<bool> done = false;
    std::atomic<int> takes = 0;
    // Halfway the writer waits for a take, so at least one take falls between writes
    // however the threads are scheduled.
    std::thread writer([&sink, &done, &takes] {
        for (int i = 0; i < chunks; ++i) {
            // Only the writer waits here; the loop below keeps taking until done is set, so the
            // wait ends.
            if (i == chunks / 2) {
                while (takes.load() == 0)
                    std::this_thread::yield();
            }
            sink.write(QByteArray(chunkBytes, char('a' + i % 26)));
        }
        done = true;
    });
    QByteArray taken;
    while (!done) {
        taken += sink.takeAll();
        ++takes;
        std::this_thread::yield();
    }
    writer.join();
    // Collects what was written after the loop's last take; joining first guarantees that no write
    // is still to come.
    taken += sink.takeAll();
    QCOMPARE(taken.size(), chunks * chunkBytes);
    // The letter depends on the chunk index, so a lost, repeated, reordered or split chunk shows
    // up as a mismatch.
    for (int i = 0; i < chunks; ++i)
        QCOMPARE(taken.mid(i * chunkBytes, chunkBytes), QByteArray(chunkBytes, char('a' + i % 26)));
}

QTEST_GUILESS_MAIN(tst_AudioBufferDevice)
#include "tst_AudioBufferDevice.moc"

/*
 * Feeds reachability reports into a monitor by hand and checks the resulting online flag, change
 * signal and log text. Both constructor pointers are null, so the state comes from the initial
 * default and from direct applyReachability calls. The table pairs each report with the state
 * expected after it and gives the signal total for the whole row.
 */
#include "core/LocalNetworkMonitor.h"

#include <QSignalSpy>
#include <QTest>

using Reachability = QNetworkInformation::Reachability;
Q_DECLARE_METATYPE(QList<Reachability>)

class tst_LocalNetworkMonitor : public QObject {
    Q_OBJECT

private slots:
    void withoutBackendStaysOnline()
    {
        QTest::ignoreMessage(QtInfoMsg, "Local network reachability is unavailable; requests remain enabled");
        LocalNetworkMonitor monitor(nullptr, nullptr);
        QVERIFY(monitor.online());
    }

    void reachabilitySequences_data()
    {
        QTest::addColumn<QList<Reachability>>("reports");
        QTest::addColumn<QList<bool>>("states");
        QTest::addColumn<int>("signalCount");

        QTest::newRow("local stays online")
            << QList<Reachability> { Reachability::Online, Reachability::Local } << QList<bool> { true, true } << 0;
        QTest::newRow("down and up") << QList<Reachability> { Reachability::Disconnected, Reachability::Online }
                                     << QList<bool> { false, true } << 2;
        // Starting online, the first Disconnected flips the state (signal 1), the second changes
        // nothing, Unknown counts as online again (signal 2), and Site keeps it there.
        QTest::newRow("repeats are quiet") << QList<Reachability> { Reachability::Disconnected,
            Reachability::Disconnected, Reachability::Unknown, Reachability::Site }
                                           << QList<bool> { false, false, true, true } << 2;
    }

    void reachabilitySequences()
    {
        QFETCH(QList<Reachability>, reports);
        QFETCH(QList<bool>, states);
        QFETCH(int, signalCount);

        // Qt Test fails a test whose announced message never arrives, so this both silences and
        // requires the text. It must precede the constructor, which logs it.
        QTest::ignoreMessage(QtInfoMsg, "Local network reachability is unavailable; requests remain enabled");
        LocalNetworkMonitor monitor(nullptr, nullptr);
        QSignalSpy spy(&monitor, &LocalNetworkMonitor::onlineChanged);
        for (int i = 0; i < reports.size(); ++i) {
            const bool before = monitor.online();
            const bool after = states.at(i);
            // The message is announced only for a real transition; announcing it for a repeated
            // state would fail the row.
            if (before != after)
                QTest::ignoreMessage(QtInfoMsg,
                    after ? "Local network availability changed: true" : "Local network availability changed: false");
            monitor.applyReachability(reports.at(i));
            QCOMPARE(monitor.online(), after);
        }
        QCOMPARE(spy.count(), signalCount);
    }
};

QTEST_GUILESS_MAIN(tst_LocalNetworkMonitor)
#include "tst_LocalNetworkMonitor.moc"

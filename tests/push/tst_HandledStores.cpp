/*
 * Exercises the stores that remember which order ids and text keys were already handled, through
 * functions whose bool answer tells the caller whether something counts as new. The table-driven
 * slots seed a HandledKeySet with rememberKeys, call one marking function, then compare both its
 * answer and the resulting key order. The push key slots add an ini file behind QSettings, so one
 * list is checked in memory and again as stored. No store outlives the slot that builds it, so the
 * slots do not depend on each other's order.
 */
#include "TestFolders.h"
#include "push/HandledStores.h"

#include <QFile>
#include <QSettings>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_HandledStores : public QObject {
    Q_OBJECT

private slots:
    void idSetKeepsTheNewestFiveHundred()
    {
        HandledIdSet ids;
        // 501 ids are one more than the set keeps, so exactly one has to go: id 1, the oldest,
        // leaving 2 as the first in order.
        for (qint64 id = 1; id <= 501; ++id)
            QVERIFY(markOrderHandled(ids, id));
        QCOMPARE(ids.size(), 500);
        QVERIFY(!ids.contains(1));
        QVERIFY(ids.contains(2));
        QVERIFY(ids.contains(501));
        QCOMPARE(ids.ids().first(), 2);
        // The forgotten id counts as new again and pushes out the next oldest.
        QVERIFY(markOrderHandled(ids, 1));
        QVERIFY(!ids.contains(2));
        // A repeat is refused and must not disturb the bound: the size stays at 500.
        QVERIFY(!markOrderHandled(ids, 501));
        QCOMPARE(ids.size(), 500);
    }

    void idsThatAreNoIds_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-7);
    }

    void idsThatAreNoIds()
    {
        QFETCH(qint64, id);
        HandledIdSet ids;
        // Both calls answer true: an id of zero or below is not stored, so the second call cannot
        // recognise it as a repeat.
        QVERIFY(markOrderHandled(ids, id));
        QVERIFY(markOrderHandled(ids, id));
        QCOMPARE(ids.size(), 0);
        QVERIFY(!ids.contains(id));
    }

    void markKeyHandled_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("new key") << QStringList {} << u"A1"_s << true << QStringList { u"A1"_s };
        QTest::newRow("blanks around are one key")
            << QStringList { u"A1"_s } << u"  A1 \t"_s << false << QStringList { u"A1"_s };
        QTest::newRow("stored trimmed") << QStringList {} << u" B2 "_s << true << QStringList { u"B2"_s };
        // A blank key is reported as new but leaves no entry, so asking again would give true
        // again.
        QTest::newRow("blank key") << QStringList {} << u"   "_s << true << QStringList {};
        QTest::newRow("case matters") << QStringList { u"a1"_s } << u"A1"_s << true << QStringList { u"a1"_s, u"A1"_s };
    }

    void markKeyHandled()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, key);
        QFETCH(bool, result);
        QFETCH(QStringList, after);
        HandledKeySet keys;
        rememberKeys(keys, before);
        // The leading :: is needed because the slot has the same name; without it the compiler
        // finds the member, which takes no arguments.
        QCOMPARE(::markKeyHandled(keys, key), result);
        QCOMPARE(keys.keys(), after);
    }

    void markKeysHandled_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("after");
        // One new key is enough for true. B keeps its place at the front, and the doubled A is
        // appended once.
        QTest::newRow("A A B with B known") << QStringList { u"B"_s } << QStringList { u"A"_s, u"A"_s, u"B"_s } << true
                                            << QStringList { u"B"_s, u"A"_s };
        // False needs at least one real key in the list and all of them known; " B " is trimmed to
        // B first.
        QTest::newRow("only known") << QStringList { u"B"_s } << QStringList { u"B"_s, u" B "_s } << false
                                    << QStringList { u"B"_s };
        // Once blanks are dropped there is nothing to compare, and the answer is true, as for a
        // single blank key.
        QTest::newRow("nothing left") << QStringList { u"B"_s } << QStringList { u""_s, u"  "_s } << true
                                      << QStringList { u"B"_s };
        QTest::newRow("empty list") << QStringList {} << QStringList {} << true << QStringList {};
        QTest::newRow("trimmed before recording")
            << QStringList {} << QStringList { u" C "_s, u"C"_s } << true << QStringList { u"C"_s };
    }

    void markKeysHandled()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, list);
        QFETCH(bool, result);
        QFETCH(QStringList, after);
        HandledKeySet keys;
        rememberKeys(keys, before);
        QCOMPARE(::markKeysHandled(keys, list), result);
        QCOMPARE(keys.keys(), after);
    }

    void rememberKeysUsesKeysUnchanged()
    {
        HandledKeySet keys;
        // rememberKeys compares and stores the text exactly as given: " x " and "x" are two keys,
        // and only the exact repeat is dropped.
        rememberKeys(keys, { u" x "_s, u"x"_s, u" x "_s });
        QCOMPARE(keys.keys(), (QStringList { u" x "_s, u"x"_s }));
    }

    void normalizedKeys()
    {
        HandledKeySet keys;
        QVERIFY(markNormalizedKeyHandled(keys, u"zl20240101abc"_s));
        // The key is trimmed and put in upper case before the lookup, so both spellings meet as
        // one stored entry.
        QVERIFY(!markNormalizedKeyHandled(keys, u" ZL20240101ABC"_s));
        QCOMPARE(keys.keys(), (QStringList { u"ZL20240101ABC"_s }));
        QVERIFY(markNormalizedKeyHandled(keys, u"  "_s));
        QCOMPARE(keys.size(), 1);
    }

    void keySetKeepsTheNewestFiveHundred()
    {
        HandledKeySet keys;
        for (int i = 0; i < 600; ++i)
            QVERIFY(::markKeyHandled(keys, u"k%1"_s.arg(i)));
        // 600 distinct keys leave the last 500, so k0 to k99 are gone and k100 is the oldest.
        QCOMPARE(keys.size(), 500);
        QCOMPARE(keys.keys().first(), u"k100"_s);
        QVERIFY(!keys.contains(u"k99"_s));
        // k0 and k1 were forgotten, so both are new; adding them pushes out k100 and k101.
        QVERIFY(::markKeysHandled(keys, { u"k0"_s, u"k1"_s }));
        QCOMPARE(keys.size(), 500);
        QVERIFY(!keys.contains(u"k101"_s));
    }

    void pushKeysSurviveARestart()
    {
        TestFolders folders;
        QVERIFY(folders.isValid());
        const QString path = folders.configHome() + u"/station.ini"_s;
        {
            QSettings settings(path, QSettings::IniFormat);
            HandledKeySet keys;
            QVERIFY(markPushKeyHandled(keys, settings, u" verify:V1 "_s));
            QVERIFY(markPushKeyHandled(keys, settings, u"paid:N5"_s));
            QVERIFY(!markPushKeyHandled(keys, settings, u"paid:N5"_s));
            // A blank push key answers false, the opposite of markKeyHandled, so callers cannot
            // treat the two functions alike.
            QVERIFY(!markPushKeyHandled(keys, settings, u"  "_s));
        }
        // Written to disk at once, before the settings object goes away.
        QVERIFY(QFile::exists(path));
        QSettings reopened(path, QSettings::IniFormat);
        QCOMPARE(
            reopened.value(u"zel/handledPushKeys"_s).toStringList(), (QStringList { u"verify:V1"_s, u"paid:N5"_s }));
        HandledKeySet loaded;
        loadHandledPushKeys(loaded, reopened);
        QCOMPARE(loaded.keys(), (QStringList { u"verify:V1"_s, u"paid:N5"_s }));
        QVERIFY(!markPushKeyHandled(loaded, reopened, u"verify:V1"_s));
    }

    void loadingSkipsBlanksAndRepeats()
    {
        TestFolders folders;
        const QString path = folders.configHome() + u"/station.ini"_s;
        QSettings settings(path, QSettings::IniFormat);
        // Loading trims before it compares: " a " becomes a, the later "a" is then a repeat, and
        // the blank entries vanish.
        settings.setValue(u"zel/handledPushKeys"_s, QStringList { u" a "_s, u""_s, u"b"_s, u"a"_s, u"   "_s });
        HandledKeySet keys;
        loadHandledPushKeys(keys, settings);
        QCOMPARE(keys.keys(), (QStringList { u"a"_s, u"b"_s }));
    }

    void persistedListIsBounded()
    {
        TestFolders folders;
        const QString path = folders.configHome() + u"/station.ini"_s;
        QStringList saved;
        for (int i = 0; i < 520; ++i)
            saved << u"event:%1"_s.arg(i);
        {
            // The inner block destroys this QSettings, which writes out the saved list before the
            // next object opens the file.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(u"zel/handledPushKeys"_s, saved);
        }
        QSettings settings(path, QSettings::IniFormat);
        HandledKeySet keys;
        loadHandledPushKeys(keys, settings);
        QCOMPARE(keys.size(), 520); // loading applies no bound
        // 520 loaded keys and one new make 521. Cutting to 500 drops the oldest 21, event:0 to
        // event:20, so the written list starts at event:21.
        QVERIFY(markPushKeyHandled(keys, settings, u"event:new"_s));
        QSettings reopened(path, QSettings::IniFormat);
        const QStringList written = reopened.value(u"zel/handledPushKeys"_s).toStringList();
        QCOMPARE(written.size(), 500);
        QCOMPARE(written.first(), u"event:21"_s);
        QCOMPARE(written.last(), u"event:new"_s);
    }

    void pipelineStoresStartEmptyAndAreShared()
    {
        PipelineStores stores;
        QCOMPARE(stores.handledPaymentOrders->size(), 0);
        QCOMPARE(*stores.zelRetailPendingUntilMs, 0);
        QVERIFY(stores.reminderCueQueue->isEmpty());
        // Copying the struct shares the stores rather than cloning them: an id marked through the
        // copy shows up in the original. The printed and pushed sets stay separate from each
        // other.
        const PipelineStores copy = stores;
        markOrderHandled(*copy.printedPaymentOrders, 42);
        QVERIFY(stores.printedPaymentOrders->contains(42));
        QVERIFY(!stores.pushedPaymentOrders->contains(42));
    }
};

QTEST_GUILESS_MAIN(tst_HandledStores)
#include "tst_HandledStores.moc"

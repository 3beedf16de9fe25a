/*
 * Pins down what the tracker answers in a desktop build: touch mode off, no scroll direction, no
 * exploration age and no native text input, even after calls that set such state. The age
 * arithmetic is a static function of two clock readings, so it is tested with plain numbers and no
 * tracker.
 */
#include "core/AndroidAccessibilityInputTracker.h"

#include <QTest>

class tst_AndroidAccessibilityInputTracker : public QObject {
    Q_OBJECT

private slots:
    // The UI takes its desktop paths from these answers.
    void desktopAnswersAreInert()
    {
        AndroidAccessibilityInputTracker tracker;
        QVERIFY(!tracker.screenReaderTouchModeActive());
        QVERIFY(!tracker.screenReaderTouchModeEnabled());
        // Set before the reads below, so that they show the call leaves no trace in the answers.
        tracker.setOrderListAccessibilityState(true);
        QCOMPARE(tracker.takeOrderListAccessibilityScrollDirection(), 0);
        QCOMPARE(tracker.takeGeneralAccessibilityScrollDirection(), 0);
        QCOMPARE(tracker.lastTouchExplorationAgeMs(), -1);
        tracker.showNativeTextInput(QStringLiteral("password"), QStringLiteral("密码"), QStringLiteral("x"), true);
        // The field was just shown with the text "x", yet it reads back empty, is not active and
        // counts no submit.
        QCOMPARE(tracker.nativeTextInputValue(QStringLiteral("password")), QString());
        QVERIFY(!tracker.nativeTextInputActive(QStringLiteral("password")));
        QCOMPARE(tracker.nativeTextInputSubmitCount(QStringLiteral("password")), 0);
    }

    void recentTouchExplorationIsFalseForEveryWindow_data()
    {
        QTest::addColumn<int>("windowMs");
        // Here -2 is a marker for calling without an argument and is never passed as a window; the
        // negative row uses -100 to stay clear of it.
        QTest::newRow("default window") << -2;
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -100;
        QTest::newRow("huge") << 1000000000;
    }
    void recentTouchExplorationIsFalseForEveryWindow()
    {
        QFETCH(int, windowMs);
        AndroidAccessibilityInputTracker tracker;
        if (windowMs == -2) {
            // Called from QML without an argument.
            bool result = true;
            // Invoking by name with no argument works through the meta-object, as QML does, so it
            // also covers the default argument. Starting result at true makes an unwritten return
            // value fail.
            QVERIFY(QMetaObject::invokeMethod(&tracker, "recentTouchExploration", Q_RETURN_ARG(bool, result)));
            QVERIFY(!result);
            return;
        }
        QVERIFY(!tracker.recentTouchExploration(windowMs));
    }

    void explorationAgeComesFromBothClocks_data()
    {
        QTest::addColumn<qlonglong>("last");
        QTest::addColumn<qlonglong>("now");
        QTest::addColumn<qlonglong>("age");
        QTest::newRow("both unknown") << 0LL << 0LL << -1LL;
        QTest::newRow("no exploration yet") << 0LL << 5000LL << -1LL;
        QTest::newRow("now before the exploration") << 5000LL << 4000LL << -1LL;
        // Zero is a valid age, so -1 marks an unknown one: 5000 and 5000 give 0, 5000 and 5750
        // give 750, while a last of 0 or a now before last gives -1.
        QTest::newRow("same moment") << 5000LL << 5000LL << 0LL;
        QTest::newRow("later") << 5000LL << 5750LL << 750LL;
    }
    void explorationAgeComesFromBothClocks()
    {
        QFETCH(qlonglong, last);
        QFETCH(qlonglong, now);
        QFETCH(qlonglong, age);
        QCOMPARE(AndroidAccessibilityInputTracker::explorationAgeMs(last, now), age);
    }
};

QTEST_GUILESS_MAIN(tst_AndroidAccessibilityInputTracker)
#include "tst_AndroidAccessibilityInputTracker.moc"

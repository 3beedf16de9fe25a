/*
 * Checks that the observer publishes screenReaderTouchMode on the QML root context as a real bool,
 * keeps it false through activation changes and timer polls, and logs it once. One test walks an
 * observer through refresh, activation signals and polling while a message capture records the
 * log; the other gives it no context.
 */
#include "MessageCapture.h"
#include "core/AccessibilityActivationObserver.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

class tst_AccessibilityActivationObserver : public QObject {
    Q_OBJECT

private slots:
    void publishesFalseBeforeTheUiLoadsAndLogsOnce()
    {
        MessageCapture capture;
        QQmlEngine engine;
        QVERIFY(!engine.rootContext()->contextProperty(QStringLiteral("screenReaderTouchMode")).isValid());
        {
            // The inner scope ends the observer before the engine whose context it was given, and
            // before the log lines are counted.
            AccessibilityActivationObserver observer(engine.rootContext());
            QVERIFY(!observer.pollTimer().isActive());
            observer.refresh();
            const QVariant published = engine.rootContext()->contextProperty(QStringLiteral("screenReaderTouchMode"));
            // An unset property would also give false from toBool(), so the type check is what
            // proves that something was published.
            QCOMPARE(published.metaType(), QMetaType::fromType<bool>());
            QCOMPARE(published.toBool(), false);

            // The UI's bindings read it as a plain name of the root context.
            QQmlExpression expression(engine.rootContext(), nullptr, QStringLiteral("screenReaderTouchMode === false"));
            QCOMPARE(expression.evaluate(), QVariant(true));
            QVERIFY(!expression.hasError());

            // Activation changes and polls find it unchanged.
            observer.accessibilityActiveChanged(true);
            observer.accessibilityActiveChanged(false);
            observer.install(5);
            QVERIFY(observer.pollTimer().isActive());
            QCOMPARE(observer.pollTimer().interval(), 5);
            QSignalSpy polls(&observer.pollTimer(), &QTimer::timeout);
            // Three polls at 5 ms need about 15 ms; the 5000 ms limit leaves room for a busy
            // machine.
            QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 3, 5000);
        }
        // Comparing the whole list makes a repeated log line fail as surely as a missing one.
        QCOMPARE(capture.starting(QStringLiteral("Screen reader touch mode:")),
            QStringList { QStringLiteral("Screen reader touch mode: false") });
    }

    void withoutContextNothingIsPublished()
    {
        MessageCapture capture;
        AccessibilityActivationObserver observer(nullptr);
        observer.refresh();
        QVERIFY(capture.starting(QStringLiteral("Screen reader touch mode:")).isEmpty());
    }
};

QTEST_MAIN(tst_AccessibilityActivationObserver)
#include "tst_AccessibilityActivationObserver.moc"

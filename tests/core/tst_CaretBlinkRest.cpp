#include "core/CaretBlinkRest.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <memory>

// A focused text field in a shown window: its caret blinks, and each blink draws a frame.
class tst_CaretBlinkRest : public QObject {
    Q_OBJECT

private:
    struct Field {
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window;
        QQuickItem* input = nullptr;
    };

    static std::unique_ptr<Field> showField(const QByteArray& type)
    {
        auto field = std::make_unique<Field>();
        QQmlComponent component(&field->engine);
        component.setData("import QtQuick\nWindow { width: 200; height: 60; visible: true\n " + type
                + " { objectName: \"field\"; width: 180; height: 40; focus: true; text: \"12.50\" } }",
            QUrl());
        field->window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!field->window)
            return nullptr;
        field->input = field->window->findChild<QQuickItem*>(QStringLiteral("field"));
        field->window->requestActivate();
        return field;
    }

    // Frames drawn over three blink periods of the platform's caret.
    static int framesOverBlinks(QQuickWindow* window, int flashTimeMs)
    {
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        QTest::qWait(flashTimeMs * 3 / 2);
        return int(frames.count());
    }

    int m_platformFlashTimeMs = 0;

private slots:
    // A quick caret, so that a few of its blinks pass in a short wait.
    void initTestCase()
    {
        m_platformFlashTimeMs = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(200);
    }
    void cleanupTestCase() { QGuiApplication::styleHints()->setCursorFlashTime(m_platformFlashTimeMs); }

    void caretRestsAfterTheSpellAndWakesWithAKey_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("TextInput") << QByteArray("TextInput");
        QTest::newRow("TextEdit") << QByteArray("TextEdit");
    }

    void caretRestsAfterTheSpellAndWakesWithAKey()
    {
        QFETCH(QByteArray, type);
        const int flashTimeMs = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(flashTimeMs >= 2);
        const std::unique_ptr<Field> field = showField(type);
        QVERIFY(field && field->input);
        QTRY_VERIFY(field->input->hasActiveFocus());
        QVERIFY(QTest::qWaitForWindowExposed(field->window.get()));
        // Blinking: the window draws a frame for each turn of the caret.
        QVERIFY(framesOverBlinks(field->window.get(), flashTimeMs) >= 2);

        CaretBlinkRest caretRest(200);
        caretRest.install();
        QTRY_VERIFY(caretRest.resting());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
        // Resting: the caret stays shown and the window draws nothing.
        QTest::qWait(50);
        QCOMPARE(framesOverBlinks(field->window.get(), flashTimeMs), 0);
        QCOMPARE(field->input->property("cursorVisible").toBool(), true);

        // A key (press and release) wakes it: the flash time is the platform's again, the caret blinks.
        QTest::keyClick(field->window.get(), Qt::Key_5);
        QVERIFY(!caretRest.resting());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTimeMs);
        QVERIFY(caretRest.restTimer().isActive());
        caretRest.restTimer().stop();
        QVERIFY(framesOverBlinks(field->window.get(), flashTimeMs) >= 2);
    }

    void goingAwayGivesTheFlashTimeBack()
    {
        const int flashTimeMs = QGuiApplication::styleHints()->cursorFlashTime();
        {
            CaretBlinkRest caretRest(1);
            caretRest.install();
            QTRY_VERIFY(caretRest.resting());
        }
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTimeMs);
    }
};

QTEST_MAIN(tst_CaretBlinkRest)
#include "tst_CaretBlinkRest.moc"

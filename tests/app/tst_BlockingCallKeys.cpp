#include "FakeBackend.h"
#include "backend/QtHttpClient.h"

#include <QDeadlineTimer>

#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// A key handler that makes a blocking backend call (opening an order's detail on Return) while the
// machine is slow: the key's release reaches the window before the answer. The keys are real X
// key events (xdotool under Xvfb); the release comes either from the X server or as the
// accessibility bridge hands it back after a screen reader has seen it (posted to the window). Handled inside the
// call, the release resets the press's accepted state in Qt's shared key-event object, and the
// press then reaches the parent's handler too: the same action runs twice.
class BlockingCaller : public QObject {
    Q_OBJECT
public:
    BlockingCaller(QtHttpClient& client, QObject* parent = nullptr)
        : QObject(parent)
        , m_client(client)
    {
    }

    Q_INVOKABLE void call()
    {
        ++calls;
        ApiRequest request;
        request.method = ApiRequest::Get;
        request.path = QStringLiteral("transaction/1");
        request.timeoutMs = 10000;
        succeeded = m_client.send(request).isSuccess();
    }

    int calls = 0;
    bool succeeded = false;

private:
    QtHttpClient& m_client;
};

namespace {

// Runs `then` once `done` holds or the deadline has passed, polling from the event loop that runs.
void whenSettled(std::function<bool()> done, QDeadlineTimer deadline, std::function<void()> then)
{
    if (done() || deadline.hasExpired()) {
        then();
        return;
    }
    QTimer::singleShot(20, [=] { whenSettled(done, deadline, then); });
}

void answerOk(const FakeBackend::Responder& respond)
{
    FakeReply reply;
    reply.body = R"({"code":0,"message":"ok","data":{}})";
    respond(reply);
}

// A key as the window system gives it (an X event, queued by Qt until its event loop reads it), or
// as the accessibility bridge hands it back (posted to the window).
void giveKey(QWindow& window, bool relayed, Qt::Key key, const QString& text, const char* xName)
{
    if (relayed) {
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    } else {
        QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("key"), QString::fromLatin1(xName) });
    }
}

std::unique_ptr<QQuickItem> showScene(QQuickView& view, BlockingCaller& caller, const QByteArray& qml)
{
    view.engine()->rootContext()->setContextProperty(QStringLiteral("caller"), &caller);
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    if (!root) {
        qWarning() << component.errorString();
        return root;
    }
    root->setParentItem(view.contentItem());
    view.resize(200, 100);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return nullptr;
    view.requestActivate();
    if (!QTest::qWaitFor([&view] { return view.isActive(); }, 5000))
        return nullptr;
    root->findChild<QQuickItem*>(QStringLiteral("row"))->forceActiveFocus();
    return root;
}

QUrl apiBase(const FakeBackend& backend)
{
    QUrl base = backend.baseUrl();
    base.setPath(QStringLiteral("/api/"));
    return base;
}

} // namespace

class tst_BlockingCallKeys : public QObject {
    Q_OBJECT

private slots:
    void keysWaitForTheBlockingCall_data()
    {
        QTest::addColumn<bool>("relayed");
        QTest::newRow("from the X server") << false;
        QTest::newRow("relayed by the accessibility bridge") << true;
    }

    void keysWaitForTheBlockingCall()
    {
        QFETCH(bool, relayed);
        FakeBackend backend;
        QVERIFY(backend.start());
        QQuickView view;
        // The release comes while the answer is held back; the answer follows once the release
        // has had the chance to be handled.
        backend.setDeferredHandler(
            "GET", "/api/transaction/1", [&view, relayed](const RecordedRequest&, FakeBackend::Responder respond) {
                if (relayed)
                    QCoreApplication::postEvent(
                        &view, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
                else
                    QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("keyup"), QStringLiteral("Return") });
                QTimer::singleShot(300, [respond] {
                    FakeReply reply;
                    reply.body = R"({"code":0,"message":"ok","data":{}})";
                    respond(reply);
                });
            });
        QUrl base = backend.baseUrl();
        base.setPath(QStringLiteral("/api/"));
        QtHttpClient client(base);
        BlockingCaller caller(client);

        view.engine()->rootContext()->setContextProperty(QStringLiteral("caller"), &caller);
        QQmlComponent component(view.engine());
        component.setData(R"(
import QtQuick
Item {
    property int parentPresses: 0
    property int releases: 0
    width: 200; height: 100
    Keys.onPressed: function (event) { if (event.key === Qt.Key_Return) ++parentPresses }
    Keys.onReleased: function (event) { if (event.key === Qt.Key_Return) ++releases }
    Item {
        objectName: "row"
        anchors.fill: parent
        focus: true
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Return) {
                event.accepted = true
                caller.call()
            }
        }
    }
}
)",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* root = qobject_cast<QQuickItem*>(object.get());
        root->setParentItem(view.contentItem());
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.requestActivate();
        root->findChild<QQuickItem*>(QStringLiteral("row"))->forceActiveFocus();

        QTRY_VERIFY(view.isActive());
        QCOMPARE(
            QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("keydown"), QStringLiteral("Return") }), 0);

        QTRY_COMPARE(caller.calls, 1);
        QTRY_VERIFY(caller.succeeded);
        QVERIFY(caller.succeeded);
        QCOMPARE(root->property("parentPresses").toInt(), 0);
        // The release is not lost: it comes once the call has ended.
        QTRY_COMPARE(root->property("releases").toInt(), 1);
        QCOMPARE(caller.calls, 1);
        if (relayed) // the X server's own release of the key, after the relayed one
            QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("keyup"), QStringLiteral("Return") });
    }

    void givenKeys_data()
    {
        QTest::addColumn<bool>("relayed");
        QTest::newRow("from the X server") << false;
        QTest::newRow("relayed by the accessibility bridge") << true;
    }

    // A call made outside any key handler (a timer's status query) leaves the cashier's keys to
    // the window: a key given while its answer is awaited is handled at once, and once only.
    void keysAreHandledDuringACallFromElsewhere_data() { givenKeys_data(); }
    void keysAreHandledDuringACallFromElsewhere()
    {
        QFETCH(bool, relayed);
        FakeBackend backend;
        QVERIFY(backend.start());
        QtHttpClient client(apiBase(backend));
        BlockingCaller caller(client);
        QQuickView view;
        const std::unique_ptr<QQuickItem> root = showScene(view, caller, R"(
import QtQuick
Item {
    property int presses: 0
    width: 200; height: 100
    Item {
        objectName: "row"
        anchors.fill: parent
        focus: true
        Keys.onPressed: function (event) { if (event.key === Qt.Key_Escape) ++parent.presses }
    }
}
)");
        QVERIFY(root);
        bool handledDuringTheCall = false;
        backend.setDeferredHandler(
            "GET", "/api/transaction/1", [&](const RecordedRequest&, const FakeBackend::Responder& respond) {
                giveKey(view, relayed, Qt::Key_Escape, QString(), "Escape");
                whenSettled([&] { return root->property("presses").toInt() > 0; }, QDeadlineTimer(3000),
                    [&, respond] {
                        handledDuringTheCall = root->property("presses").toInt() == 1;
                        answerOk(respond);
                    });
            });

        QTimer::singleShot(0, &caller, &BlockingCaller::call);
        QTRY_VERIFY_WITH_TIMEOUT(caller.succeeded, 10000);
        QVERIFY2(handledDuringTheCall, "the key is handled, once, while the answer is awaited");
    }

    // A key handler's call holds the keys given meanwhile; when its handler then shows another
    // screen (the keyboard has moved there), they are dropped, not typed into that screen.
    void heldKeysDoNotReachTheNextScreen_data() { givenKeys_data(); }
    void heldKeysDoNotReachTheNextScreen()
    {
        QFETCH(bool, relayed);
        FakeBackend backend;
        QVERIFY(backend.start());
        QtHttpClient client(apiBase(backend));
        BlockingCaller caller(client);
        QQuickView view;
        const std::unique_ptr<QQuickItem> root = showScene(view, caller, R"(
import QtQuick
Item {
    property int rowKeys: 0
    property int nextScreenKeys: 0
    property int nextScreenMarkers: 0
    width: 200; height: 100
    Item {
        objectName: "row"
        anchors.fill: parent
        focus: true
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Return) {
                event.accepted = true
                caller.call()
                nextScreen.forceActiveFocus()
            } else if (event.key === Qt.Key_7) {
                ++parent.rowKeys
            }
        }
    }
    Item {
        id: nextScreen
        objectName: "nextScreen"
        anchors.fill: parent
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_7)
                ++parent.nextScreenKeys
            else if (event.key === Qt.Key_8)
                ++parent.nextScreenMarkers
        }
    }
}
)");
        QVERIFY(root);
        bool keyGiven = false;
        backend.setDeferredHandler(
            "GET", "/api/transaction/1", [&](const RecordedRequest&, const FakeBackend::Responder& respond) {
                giveKey(view, relayed, Qt::Key_7, QStringLiteral("7"), "7");
                keyGiven = true;
                // Time for the window system to hand the key over before the answer ends the wait.
                QTimer::singleShot(300, [respond] { answerOk(respond); });
            });

        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") }), 0);
        QTRY_VERIFY_WITH_TIMEOUT(caller.succeeded, 10000);
        QVERIFY(keyGiven);
        QTRY_VERIFY(root->findChild<QQuickItem*>(QStringLiteral("nextScreen"))->hasActiveFocus());
        // A key given now comes after whatever was held: once the next screen has it, the held key
        // has gone back or been dropped.
        giveKey(view, relayed, Qt::Key_8, QStringLiteral("8"), "8");
        QTRY_COMPARE(root->property("nextScreenMarkers").toInt(), 1);
        QCOMPARE(root->property("nextScreenKeys").toInt(), 0);
        QCOMPARE(root->property("rowKeys").toInt(), 0);
        QCOMPARE(caller.calls, 1);
    }
};

QTEST_MAIN(tst_BlockingCallKeys)
#include "tst_BlockingCallKeys.moc"

#include "FakeBackend.h"
#include "backend/QtHttpClient.h"

#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtTest>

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
};

QTEST_MAIN(tst_BlockingCallKeys)
#include "tst_BlockingCallKeys.moc"

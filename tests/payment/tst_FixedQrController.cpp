/*
 * Drives FixedQrController against a fake HTTP server in the same process, from reading a plate
 * link to binding the plate to a shop's terminal. A lookup sends two requests one after the other,
 * plate information and then the terminal list, and only when both are good may bind send the
 * third. The tests script the replies, then check the requests received, the controller's
 * properties, the order of its signals and the log. Much of the work is on replies that come at a
 * bad moment: after a reset, after a token change or during another call. init builds the whole
 * chain anew for each test and each data row.
 */
#include "FakeBackend.h"
#include "QrImageFixture.h"
#include "TestFolders.h"
#include "backend/QtHttpClient.h"
#include "payment/CameraScanController.h"
#include "payment/FixedQrController.h"
#include "settings/TokenStore.h"

#include <QImage>
#include <QJsonArray>
#include <QMetaProperty>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <qrcodegen/qrcodegen.hpp>

namespace {

// The fake server is scripted with full paths, prefix included. The paths the controller builds
// have no prefix; it comes from the base address that init gives to the client.
const QString apiPrefix = QStringLiteral("/api/");
const QString plateId = QStringLiteral("P1");
// The id in this link has to stay the same as in manageInfoRoute, or a lookup asks for a route
// that is not scripted.
const QString plateLink = QStringLiteral("https://pay.example.com/plate?id=P1");
const QString manageInfoRoute = QStringLiteral("/api/fixed-qr/P1/manage-info");
const QString terminalListRoute = QStringLiteral("/api/terminal/list/client");
const QString bindRoute = QStringLiteral("/api/fixed-qr/bind");
// The two tokens share no long part, so a header or a log line shows plainly which of them was
// used.
const QString firstToken = QStringLiteral("tok-alpha-7Q2x");
const QString renewedToken = QStringLiteral("tok-renewed-K9z");

// Builds the server's reply object. A null message is left out, while a blank one is sent. The
// default data is a JSON null, not undefined, so envelope(1) carries "data": null; the key is left
// out only when the caller passes QJsonValue::Undefined.
QJsonObject envelope(int code, const QJsonValue& data = QJsonValue(), const QString& message = QString())
{
    QJsonObject object { { QStringLiteral("code"), code } };
    if (!message.isNull())
        object.insert(QStringLiteral("message"), message);
    if (!data.isUndefined())
        object.insert(QStringLiteral("data"), data);
    return object;
}

// One id is a number and one a text, so both forms run through the standard case. The blank in
// front of the name shows whether the controller trims it.
QJsonObject plateInfo()
{
    return QJsonObject { { QStringLiteral("id"), 9001 }, { QStringLiteral("code"), plateId },
        { QStringLiteral("name"), QStringLiteral(" 收银台码牌") }, { QStringLiteral("shopId"), 12 },
        { QStringLiteral("terminalId"), QStringLiteral("T05") }, { QStringLiteral("status"), 1 } };
}

// An undefined id or a null text leaves its key out of the object, which is how the rows make
// elements with missing fields.
QJsonObject terminal(const QJsonValue& id, const QJsonValue& shopId, const QString& shopName, const QString& name)
{
    QJsonObject object;
    if (!id.isUndefined())
        object.insert(QStringLiteral("id"), id);
    if (!shopId.isUndefined())
        object.insert(QStringLiteral("shopId"), shopId);
    if (!shopName.isNull())
        object.insert(QStringLiteral("shopName"), shopName);
    if (!name.isNull())
        object.insert(QStringLiteral("name"), name);
    return object;
}

// Two bindable terminals in shop 12 (one with string ids and no name), unbindable ones beside
// them, a shop with only a fixed-code terminal, elements without usable ids, and shop 17.
QJsonArray terminals()
{
    const QJsonValue none(QJsonValue::Undefined);
    // By the rules tested below, 600 is unbindable for its ending 00 and 502 and 701 for 固码 in the
    // name. The second 501 is a repeat with another name, so it shows that the first one wins.
    // Shops 14, 15 and 16 should not appear at all, since their elements have no usable terminal
    // id.
    return QJsonArray {
        terminal(501, 12, QStringLiteral(" 一号店 "), QStringLiteral(" 前台 ")),
        terminal(QStringLiteral(" T05 "), QStringLiteral("12"), QStringLiteral("一号店"), QString()),
        terminal(600, 12, QStringLiteral("一号店"), QStringLiteral("后台")),
        terminal(502, 12, QStringLiteral("一号店"), QStringLiteral("固码终端")),
        terminal(501, 12, QStringLiteral("一号店"), QStringLiteral("前台重复")),
        terminal(701, 13, QString(), QStringLiteral("固码A")),
        terminal(0, 14, QStringLiteral("零号店"), QStringLiteral("A")),
        terminal(QStringLiteral("0"), 15, QStringLiteral("零号店二"), QStringLiteral("B")),
        terminal(801.5, 16, QStringLiteral("小数店"), QStringLiteral("C")),
        terminal(802, none, QStringLiteral("无门店"), QStringLiteral("D")),
        QJsonValue(QStringLiteral("garbage")),
        terminal(803, 17, QStringLiteral("二号店"), QStringLiteral("收银2")),
    };
}

// The shape of one entry in both shops() and terminalsForShop(), so whole lists can be compared at
// once.
QVariantMap option(const QString& id, const QString& name)
{
    return QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } };
}

// Every message written while it lives, passed on to the previous handler.
class AllMessagesCapture {
public:
    // s_current is set before the handler is installed, so that the first message already finds
    // its object. There is one such pointer, so two captures must not live at the same time.
    AllMessagesCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&AllMessagesCapture::handle);
    }
    // The old handler goes back first and the pointer is cleared after it, so a message written in
    // between has somewhere to go.
    ~AllMessagesCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // A copy's destructor would also put the old handler back and clear s_current while the first
    // object still counts on both.
    AllMessagesCapture(const AllMessagesCapture&) = delete;
    AllMessagesCapture& operator=(const AllMessagesCapture&) = delete;

    QStringList texts() const { return m_texts; }
    // Counts messages, not occurrences: a message that holds the part twice adds 1.
    int countContaining(const QString& part) const
    {
        int count = 0;
        for (const QString& text : m_texts)
            count += text.contains(part) ? 1 : 0;
        return count;
    }
    // The two lists are filled together in handle, so index i means the same message in both.
    QList<QtMsgType> typesOf(const QString& part) const
    {
        QList<QtMsgType> types;
        for (qsizetype i = 0; i < m_texts.size(); ++i) {
            if (m_texts.at(i).contains(part))
                types.append(m_types.at(i));
        }
        return types;
    }

private:
    // Static because Qt takes a plain function pointer as its handler; the object is reached
    // through s_current.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current) {
            s_current->m_texts.append(message);
            s_current->m_types.append(type);
            // m_previous is still null until the install call in the constructor has returned. A
            // message in that moment is recorded but not passed on.
            if (s_current->m_previous)
                s_current->m_previous(type, context, message);
        }
    }

    static inline AllMessagesCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_texts;
    QList<QtMsgType> m_types;
};

} // namespace

// Lets a FakeReply travel in a QVariant, which the test data columns need. The macro has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeReply)

class tst_FixedQrController : public QObject {
    Q_OBJECT

private:
    // Records the controller's signals in the order they came.
    QStringList& watch(FixedQrController& controller)
    {
        // The list is shared by the whole class and the caller gets a reference to it, so it keeps
        // growing after this returns. Call this once per controller: a second call would connect
        // again and record each signal twice.
        m_signals.clear();
        // The lambda keeps the bare pointer to the name, which is fine for string literals, as
        // they live as long as the program.
        const auto record
            = [this](const char* name) { return [this, name] { m_signals.append(QLatin1String(name)); }; };
        connect(&controller, &FixedQrController::changed, this, record("changed"));
        connect(&controller, &FixedQrController::lookupSucceeded, this, record("lookupSucceeded"));
        connect(&controller, &FixedQrController::failed, this, record("failed"));
        connect(&controller, &FixedQrController::bound, this, record("bound"));
        connect(&controller, &FixedQrController::authenticationExpired, this, record("authenticationExpired"));
        return m_signals;
    }

    // Scripts a good reply for the three requests. A test that wants one of them to fail sets that
    // route again afterwards.
    void scriptHappyRoutes()
    {
        m_backend->setJsonRoute("GET", manageInfoRoute, envelope(0, plateInfo(), QStringLiteral("ok")));
        m_backend->setJsonRoute("GET", terminalListRoute, envelope(0, terminals()));
        m_backend->setJsonRoute("POST", bindRoute, envelope(0, QJsonObject(), QStringLiteral("绑定成功")));
    }

    // Runs a lookup of the standard plate to its end and checks that it succeeded.
    bool lookUpReady()
    {
        // The spy is made before the lookup, so a signal sent within the call itself would be
        // counted too.
        QSignalSpy succeeded(m_controller.get(), &FixedQrController::lookupSucceeded);
        m_controller->lookup(plateLink);
        // wait only sees a signal that comes after it starts and gives up after five seconds; the
        // count covers one that came before.
        if (!succeeded.wait(5000) && succeeded.count() == 0)
            return false;
        return m_controller->ready() && !m_controller->busy();
    }

    // The spy starts here, after the action, so this suits failures that arrive through the event
    // loop as replies do. A refusal sent within lookup or bind itself has passed by then; those
    // tests check the state directly.
    bool waitForFailure()
    {
        QSignalSpy failed(m_controller.get(), &FixedQrController::failed);
        return failed.wait(5000) || failed.count() > 0;
    }

    // The request log ends each exchange with an "HTTP end" line, written just before the callback runs.
    static bool waitForExchanges(const AllMessagesCapture& capture, int count)
    {
        // Counts the lines since the capture was made, so the capture has to exist before the
        // requests go out. qWaitFor runs the event loop meanwhile, which both the fake server and
        // the client need.
        return QTest::qWaitFor([&] { return capture.countContaining(QStringLiteral("HTTP end")) >= count; }, 5000);
    }

    // The objects are listed in the order in which they depend on each other: the token store is
    // given the settings, the controller is given the client and the token store, in each case as
    // a raw pointer. The later ones must therefore go first.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<QtHttpClient> m_client;
    std::unique_ptr<FixedQrController> m_controller;
    // Filled by the lambdas from watch and emptied by each call of it.
    QStringList m_signals;
    // Counts up over the whole run, because init also runs for each data row. Each run thus gets
    // its own file and no tokens of an earlier one.
    int m_iniCounter = 0;

private slots:
    void initTestCase()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
    }

    void init()
    {
        const QString ini = m_folders->root() + QStringLiteral("/tokens-%1.ini").arg(++m_iniCounter);
        m_settings = std::make_unique<QSettings>(ini, QSettings::IniFormat);
        m_tokens = std::make_unique<TokenStore>(m_settings.get());
        // Tests begin logged in with firstToken; those about a missing session clear the store
        // themselves.
        m_tokens->setTokens(firstToken, QStringLiteral("refresh-1"));
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
        QUrl base = m_backend->baseUrl();
        // With this base, the relative path "fixed-qr/P1/manage-info" reaches the server as
        // "/api/fixed-qr/P1/manage-info", the form the routes are scripted in.
        base.setPath(apiPrefix);
        m_client = std::make_unique<QtHttpClient>(base);
        m_controller = std::make_unique<FixedQrController>(m_client.get(), m_tokens.get());
    }

    // Takes the chain down in the reverse order of init. The controller goes first, since it holds
    // plain pointers to the client and the token store, and its connections to this object go with
    // it.
    void cleanup()
    {
        m_controller.reset();
        m_client.reset();
        m_backend.reset();
        m_tokens.reset();
        m_settings.reset();
    }

    // One signal serves all the listed properties. It has to be sent whenever one of them changes,
    // and a view then reads them again.
    void propertiesAreNotifiedByChanged()
    {
        const QMetaObject* meta = m_controller->metaObject();
        const QStringList names { QStringLiteral("busy"), QStringLiteral("submitting"), QStringLiteral("ready"),
            QStringLiteral("errorMessage"), QStringLiteral("initialName"), QStringLiteral("initialShopId"),
            QStringLiteral("initialTerminalId"), QStringLiteral("shops") };
        for (const QString& name : names) {
            const int index = meta->indexOfProperty(name.toLatin1().constData());
            QVERIFY2(index >= 0, qPrintable(name));
            const QMetaProperty property = meta->property(index);
            // The properties can be read only; the state changes through lookup, bind and reset.
            QVERIFY2(!property.isWritable(), qPrintable(name));
            QCOMPARE(property.notifySignal().name(), QByteArray("changed"));
        }
        QVERIFY(!m_controller->busy());
        QVERIFY(!m_controller->submitting());
        QVERIFY(!m_controller->ready());
        QVERIFY(m_controller->errorMessage().isEmpty());
        QVERIFY(m_controller->shops().isEmpty());
        QVERIFY(m_controller->initialName().isEmpty());
    }

    // expected is the id taken from the link, already decoded. An empty text means the link is
    // refused.
    void plateLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");

        const QString none;
        QTest::newRow("https") << QStringLiteral("https://pay.example.com/plate?id=AB-12") << QStringLiteral("AB-12");
        // The blanks around the link are cut and the other query item is passed over.
        QTest::newRow("http, blanks around")
            << QStringLiteral("  http://pay.example.com/p?x=1&id=Z9  ") << QStringLiteral("Z9");
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://pay.example.com/p?id=Q") << QStringLiteral("Q");
        // The bytes E7 A0 81 are 码 in UTF-8, and %2B is a plus sign, which has to stay a plus and
        // not turn into a blank.
        QTest::newRow("decoded value") << QStringLiteral("https://pay.example.com/p?id=%E7%A0%81%2B1")
                                       << QStringLiteral("码+1");
        // The query stands behind the # here, where a URL parser counts it as part of the
        // fragment, so it has to be looked for there as well.
        QTest::newRow("query in fragment")
            << QStringLiteral("https://pay.example.com/#/plate?id=X1") << QStringLiteral("X1");
        // When both places have an id, the link's own query wins over the one in the fragment.
        QTest::newRow("own query before fragment")
            << QStringLiteral("https://pay.example.com/p?id=Q1#/plate?id=X1") << QStringLiteral("Q1");
        // 256 characters is the longest id taken; the row with 257 below is refused.
        QTest::newRow("256 characters") << QStringLiteral("https://h.example/p?id=") + QString(256, QLatin1Char('a'))
                                        << QString(256, QLatin1Char('a'));
        // Three dots are an ordinary name. Only "." and ".." are refused below, since as a path
        // segment those mean the current and the parent folder.
        QTest::newRow("three dots") << QStringLiteral("https://h.example/p?id=...") << QStringLiteral("...");

        QTest::newRow("ftp") << QStringLiteral("ftp://pay.example.com/p?id=A1") << none;
        QTest::newRow("no host") << QStringLiteral("https:///p?id=A1") << none;
        QTest::newRow("not a url") << QStringLiteral("P1") << none;
        QTest::newRow("relative") << QStringLiteral("/plate?id=A1") << none;
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("no id") << QStringLiteral("https://pay.example.com/p?code=A1") << none;
        QTest::newRow("empty id") << QStringLiteral("https://pay.example.com/p?id=") << none;
        // With two ids there is no telling which plate is meant, so the link is refused rather
        // than the first one taken.
        QTest::newRow("two ids") << QStringLiteral("https://pay.example.com/p?id=A1&id=A2") << none;
        QTest::newRow("two ids in fragment") << QStringLiteral("https://pay.example.com/#/p?id=A1&id=A2") << none;
        QTest::newRow("257 characters") << QStringLiteral("https://h.example/p?id=") + QString(257, QLatin1Char('a'))
                                        << none;
        QTest::newRow("dot") << QStringLiteral("https://h.example/p?id=.") << none;
        QTest::newRow("dot dot") << QStringLiteral("https://h.example/p?id=..") << none;
        // The checks look at the decoded value: %2E%2E is ".." and is refused like the row before
        // it.
        QTest::newRow("encoded dot dot") << QStringLiteral("https://h.example/p?id=%2E%2E") << none;
        // A decoded slash would split the id into two path segments; the rows down to the # hold
        // other characters that are refused once decoded.
        QTest::newRow("slash") << QStringLiteral("https://h.example/p?id=a%2Fb") << none;
        QTest::newRow("backslash") << QStringLiteral("https://h.example/p?id=a%5Cb") << none;
        QTest::newRow("blank") << QStringLiteral("https://h.example/p?id=a%20b") << none;
        QTest::newRow("tab") << QStringLiteral("https://h.example/p?id=a%09b") << none;
        QTest::newRow("control") << QStringLiteral("https://h.example/p?id=a%01b") << none;
        QTest::newRow("nul") << QStringLiteral("https://h.example/p?id=a%00b") << none;
        QTest::newRow("del") << QStringLiteral("https://h.example/p?id=a%7Fb") << none;
        QTest::newRow("question mark") << QStringLiteral("https://h.example/p?id=a%3Fb") << none;
        QTest::newRow("hash") << QStringLiteral("https://h.example/p?id=a%23b") << none;
        QTest::newRow("raw blank, strict parse") << QStringLiteral("https://h.example/p?id=a b") << none;
    }

    void plateLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        QCOMPARE(FixedQrController::validatePlateLink(link), expected);
    }

    // A JSON id may be a text or a number, and both become one text form. An empty result means
    // that the value is no identifier.
    void identifierTexts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("string trimmed") << QJsonValue(QStringLiteral(" T05 ")) << QStringLiteral("T05");
        // The text "0" is kept here while the number 0 gives an empty text. Code that must not
        // take "0" as an id has to check for it, as the bindable rows below show.
        QTest::newRow("string zero kept") << QJsonValue(QStringLiteral("0")) << QStringLiteral("0");
        QTest::newRow("whole number") << QJsonValue(12) << QStringLiteral("12");
        QTest::newRow("whole double") << QJsonValue(12.0) << QStringLiteral("12");
        // 9007199254740993 is 2 to the power of 53 plus 1, which a double cannot hold: it would
        // come out as ...992. The value has to be read as an integer to stay exact.
        QTest::newRow("large integer exact")
            << QJsonValue(qint64(9007199254740993)) << QStringLiteral("9007199254740993");
        QTest::newRow("fraction") << QJsonValue(12.5) << QString();
        QTest::newRow("zero") << QJsonValue(0) << QString();
        QTest::newRow("negative") << QJsonValue(-3) << QString();
        // 1e19 is a whole number but larger than the highest signed 64-bit value, about 9.22e18,
        // so it gives no id.
        QTest::newRow("beyond 64 bits") << QJsonValue(1e19) << QString();
        QTest::newRow("boolean") << QJsonValue(true) << QString();
        QTest::newRow("null") << QJsonValue() << QString();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("object") << QJsonValue(QJsonObject { { QStringLiteral("id"), 1 } }) << QString();
    }

    void identifierTexts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(FixedQrController::identifierText(value), expected);
    }

    void bindableTerminals_data()
    {
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<bool>("bindable");

        // An undefined shop id makes terminal() leave the key out.
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("plain") << terminal(501, 12, QString(), QStringLiteral("前台")) << true;
        QTest::newRow("string ids, no name")
            << terminal(QStringLiteral("T5"), QStringLiteral("12"), QString(), QString()) << true;
        // The ending is tested on the text form of the id, so the number 1200 and the text "A100"
        // are both refused, while 1210 with its single 0 passes.
        QTest::newRow("ends in 00") << terminal(1200, 12, QString(), QStringLiteral("前台")) << false;
        QTest::newRow("text ends in 00") << terminal(QStringLiteral("A100"), 12, QString(), QString()) << false;
        QTest::newRow("ends in one 0") << terminal(1210, 12, QString(), QString()) << true;
        // The name alone decides here: 501 is a bindable id, but 固码 anywhere in the name rules the
        // terminal out.
        QTest::newRow("fixed-code name") << terminal(501, 12, QString(), QStringLiteral("门口固码")) << false;
        QTest::newRow("id 0") << terminal(0, 12, QString(), QString()) << false;
        QTest::newRow("id text 0") << terminal(QStringLiteral("0"), 12, QString(), QString()) << false;
        QTest::newRow("shop 0") << terminal(501, 0, QString(), QString()) << false;
        QTest::newRow("no shop") << terminal(501, none, QString(), QString()) << false;
        QTest::newRow("fractional id") << terminal(501.5, 12, QString(), QString()) << false;
    }

    void bindableTerminals()
    {
        QFETCH(QJsonObject, element);
        QFETCH(bool, bindable);
        QCOMPARE(FixedQrController::isBindableTerminal(element), bindable);
    }

    // The id becomes one path segment. Unreserved characters stay as they are; the others are
    // written as their UTF-8 bytes in percent form.
    void identifierIsPercentEncodedInThePath_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("path");

        QTest::newRow("unreserved kept") << QStringLiteral("AZaz09-._~")
                                         << QStringLiteral("fixed-qr/AZaz09-._~/manage-info");
        QTest::newRow("utf-8 bytes") << QStringLiteral("码") << QStringLiteral("fixed-qr/%E7%A0%81/manage-info");
        // The percent sign is encoded itself, so "%2F" in an id travels as "%252F". Left alone, it
        // would reach the server as a slash.
        QTest::newRow("percent and plus")
            << QStringLiteral("a%2F+b") << QStringLiteral("fixed-qr/a%252F%2Bb/manage-info");
        QTest::newRow("sub-delimiters") << QStringLiteral("a;b=c&d")
                                        << QStringLiteral("fixed-qr/a%3Bb%3Dc%26d/manage-info");
    }

    void identifierIsPercentEncodedInThePath()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, path);
        QCOMPARE(FixedQrController::manageInfoPath(identifier), path);
    }

    void lookupSendsBothRequestsAndOffersTheShops()
    {
        scriptHappyRoutes();
        QStringList& seen = watch(*m_controller);

        m_controller->lookup(plateLink);
        // The state changes within the call, before a reply can arrive, so a view can lock its
        // buttons at once.
        QVERIFY(m_controller->busy());
        QVERIFY(!m_controller->ready());
        QVERIFY(!m_controller->submitting());
        // Busy is announced with a single changed, although more than one property may have moved.
        QCOMPARE(seen, QStringList { QStringLiteral("changed") });

        // The spy may come after the lookup, because success depends on replies that only the
        // event loop delivers.
        QSignalSpy succeeded(m_controller.get(), &FixedQrController::lookupSucceeded);
        QVERIFY(succeeded.wait(5000));

        const QList<RecordedRequest> info = m_backend->requestsTo(manageInfoRoute);
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.at(0).method, QByteArray("GET"));
        QCOMPARE(info.at(0).header("Authorization"), firstToken.toUtf8());
        QVERIFY(info.at(0).body.isEmpty());
        const QList<RecordedRequest> list = m_backend->requestsTo(terminalListRoute);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).method, QByteArray("GET"));
        QCOMPARE(list.at(0).header("Authorization"), firstToken.toUtf8());
        QVERIFY(list.at(0).body.isEmpty());
        // Exactly the two requests and no repeat.
        QCOMPARE(m_backend->requests().size(), 2);

        QVERIFY(!m_controller->busy());
        QVERIFY(m_controller->ready());
        QVERIFY(m_controller->errorMessage().isEmpty());
        // The name is passed on as received, with its blank in front; bind trims what the user
        // finally sends.
        QCOMPARE(m_controller->initialName(), QStringLiteral(" 收银台码牌"));
        QCOMPARE(m_controller->initialShopId(), QStringLiteral("12"));
        QCOMPARE(m_controller->initialTerminalId(), QStringLiteral("T05"));
        // Each shop is listed once, under its trimmed name. Shop 13 is there although its only
        // terminal cannot be bound, and shows its id because it has no name. Shops 14 to 16 are
        // absent, as their elements have no usable terminal id.
        const QVariantList shops { option(QStringLiteral("12"), QStringLiteral("一号店")),
            option(QStringLiteral("13"), QStringLiteral("13")),
            option(QStringLiteral("17"), QStringLiteral("二号店")) };
        QCOMPARE(m_controller->shops(), shops);
        // The plate information fills the initial fields as it arrives; success comes last.
        QCOMPARE(seen.last(), QStringLiteral("lookupSucceeded"));
        QCOMPARE(seen.count(QStringLiteral("lookupSucceeded")), 1);
        QVERIFY(!seen.contains(QStringLiteral("failed")));
    }

    void initialFieldsOfOddPlateInformation_data()
    {
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shopId");
        QTest::addColumn<QString>("terminalId");

        // Values of the wrong kind leave the fields empty and do not make the lookup fail.
        QTest::newRow("number name, zero shop, fraction terminal") << QJsonObject { { QStringLiteral("name"), 5 },
            { QStringLiteral("shopId"), 0 }, { QStringLiteral("terminalId"), 3.5 } }
                                                                   << QString() << QString() << QString();
        // identifierText would keep the text "0", but as a preselected shop or terminal it counts
        // as none. The blank name is kept as it is.
        QTest::newRow("text zero ids, blank name kept") << QJsonObject {
            { QStringLiteral("name"), QStringLiteral("  ") }, { QStringLiteral("shopId"), QStringLiteral("0") },
            { QStringLiteral("terminalId"), QStringLiteral(" 0 ") }
        } << QStringLiteral("  ") << QString() << QString();
        // One key is enough for plate information. An object without any key is refused, as the
        // failure rows below show.
        QTest::newRow("only an id") << QJsonObject { { QStringLiteral("id"), 1 } } << QString() << QString()
                                    << QString();
    }

    void initialFieldsOfOddPlateInformation()
    {
        QFETCH(QJsonObject, info);
        QFETCH(QString, name);
        QFETCH(QString, shopId);
        QFETCH(QString, terminalId);
        m_backend->setJsonRoute("GET", manageInfoRoute, envelope(0, info));
        // The terminal list stays good, so that a failure could only come from the plate
        // information.
        m_backend->setJsonRoute("GET", terminalListRoute, envelope(0, terminals()));
        QVERIFY(lookUpReady());
        QCOMPARE(m_controller->initialName(), name);
        QCOMPARE(m_controller->initialShopId(), shopId);
        QCOMPARE(m_controller->initialTerminalId(), terminalId);
    }

    void terminalsOfAShop_data()
    {
        QTest::addColumn<QString>("shopId");
        QTest::addColumn<QVariantList>("expected");

        // A named terminal is labelled with name and id, as in 前台（501）, and a nameless one with
        // its id alone. The repeat of 501, the 600 and the 502 are left out.
        QTest::newRow("bindable ones once, labelled")
            << QStringLiteral("12")
            << QVariantList { option(QStringLiteral("501"), QStringLiteral("前台（501）")),
                   option(QStringLiteral("T05"), QStringLiteral("T05")) };
        // Shop 13 is offered in shops() but has nothing to choose, so the list for it is empty
        // rather than the shop unknown.
        QTest::newRow("shop with only a fixed-code terminal") << QStringLiteral("13") << QVariantList();
        QTest::newRow("other shop") << QStringLiteral("17")
                                    << QVariantList { option(QStringLiteral("803"), QStringLiteral("收银2（803）")) };
        QTest::newRow("shop of ignored elements") << QStringLiteral("14") << QVariantList();
        QTest::newRow("unknown") << QStringLiteral("99") << QVariantList();
        QTest::newRow("empty") << QString() << QVariantList();
    }

    void terminalsOfAShop()
    {
        QFETCH(QString, shopId);
        QFETCH(QVariantList, expected);
        // Before a lookup there is no list, and asking for one is allowed.
        QVERIFY(m_controller->terminalsForShop(QStringLiteral("12")).isEmpty());
        scriptHappyRoutes();
        QVERIFY(lookUpReady());
        QCOMPARE(m_controller->terminalsForShop(shopId), expected);
    }

    void encodedIdentifierReachesTheServer()
    {
        // The id decodes to 码+1% and has to be encoded again for the path. The fake's encodedPath
        // shows the bytes before any decoding on the server side.
        m_controller->lookup(QStringLiteral("https://pay.example.com/p?id=%E7%A0%81%2B1%25"));
        QVERIFY(waitForFailure()); // the fake has no route for it
        QCOMPARE(m_backend->requests().size(), 1);
        QCOMPARE(m_backend->requests().at(0).encodedPath, QStringLiteral("/api/fixed-qr/%E7%A0%81%2B1%25/manage-info"));
        QCOMPARE(m_backend->requests().at(0).header("Authorization"), firstToken.toUtf8());
    }

    void fragmentLinkIsLookedUp()
    {
        scriptHappyRoutes();
        // The fragment link names plate X1, which the standard routes do not cover.
        m_backend->setJsonRoute("GET", QStringLiteral("/api/fixed-qr/X1/manage-info"), envelope(0, plateInfo()));
        QSignalSpy succeeded(m_controller.get(), &FixedQrController::lookupSucceeded);
        m_controller->lookup(QStringLiteral("https://pay.example.com/#/plate?id=X1"));
        QVERIFY(succeeded.wait(5000));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/api/fixed-qr/X1/manage-info")).size(), 1);
    }

    void scannedPlatePictureIsLookedUp()
    {
        scriptHappyRoutes();
        const QString picture = m_folders->root() + QStringLiteral("/plate.png");
        QVERIFY(qrImage(plateLink, 6).save(picture));

        CameraScanController scanner;
        // The scanner's signal goes straight into lookup, so the text read from the picture has to
        // pass as a link without any step in between.
        connect(&scanner, &CameraScanController::codeDetected, m_controller.get(), &FixedQrController::lookup);
        // The spy is set up before decoding, as the lookup is started by the scanner's signal and
        // not by this test.
        QSignalSpy succeeded(m_controller.get(), &FixedQrController::lookupSucceeded);
        QVERIFY(scanner.decodeImageUrl(QUrl::fromLocalFile(picture)));
        QVERIFY(succeeded.wait(5000));
        QCOMPARE(m_backend->requestsTo(manageInfoRoute).size(), 1);
        QVERIFY(m_controller->ready());
    }

    void lookupRefusedBeforeSending_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");

        QTest::newRow("no session") << false << plateLink << QStringLiteral("请先登录Tillmoro账号");
        // Both conditions fail here, and the message about the session shows that it is checked
        // before the link.
        QTest::newRow("no session, bad link too")
            << false << QStringLiteral("ftp://x/p?id=1") << QStringLiteral("请先登录Tillmoro账号");
        QTest::newRow("ftp link") << true << QStringLiteral("ftp://pay.example.com/p?id=A1")
                                  << QStringLiteral("该二维码不是有效的收款码牌");
        // A customer's payment code held up by mistake is digits only, no web link, and gets the
        // same message as any other bad code.
        QTest::newRow("payment code, not a link")
            << true << QStringLiteral("134567890123456789") << QStringLiteral("该二维码不是有效的收款码牌");
        QTest::newRow("slash in id") << true << QStringLiteral("https://h.example/p?id=a%2F..")
                                     << QStringLiteral("该二维码不是有效的收款码牌");
    }

    void lookupRefusedBeforeSending()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, link);
        QFETCH(QString, message);
        if (!loggedIn)
            m_tokens->clear();
        QStringList& seen = watch(*m_controller);
        // The refusal comes within the call, so its results are read right away without waiting.
        m_controller->lookup(link);
        QCOMPARE(m_controller->errorMessage(), message);
        QVERIFY(!m_controller->busy());
        QVERIFY(!m_controller->ready());
        // changed comes before failed, so whoever reacts to failed already finds the new message
        // in the property.
        QCOMPARE(seen, (QStringList { QStringLiteral("changed"), QStringLiteral("failed") }));
        // Gives a request that was sent after all the chance to arrive, so that the empty list
        // means something.
        QCoreApplication::processEvents();
        QVERIFY(m_backend->requests().isEmpty());
    }

    // A reply passes three stages here: the HTTP status, the code in the body and the shape of the
    // data. The rows fail at one of these, or earlier, when no readable reply comes at all.
    void plateInformationFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("expired");

        const QJsonObject info = plateInfo();
        // Codes 1 to 3 have fixed texts of the controller's own. The server's "not found" is not
        // shown.
        QTest::newRow("code 1") << FakeReply::json(envelope(1, QJsonValue(), QStringLiteral("not found")))
                                << QStringLiteral("码牌不存在或已被他人绑定") << false;
        QTest::newRow("code 2") << FakeReply::json(envelope(2)) << QStringLiteral("二维码已被停用") << false;
        QTest::newRow("code 3") << FakeReply::json(envelope(3)) << QStringLiteral("该二维码不是码牌") << false;
        // For a code without its own text the server's message is shown, and a blank message falls
        // back to the general text in the next row.
        QTest::newRow("other code, server message")
            << FakeReply::json(envelope(9, QJsonValue(), QStringLiteral("码牌已冻结"))) << QStringLiteral("码牌已冻结")
            << false;
        QTest::newRow("other code, blank message") << FakeReply::json(envelope(9, QJsonValue(), QStringLiteral("  ")))
                                                   << QStringLiteral("请求失败，请稍后重试") << false;
        // -101 means that the session has expired. It has its own text and, besides failed, its
        // own signal.
        QTest::newRow("expired session") << FakeReply::json(
            envelope(-101, QJsonValue(), QStringLiteral("token expired")))
                                         << QStringLiteral("登录已失效，请重新登录") << true;
        // Only the status can be at fault here: code and data are good, yet 201 is refused.
        QTest::newRow("status 201") << FakeReply::json(envelope(0, info), 201)
                                    << QStringLiteral("服务器返回异常（HTTP 201），请稍后重新查询") << false;
        // The status is judged before the code, so -101 in this reply does not count as an expired
        // session.
        QTest::newRow("status 201 beats expired code")
            << FakeReply::json(envelope(-101), 201) << QStringLiteral("服务器返回异常（HTTP 201），请稍后重新查询")
            << false;
        FakeReply notJson;
        notJson.body = "<html>gateway</html>";
        notJson.contentType = "text/html";
        QTest::newRow("not json") << notJson << QStringLiteral("服务器返回的数据无法识别，请稍后重试") << false;
        FakeReply dropped;
        dropped.closeConnection = true;
        QTest::newRow("connection dropped") << dropped << QStringLiteral("服务器连接异常，请稍后重试") << false;
        // envelope(0) carries a null as data. Null, an empty object and an array are all refused
        // as plate information.
        QTest::newRow("data missing") << FakeReply::json(envelope(0)) << QStringLiteral("码牌信息不完整，请重新查询")
                                      << false;
        QTest::newRow("data empty object")
            << FakeReply::json(envelope(0, QJsonObject())) << QStringLiteral("码牌信息不完整，请重新查询") << false;
        QTest::newRow("data array") << FakeReply::json(envelope(0, QJsonArray { info }))
                                    << QStringLiteral("码牌信息不完整，请重新查询") << false;
    }

    void plateInformationFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, expired);
        m_backend->setRoute("GET", manageInfoRoute, reply);
        m_backend->setJsonRoute("GET", terminalListRoute, envelope(0, terminals()));
        AllMessagesCapture capture;
        QStringList& seen = watch(*m_controller);

        m_controller->lookup(plateLink);
        QVERIFY(waitForFailure());
        QCOMPARE(m_controller->errorMessage(), message);
        QVERIFY(!m_controller->busy());
        QVERIFY(!m_controller->ready());
        QVERIFY(m_controller->shops().isEmpty());
        QCOMPARE(seen.count(QStringLiteral("failed")), 1);
        QCOMPARE(seen.count(QStringLiteral("authenticationExpired")), expired ? 1 : 0);
        // failed is sent first and authenticationExpired last, so the message is already in place
        // when the session is dealt with.
        if (expired)
            QCOMPARE(seen.mid(seen.size() - 2),
                (QStringList { QStringLiteral("failed"), QStringLiteral("authenticationExpired") }));
        // The terminal list is asked for only after good plate information, so none of these rows
        // may reach it.
        QVERIFY(m_backend->requestsTo(terminalListRoute).isEmpty());
        // An expired session is no request failure worth a warning; the others are.
        const bool replyCheckFailure = !message.contains(QStringLiteral("码牌信息不完整"));
        // The warning belongs to the check of the reply. The rows with incomplete data pass that
        // check with code 0 and fail later, so no such line is expected for them.
        QCOMPARE(capture.countContaining(QStringLiteral("Fixed QR request failed: code=")),
            replyCheckFailure && !expired ? 1 : 0);
    }

    void requestFailureIsLoggedWithCodeAndFlag()
    {
        m_backend->setJsonRoute("GET", manageInfoRoute, envelope(1, QJsonValue(), QStringLiteral("x")));
        AllMessagesCapture capture;
        m_controller->lookup(plateLink);
        QVERIFY(waitForFailure());
        // Comparing with a list of one also proves that the line is written once. submitting=false
        // marks a lookup; a failed bind writes true.
        QCOMPARE(capture.typesOf(QStringLiteral("Fixed QR request failed: code=1 submitting=false")),
            QList<QtMsgType> { QtWarningMsg });
    }

    void terminalListFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("expired");

        // Codes 1 to 3 have their plate meaning for the plate requests only. The terminal list
        // uses the server's own message for them.
        QTest::newRow("code 1 is no plate code")
            << FakeReply::json(envelope(1, QJsonValue(), QStringLiteral("终端服务维护中")))
            << QStringLiteral("终端服务维护中") << false;
        QTest::newRow("code 3, no message")
            << FakeReply::json(envelope(3)) << QStringLiteral("请求失败，请稍后重试") << false;
        QTest::newRow("expired session") << FakeReply::json(envelope(-101)) << QStringLiteral("登录已失效，请重新登录")
                                         << true;
        // An empty message in this row means that the exact text is not fixed; the test then only
        // asks that there is one.
        QTest::newRow("server error 500")
            << FakeReply::json(envelope(500, QJsonValue(), QStringLiteral("boom")), 500) << QString() << false;
        // The list has to be the data itself. Wrapped in an object it is refused, even though it
        // holds good terminals.
        QTest::newRow("data object") << FakeReply::json(
            envelope(0, QJsonObject { { QStringLiteral("list"), terminals() } }))
                                     << QStringLiteral("门店终端数据格式异常，请重新查询") << false;
        QTest::newRow("data missing") << FakeReply::json(envelope(0))
                                      << QStringLiteral("门店终端数据格式异常，请重新查询") << false;
        QTest::newRow("empty list") << FakeReply::json(envelope(0, QJsonArray()))
                                    << QStringLiteral("当前账号没有可绑定的收款终端，固码终端不可用于绑定码牌")
                                    << false;
    }

    void terminalListFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, expired);
        m_backend->setJsonRoute("GET", manageInfoRoute, envelope(0, plateInfo()));
        m_backend->setRoute("GET", terminalListRoute, reply);
        QSignalSpy expiredSpy(m_controller.get(), &FixedQrController::authenticationExpired);

        m_controller->lookup(plateLink);
        QVERIFY(waitForFailure());
        if (message.isEmpty()) // the transport's own text for an HTTP error
            QVERIFY(!m_controller->errorMessage().isEmpty());
        else
            QCOMPARE(m_controller->errorMessage(), message);
        // The note about an unconfirmed result is meant for bind, where something may have changed
        // on the server. A lookup that failed must not carry it.
        QVERIFY(!m_controller->errorMessage().contains(QStringLiteral("绑定结果尚未确认")));
        QVERIFY(!m_controller->busy());
        QVERIFY(!m_controller->ready());
        QCOMPARE(expiredSpy.count(), expired ? 1 : 0);
    }

    void onlyUnbindableTerminalsStillListTheirShops()
    {
        m_backend->setJsonRoute("GET", manageInfoRoute, envelope(0, plateInfo()));
        // 1200 fails for its ending and 2201 for its name, but both still name a shop. The element
        // with id 0 is ignored, so shop 23 is not listed.
        const QJsonArray list { terminal(1200, 21, QStringLiteral("三号店"), QStringLiteral("前台")),
            terminal(2201, 22, QString(), QStringLiteral("门口固码")),
            terminal(0, 23, QStringLiteral("零号店"), QStringLiteral("A")) };
        m_backend->setJsonRoute("GET", terminalListRoute, envelope(0, list));
        QStringList& seen = watch(*m_controller);

        m_controller->lookup(plateLink);
        QVERIFY(waitForFailure());
        QCOMPARE(
            m_controller->errorMessage(), QStringLiteral("当前账号没有可绑定的收款终端，固码终端不可用于绑定码牌"));
        // The shops are kept although the lookup failed, so the view can show them beside the
        // message; shop 22 has no name and shows its id.
        QCOMPARE(m_controller->shops(),
            (QVariantList { option(QStringLiteral("21"), QStringLiteral("三号店")),
                option(QStringLiteral("22"), QStringLiteral("22")) }));
        QVERIFY(!m_controller->ready());
        QVERIFY(!m_controller->busy());
        QVERIFY(m_controller->terminalsForShop(QStringLiteral("21")).isEmpty());
        QVERIFY(!seen.contains(QStringLiteral("lookupSucceeded")));
    }

    void bindSendsThePlateInformationBack_data()
    {
        QTest::addColumn<QString>("shopId");
        QTest::addColumn<QString>("terminalId");
        QTest::addColumn<QJsonValue>("sentShopId");
        QTest::addColumn<QJsonValue>("sentTerminalId");

        QTest::newRow("number ids") << QStringLiteral("12") << QStringLiteral("501") << QJsonValue(12)
                                    << QJsonValue(501);
        // The ids go back in the form in which the terminal list gave them: T05 came as the text "
        // T05 " with the shop as the text "12", while 501 came with the number 12. The trimmed
        // text the form uses only serves to find the element.
        QTest::newRow("text ids as received")
            << QStringLiteral("12") << QStringLiteral("T05") << QJsonValue(QStringLiteral("12"))
            << QJsonValue(QStringLiteral(" T05 "));
        QTest::newRow("other shop") << QStringLiteral("17") << QStringLiteral("803") << QJsonValue(17)
                                    << QJsonValue(803);
    }

    void bindSendsThePlateInformationBack()
    {
        QFETCH(QString, shopId);
        QFETCH(QString, terminalId);
        QFETCH(QJsonValue, sentShopId);
        QFETCH(QJsonValue, sentTerminalId);
        scriptHappyRoutes();
        QVERIFY(lookUpReady());
        QStringList& seen = watch(*m_controller);
        AllMessagesCapture capture;

        // The name is trimmed before it is sent, as the expected object shows.
        m_controller->bind(QStringLiteral("  前台码牌 "), shopId, terminalId);
        QVERIFY(m_controller->busy());
        QVERIFY(m_controller->submitting());
        // ready stays true while the binding runs, so it is busy that keeps a second call out.
        QVERIFY(m_controller->ready());
        QCOMPARE(seen, QStringList { QStringLiteral("changed") });

        QSignalSpy bound(m_controller.get(), &FixedQrController::bound);
        QVERIFY(bound.wait(5000));
        const QList<RecordedRequest> sent = m_backend->requestsTo(bindRoute);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).method, QByteArray("POST"));
        QCOMPARE(sent.at(0).header("Authorization"), firstToken.toUtf8());
        QCOMPARE(sent.at(0).header("Content-Type"), QByteArray("application/json"));
        // The plate information goes back whole, with only name, shop and terminal replaced. The
        // server's id, code and status have to return as they came.
        QJsonObject expected = plateInfo();
        expected.insert(QStringLiteral("name"), QStringLiteral("前台码牌"));
        expected.insert(QStringLiteral("shopId"), sentShopId);
        expected.insert(QStringLiteral("terminalId"), sentTerminalId);
        QCOMPARE(sent.at(0).json(), expected);

        // Success leaves the form as reset would.
        QVERIFY(!m_controller->busy());
        QVERIFY(!m_controller->submitting());
        QVERIFY(!m_controller->ready());
        QVERIFY(m_controller->errorMessage().isEmpty());
        QVERIFY(m_controller->shops().isEmpty());
        QVERIFY(m_controller->initialName().isEmpty());
        QVERIFY(m_controller->terminalsForShop(shopId).isEmpty());
        // The first changed is the start of the request, the second the cleared form. bound
        // follows last, so a listener already finds the form empty.
        QCOMPARE(seen, (QStringList { QStringLiteral("changed"), QStringLiteral("changed"), QStringLiteral("bound") }));
        QCOMPARE(capture.typesOf(QStringLiteral("Fixed QR binding succeeded")), QList<QtMsgType> { QtInfoMsg });
    }

    void bindRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shopId");
        QTest::addColumn<QString>("terminalId");
        QTest::addColumn<QString>("message");

        const QString wrongTerminal = QStringLiteral("请选择该门店下可绑定的收款终端，固码终端不能绑定");
        // The blank name is reported although the shop and terminal are a good pair.
        QTest::newRow("blank name") << QStringLiteral(" \t ") << QStringLiteral("12") << QStringLiteral("501")
                                    << QStringLiteral("请输入码牌名称");
        // 501 is bindable, but in shop 12. The pair is checked, not each id on its own.
        QTest::newRow("terminal of another shop")
            << QStringLiteral("A") << QStringLiteral("17") << QStringLiteral("501") << wrongTerminal;
        QTest::newRow("terminal ending in 00")
            << QStringLiteral("A") << QStringLiteral("12") << QStringLiteral("600") << wrongTerminal;
        QTest::newRow("fixed-code terminal")
            << QStringLiteral("A") << QStringLiteral("12") << QStringLiteral("502") << wrongTerminal;
        QTest::newRow("shop with only fixed code")
            << QStringLiteral("A") << QStringLiteral("13") << QStringLiteral("701") << wrongTerminal;
        QTest::newRow("unknown terminal")
            << QStringLiteral("A") << QStringLiteral("12") << QStringLiteral("999") << wrongTerminal;
        // Terminal 0 was in the list, but such elements are dropped during the lookup and cannot
        // be chosen by hand either.
        QTest::newRow("ignored element") << QStringLiteral("A") << QStringLiteral("14") << QStringLiteral("0")
                                         << wrongTerminal;
        QTest::newRow("empty ids") << QStringLiteral("A") << QString() << QString() << wrongTerminal;
    }

    void bindRefusedBeforeSending()
    {
        QFETCH(QString, name);
        QFETCH(QString, shopId);
        QFETCH(QString, terminalId);
        QFETCH(QString, message);
        scriptHappyRoutes();
        QVERIFY(lookUpReady());
        // Kept to show that a refused bind leaves the offered shops untouched.
        const QVariantList shops = m_controller->shops();
        QStringList& seen = watch(*m_controller);

        m_controller->bind(name, shopId, terminalId);
        QCOMPARE(m_controller->errorMessage(), message);
        QVERIFY(m_controller->ready()); // the form stays usable
        QVERIFY(!m_controller->busy());
        QCOMPARE(m_controller->shops(), shops);
        QCOMPARE(seen, (QStringList { QStringLiteral("changed"), QStringLiteral("failed") }));

        // The same mistake again: nothing a property shows moves, but the dialog still hears of it.
        m_controller->bind(name, shopId, terminalId);
        // One failed more and no further changed: the message is the same as before, so no
        // property has moved.
        QCOMPARE(seen, (QStringList { QStringLiteral("changed"), QStringLiteral("failed"), QStringLiteral("failed") }));
        QCoreApplication::processEvents();
        QVERIFY(m_backend->requestsTo(bindRoute).isEmpty());
    }

    void bindBeforeLookup()
    {
        // Without a finished lookup there is no plate information to send back, so bind refuses
        // before it looks at its arguments.
        m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        QCOMPARE(m_controller->errorMessage(), QStringLiteral("请先扫描或输入码牌链接并获取信息"));
        QVERIFY(m_backend->requests().isEmpty());
    }

    // The plate was looked up under one token. If the store holds another one, or none, by the
    // time of bind, the data counts as that of another session.
    void bindAfterTheSessionChanged_data()
    {
        QTest::addColumn<QString>("newToken");
        QTest::addColumn<QString>("message");

        QTest::newRow("token refreshed") << renewedToken << QStringLiteral("登录状态已变化，请重新查询码牌");
        QTest::newRow("logged out") << QString() << QStringLiteral("请先登录Tillmoro账号");
    }

    void bindAfterTheSessionChanged()
    {
        QFETCH(QString, newToken);
        QFETCH(QString, message);
        scriptHappyRoutes();
        QVERIFY(lookUpReady());
        // An empty token in the row stands for a logout; updateTokens puts a new token in place of
        // the old one.
        if (newToken.isEmpty())
            m_tokens->clear();
        else
            m_tokens->updateTokens(newToken, QStringLiteral("refresh-2"));
        QStringList& seen = watch(*m_controller);

        m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        QCOMPARE(m_controller->errorMessage(), message);
        // Unlike a wrong entry in the form, this drops the whole lookup, so that nothing can be
        // sent on the strength of the old session.
        QVERIFY(!m_controller->ready());
        QVERIFY(m_controller->shops().isEmpty());
        QVERIFY(m_controller->initialShopId().isEmpty());
        QVERIFY(m_controller->terminalsForShop(QStringLiteral("12")).isEmpty());
        // Clearing the data and setting the message are announced by one changed.
        QCOMPARE(seen, (QStringList { QStringLiteral("changed"), QStringLiteral("failed") }));
        QCoreApplication::processEvents();
        QVERIFY(m_backend->requestsTo(bindRoute).isEmpty());
    }

    void bindingFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("expired");

        // Added behind the transport's own text, hence the full stop at its start. It is expected
        // only where no reply came, since the server may have done the binding all the same.
        const QString unconfirmed = QStringLiteral("。绑定结果尚未确认，请重新查询码牌状态后再操作");
        QTest::newRow("code 1") << FakeReply::json(envelope(1, QJsonValue(), QStringLiteral("occupied")))
                                << QStringLiteral("码牌不存在或已被他人绑定") << false;
        QTest::newRow("code 2") << FakeReply::json(envelope(2)) << QStringLiteral("二维码已被停用") << false;
        QTest::newRow("other code") << FakeReply::json(envelope(40, QJsonValue(), QStringLiteral("终端已停用")))
                                    << QStringLiteral("终端已停用") << false;
        QTest::newRow("expired session") << FakeReply::json(envelope(-101)) << QStringLiteral("登录已失效，请重新登录")
                                         << true;
        // A reply did arrive, so the text for the odd status stands alone without the note on an
        // unconfirmed result.
        QTest::newRow("status 201, outcome known")
            << FakeReply::json(envelope(0), 201) << QStringLiteral("服务器返回异常（HTTP 201），请稍后重新查询")
            << false;
        FakeReply dropped;
        dropped.closeConnection = true;
        QTest::newRow("connection lost") << dropped << QStringLiteral("网络连接中断，未收到服务器应答") + unconfirmed
                                         << false;
        FakeReply notJson;
        notJson.body = "OK";
        notJson.contentType = "text/plain";
        // The reply cannot be read, but the server did answer, so here too the note is not added.
        QTest::newRow("not json") << notJson << QStringLiteral("服务器返回的数据无法识别，请稍后重试") << false;
    }

    void bindingFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, expired);
        scriptHappyRoutes();
        // Set after the standard routes so that it replaces the good bind reply; the lookup below
        // still needs the other two.
        m_backend->setRoute("POST", bindRoute, reply);
        QVERIFY(lookUpReady());
        QStringList& seen = watch(*m_controller);
        AllMessagesCapture capture;

        m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        QVERIFY(waitForFailure());
        QCOMPARE(m_controller->errorMessage(), message);
        QVERIFY(!m_controller->ready()); // the plate has to be queried again
        QVERIFY(!m_controller->busy());
        QVERIFY(!m_controller->submitting());
        QCOMPARE(seen.count(QStringLiteral("authenticationExpired")), expired ? 1 : 0);
        QVERIFY(!seen.contains(QStringLiteral("bound")));
        // An expired session is not logged as a request failure, as with the lookup.
        if (!expired) {
            QCOMPARE(capture.countContaining(QStringLiteral("Fixed QR request failed: code=")), 1);
            QCOMPARE(capture.countContaining(QStringLiteral("submitting=true")), 1);
        }
        // A second bind needs a new lookup. (Qt itself may resend a POST whose connection dropped unanswered.)
        const qsizetype sent = m_backend->requestsTo(bindRoute).size();
        // The failed bind has used up the lookup, so this call is refused locally. The count of
        // requests taken before it must not grow.
        m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        QCOMPARE(m_controller->errorMessage(), QStringLiteral("请先扫描或输入码牌链接并获取信息"));
        QCoreApplication::processEvents();
        QCOMPARE(m_backend->requestsTo(bindRoute).size(), sent);
    }

    // Each row names the request during which the token changes, so that all three replies are
    // tested against a new session.
    void tokenReplacedWhileARequestRuns_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");

        QTest::newRow("plate information") << manageInfoRoute << QByteArray("GET");
        QTest::newRow("terminal list") << terminalListRoute << QByteArray("GET");
        QTest::newRow("binding") << bindRoute << QByteArray("POST");
    }

    void tokenReplacedWhileARequestRuns()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        scriptHappyRoutes();
        const bool binding = path == bindRoute;
        // A binding needs a finished lookup under the first token before the handler below changes
        // it.
        if (binding)
            QVERIFY(lookUpReady());
        // A token refresh elsewhere stores a new token while the server works on the request.
        const FakeReply good = path == manageInfoRoute ? FakeReply::json(envelope(0, plateInfo()))
            : path == terminalListRoute                ? FakeReply::json(envelope(0, terminals()))
                                                       : FakeReply::json(envelope(0));
        // The request has left with the first token when the handler runs, and the reply is good.
        // The token is replaced between the two, so the comparison with the store has to be made
        // when the reply comes in. The reply is captured by value, as the handler outlives this
        // statement.
        m_backend->setHandler(method, path, [this, good](const RecordedRequest&) {
            m_tokens->updateTokens(renewedToken, QStringLiteral("refresh-2"));
            return good;
        });
        QStringList& seen = watch(*m_controller);

        if (binding)
            m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        else
            m_controller->lookup(plateLink);
        QVERIFY(waitForFailure());
        // The reply's good content is not used, and the message is the one bind gives when it
        // finds another token.
        QCOMPARE(m_controller->errorMessage(), QStringLiteral("登录状态已变化，请重新查询码牌"));
        QVERIFY(!m_controller->busy());
        QVERIFY(!m_controller->submitting());
        QVERIFY(!m_controller->ready());
        QVERIFY(m_controller->shops().isEmpty());
        QVERIFY(m_controller->initialName().isEmpty());
        QVERIFY(!seen.contains(QStringLiteral("lookupSucceeded")));
        QVERIFY(!seen.contains(QStringLiteral("bound")));
        QCOMPARE(seen.count(QStringLiteral("failed")), 1);
        QCOMPARE(seen.last(), QStringLiteral("failed"));
        // A token change during the first request must also keep the second one from being sent.
        if (path == manageInfoRoute)
            QVERIFY(m_backend->requestsTo(terminalListRoute).isEmpty());

        // Nothing of the old session goes on; a new lookup uses the new token.
        QSignalSpy succeeded(m_controller.get(), &FixedQrController::lookupSucceeded);
        // Puts the plain routes back in place of the handler that changes the token.
        scriptHappyRoutes();
        m_controller->lookup(plateLink);
        QVERIFY(succeeded.wait(5000));
        // The last request is the one to look at: in the terminal list row an earlier one went out
        // with the first token.
        QCOMPARE(m_backend->requestsTo(terminalListRoute).last().header("Authorization"), renewedToken.toUtf8());
    }

    void replyAfterResetChangesNothing_data()
    {
        QTest::addColumn<QString>("path");

        QTest::newRow("plate information") << manageInfoRoute;
        QTest::newRow("terminal list") << terminalListRoute;
        QTest::newRow("binding") << bindRoute;
    }

    void replyAfterResetChangesNothing()
    {
        QFETCH(QString, path);
        scriptHappyRoutes();
        const bool binding = path == bindRoute;
        if (binding)
            QVERIFY(lookUpReady());
        // The reply must still be on its way when reset runs. For the binding it is a refusal with
        // code 1, so a reply wrongly taken in would show as a message and a warning.
        m_backend->setJsonRoute(binding ? "POST" : "GET", path,
            path == manageInfoRoute         ? QJsonValue(envelope(0, plateInfo()))
                : path == terminalListRoute ? QJsonValue(envelope(0, terminals()))
                                            : QJsonValue(envelope(1)),
            200, 150);
        AllMessagesCapture capture;
        QStringList& seen = watch(*m_controller);

        if (binding)
            m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        else
            m_controller->lookup(plateLink);
        // The terminal list is the second request of its lookup, so that row ends with two
        // exchanges and the others with one.
        const int exchanges = path == terminalListRoute ? 2 : 1;
        // Waits until the server has the request. A reset before that would leave open whether a
        // late reply was tested at all.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(path).size(), 1, 5000);
        if (path == terminalListRoute)
            QVERIFY(waitForExchanges(capture, 1)); // plate information answered, terminal list pending
        m_controller->reset(); // the dialog closed
        QVERIFY(!m_controller->busy());
        // Drops the signals of the call and of the reset itself, so that anything recorded from
        // here on comes from the late reply.
        seen.clear();

        // The wait for the exchange to end is what gives the checks below their meaning: before
        // it, nothing could have changed yet.
        QVERIFY(waitForExchanges(capture, exchanges));
        QCOMPARE(seen, QStringList());
        QVERIFY(!m_controller->busy());
        QVERIFY(!m_controller->ready());
        QVERIFY(m_controller->errorMessage().isEmpty());
        QVERIFY(m_controller->shops().isEmpty());
        QCOMPARE(capture.countContaining(QStringLiteral("Fixed QR request failed")), 0);
        // Plate information that arrives after the reset must not set off the second request
        // either.
        if (path == manageInfoRoute)
            QVERIFY(m_backend->requestsTo(terminalListRoute).isEmpty());
    }

    void lateReplyOfAnEarlierLookupDoesNotMixIn()
    {
        scriptHappyRoutes();
        QJsonObject older = plateInfo();
        older.insert(QStringLiteral("name"), QStringLiteral("旧码牌"));
        // This plate answers later than the standard one, and its other name would give away a
        // mix-up.
        m_backend->setJsonRoute("GET", QStringLiteral("/api/fixed-qr/OLD/manage-info"), envelope(0, older), 200, 200);
        AllMessagesCapture capture;

        m_controller->lookup(QStringLiteral("https://pay.example.com/p?id=OLD"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 5000);
        // Without the reset the second lookup would be ignored, as the first still keeps the
        // controller busy.
        m_controller->reset();
        QSignalSpy succeeded(m_controller.get(), &FixedQrController::lookupSucceeded);
        m_controller->lookup(plateLink);
        QVERIFY(succeeded.wait(5000));
        // Three exchanges: the old plate, the new plate and the terminal list. Only after the
        // third has the late reply surely been dealt with.
        QVERIFY(waitForExchanges(capture, 3));

        QCOMPARE(m_controller->initialName(), QStringLiteral(" 收银台码牌"));
        // The old reply, if it were accepted, would ask for the terminal list a second time.
        QCOMPARE(m_backend->requestsTo(terminalListRoute).size(), 1);
        QCOMPARE(succeeded.count(), 1);
        QVERIFY(m_controller->ready());
    }

    void callsWhileBusyAreIgnored()
    {
        scriptHappyRoutes();
        m_backend->setJsonRoute("GET", manageInfoRoute, envelope(0, plateInfo()), 200, 100);
        QStringList& seen = watch(*m_controller);
        QSignalSpy succeeded(m_controller.get(), &FixedQrController::lookupSucceeded);

        // Only this call counts. The two after it meet a busy controller and return without a
        // signal or a message, as the single changed shows.
        m_controller->lookup(plateLink);
        m_controller->lookup(QStringLiteral("https://pay.example.com/p?id=OTHER"));
        m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        QCOMPARE(seen, QStringList { QStringLiteral("changed") });
        QVERIFY(succeeded.wait(5000));
        QCOMPARE(m_backend->requests().size(), 2);

        m_backend->setJsonRoute("POST", bindRoute, envelope(0), 200, 100);
        m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        // With the name B this one could be told from the first, but it is not sent: one POST is
        // expected in all.
        m_controller->bind(QStringLiteral("B"), QStringLiteral("12"), QStringLiteral("501"));
        m_controller->lookup(plateLink);
        QSignalSpy bound(m_controller.get(), &FixedQrController::bound);
        QVERIFY(bound.wait(5000));
        QCOMPARE(m_backend->requestsTo(bindRoute).size(), 1);
        // Still the one from the lookup at the top, so a lookup during a binding is ignored as
        // well.
        QCOMPARE(m_backend->requestsTo(manageInfoRoute).size(), 1);
    }

    void resetNotifiesOnlyRealChanges()
    {
        QStringList& seen = watch(*m_controller);
        m_controller->reset();
        // Nothing was set, so nothing is announced.
        QCOMPARE(seen, QStringList());

        scriptHappyRoutes();
        QVERIFY(lookUpReady());
        // The lookup's own signals go, so that the list shows what reset alone sends.
        seen.clear();
        m_controller->reset();
        QCOMPARE(seen, QStringList { QStringLiteral("changed") });
        QVERIFY(!m_controller->ready());
        QVERIFY(m_controller->shops().isEmpty());
        QVERIFY(m_controller->initialName().isEmpty());
        QVERIFY(m_controller->initialShopId().isEmpty());
        QVERIFY(m_controller->initialTerminalId().isEmpty());
        QVERIFY(m_controller->terminalsForShop(QStringLiteral("12")).isEmpty());
        m_controller->reset();
        // Still the one entry from before: the second reset found nothing left to clear.
        QCOMPARE(seen, QStringList { QStringLiteral("changed") });

        // A message alone is cleared, and that is a change.
        m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        // The bind above was refused for want of a lookup, so its message is the only state that
        // the next reset can clear.
        seen.clear();
        m_controller->reset();
        QCOMPARE(seen, QStringList { QStringLiteral("changed") });
        QVERIFY(m_controller->errorMessage().isEmpty());
    }

    // The three requests of a full run each carry the token in a header, so a log of headers or
    // requests would show it here. The capture starts before the first of them.
    void tokensNeverReachTheLog()
    {
        scriptHappyRoutes();
        AllMessagesCapture capture;
        QVERIFY(lookUpReady());
        QSignalSpy bound(m_controller.get(), &FixedQrController::bound);
        m_controller->bind(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("501"));
        QVERIFY(bound.wait(5000));
        // With no messages captured, the loop would prove nothing.
        QVERIFY(!capture.texts().isEmpty());
        for (const QString& text : capture.texts())
            QVERIFY2(!text.contains(firstToken), qPrintable(text));
    }
};

// Unlike a guiless main, this one creates the application class that fits the Qt modules linked
// in. The .moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_FixedQrController)
#include "tst_FixedQrController.moc"

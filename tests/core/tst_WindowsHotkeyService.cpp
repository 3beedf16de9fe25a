/*
 * Checks how shortcut texts become registered hotkeys, how hotkey messages become the activated
 * signal, and how text is typed into another program. init builds the service on two scripted
 * layers and keeps raw pointers to them, so a test can make a layer refuse and then look at what
 * it holds. Registering replaces the whole set: a bad text leaves the old one alone, otherwise the
 * old ids are released before the new ones are taken, and a refusal by the desktop brings the old
 * set back if it can. Other tests use the unavailable layers, or real windows for Latin input
 * mode.
 */
#include "FakeGlobalHotkeys.h"
#include "FakeTextTyping.h"
#include "core/WindowsHotkeyService.h"
#include "platform/UnavailableGlobalHotkeys.h"
#include "platform/UnavailableTextTyping.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

const QString unrecognised = QStringLiteral("快捷键 %1 无法识别");
const QString needsMainKey = QStringLiteral("快捷键需要包含一个主按键");
const QString needsModifier = QStringLiteral("全局快捷键至少需要包含 Ctrl、Alt、Shift 或 Win");
const QString tabRefused = QStringLiteral("Tab 用于切换焦点，不能注册为快捷键");

constexpr unsigned alt = GlobalHotkeys::modAlt;
constexpr unsigned ctrl = GlobalHotkeys::modControl;
constexpr unsigned shift = GlobalHotkeys::modShift;
constexpr unsigned win = GlobalHotkeys::modWin;

} // namespace

// Shortcut grammar, ids, rollback and the hotkey messages, on scripted desktop layers.
class tst_WindowsHotkeyService : public QObject {
    Q_OBJECT

private:
    // Both objects belong to the service that init moved them into, so these pointers dangle once
    // m_service is reset.
    FakeGlobalHotkeys* m_keys = nullptr;
    FakeTextTyping* m_typing = nullptr;
    std::unique_ptr<WindowsHotkeyService> m_service;

    // Seven different shortcuts, one per action, which get the ids 22848 to 22854 in parameter
    // order.
    bool registerDefaults()
    {
        return m_service->registerShortcuts(QStringLiteral("Ctrl+F12"), QStringLiteral("Ctrl+F8"),
            QStringLiteral("Ctrl+F7"), QStringLiteral("Ctrl+F9"), QStringLiteral("Ctrl+Alt+F5"),
            QStringLiteral("Ctrl+Alt+F6"), QStringLiteral("Ctrl+F6"));
    }
    // Only the group-buy action's shortcut, the second parameter.
    bool registerGroupBuy(const QString& text)
    {
        return m_service->registerShortcuts(QString(), text, QString(), QString(), QString(), QString(), QString());
    }

private slots:
    void init()
    {
        auto keys = std::make_unique<FakeGlobalHotkeys>();
        auto typing = std::make_unique<FakeTextTyping>();
        m_keys = keys.get();
        m_typing = typing.get();
        m_service = std::make_unique<WindowsHotkeyService>(std::move(keys), std::move(typing));
    }
    // Runs even after a failed test and takes the message filter down, so no later press can reach
    // an old service.
    void cleanup() { m_service.reset(); }

    void acceptedShortcuts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<unsigned>("modifiers");
        QTest::addColumn<unsigned>("virtualKey");
        // Pieces are trimmed, matched without regard to case and given one spelling. The key
        // number is a Windows virtual-key code, F1 being 112 and so F5 116.
        QTest::newRow("blanks around pieces") << " control + alt + f5 "
                                              << "Ctrl+Alt+F5" << (ctrl | alt) << 116u;
        // Modifiers come out in the fixed order Ctrl, Alt, Shift, Win, whatever the order of the
        // input.
        QTest::newRow("modifier order") << "shift+ctrl+up"
                                        << "Ctrl+Shift+Up" << (ctrl | shift) << 38u;
        QTest::newRow("win and a digit") << "win+1"
                                         << "Win+1" << win << 49u;
        QTest::newRow("meta is win") << "Meta+a"
                                     << "Win+A" << win << 65u;
        // Two plus signs leave an empty piece between them, which is skipped; a piece holding a
        // blank is refused, as the rejected rows show.
        QTest::newRow("empty piece dropped") << "Ctrl++F6"
                                             << "Ctrl+F6" << ctrl << 117u;
        QTest::newRow("leading zero") << "ctrl+f05"
                                      << "Ctrl+F5" << ctrl << 116u;
        QTest::newRow("F24") << "Alt+F24"
                             << "Alt+F24" << alt << 135u;
        QTest::newRow("alias") << "Shift+PgDn"
                               << "Shift+PageDown" << shift << 34u;
        // Modifiers are combined as flags, so a repeated one counts once.
        QTest::newRow("repeated modifier") << "ctrl+Ctrl+Esc"
                                           << "Ctrl+Esc" << ctrl << 27u;
        QTest::newRow("all four") << "win+shift+alt+ctrl+Return"
                                  << "Ctrl+Alt+Shift+Win+Enter" << (ctrl | alt | shift | win) << 13u;
    }
    void acceptedShortcuts()
    {
        QFETCH(QString, input);
        QFETCH(QString, normalized);
        QFETCH(unsigned, modifiers);
        QFETCH(unsigned, virtualKey);
        QCOMPARE(m_service->normalizedShortcut(input), normalized);
        QVERIFY(registerGroupBuy(input));
        QCOMPARE(m_service->errorMessage(), QString());
        QCOMPARE(m_service->bindings().size(), 1);
        QCOMPARE(m_service->bindings().first().text, normalized);
        // Ids are counted afresh for each set, so a lone shortcut gets the first id whichever
        // action it belongs to.
        QCOMPARE(m_keys->idOf(modifiers, virtualKey), WindowsHotkeyService::firstHotkeyId);
    }

    void rejectedShortcuts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("F25") << "Ctrl+F25" << unrecognised.arg("Ctrl+F25");
        QTest::newRow("F0") << "Ctrl+F0" << unrecognised.arg("Ctrl+F0");
        QTest::newRow("two main keys") << "Ctrl+A+B" << unrecognised.arg("Ctrl+A+B");
        QTest::newRow("keypad name") << "Ctrl+Num1" << unrecognised.arg("Ctrl+Num1");
        QTest::newRow("blank piece") << "Ctrl+ +F6" << unrecognised.arg("Ctrl+ +F6");
        // The message quotes the whole text without its outer blanks, not just the piece that
        // failed.
        QTest::newRow("whole trimmed text") << "  Alt+;  " << unrecognised.arg("Alt+;");
        QTest::newRow("modifier only") << "Ctrl" << needsMainKey;
        // Splitting leaves no piece at all, which counts as a missing main key and not as an
        // unknown one.
        QTest::newRow("plus only") << "+" << needsMainKey;
        QTest::newRow("no modifier") << "F5" << needsModifier;
        QTest::newRow("tab") << "Ctrl+Tab" << tabRefused;
    }
    void rejectedShortcuts()
    {
        QFETCH(QString, input);
        QFETCH(QString, message);
        QVERIFY(registerGroupBuy(QStringLiteral("Ctrl+F8")));
        const auto before = m_keys->registered;

        QVERIFY(!registerGroupBuy(input));
        QCOMPARE(m_service->errorMessage(), message);
        QCOMPARE(m_keys->registered, before);
        QCOMPARE(m_service->bindings().size(), 1);
        // The normaliser answers empty and leaves the message alone.
        QCOMPARE(m_service->normalizedShortcut(input), QString());
        QCOMPARE(m_service->errorMessage(), message);
    }

    void idsFollowTheActionOrderAndSkipEmptyTexts()
    {
        QVERIFY(registerGroupBuy(QStringLiteral("Ctrl+F8")));
        QCOMPARE(m_service->bindings().first().id, WindowsHotkeyService::firstHotkeyId);
        QCOMPARE(m_service->bindings().first().action, QStringLiteral("groupBuyVerify"));

        QVERIFY(m_service->registerShortcuts(QStringLiteral("Ctrl+F12"), QStringLiteral("  "),
            QStringLiteral("Ctrl+F7"), QString(), QString(), QString(), QStringLiteral("Ctrl+F6")));
        // The blank second text uses up no id: the first, third and seventh actions get 22848,
        // 22849 and 22850, found here by their keys F12 (123), F7 (118) and F6 (117).
        QCOMPARE(m_keys->idOf(ctrl, 123), 22848);
        QCOMPARE(m_keys->idOf(ctrl, 118), 22849);
        QCOMPARE(m_keys->idOf(ctrl, 117), 22850);
        QCOMPARE(m_keys->registered.size(), 3);

        // The same set again: the old ids are released before the new ones are taken.
        QVERIFY(registerDefaults());
        QVERIFY(registerDefaults());
        QCOMPARE(m_keys->registered.size(), 7);
        // Ctrl+Alt+F6 is the sixth action: 22848 + 5.
        QCOMPARE(m_keys->idOf(ctrl | alt, 117), 22853);
        QCOMPARE(m_keys->refusals, 0);
    }

    void duplicateCombinationKeepsTheRegisteredSet()
    {
        QVERIFY(registerDefaults());
        const auto before = m_keys->registered;
        QSignalSpy activated(m_service.get(), &WindowsHotkeyService::activated);

        // Both spellings normalize to Ctrl+F8, which is what gets compared; the message names the
        // action that had it first.
        QVERIFY(!m_service->registerShortcuts(QString(), QStringLiteral("Ctrl+F8"), QStringLiteral("control+f8"),
            QString(), QString(), QString(), QString()));
        QCOMPARE(m_service->errorMessage(), QStringLiteral("快捷键 Ctrl+F8 已被“团购核销”使用"));
        QCOMPARE(m_keys->registered, before);
        // Ctrl+Alt+F5 belongs to the fifth action, whose old binding still answers.
        QVERIFY(FakeGlobalHotkeys::press(m_keys->idOf(ctrl | alt, 116)));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), QStringLiteral("aiVoice"));
    }

    void refusedRegistrationPutsThePreviousSetBack_data()
    {
        QTest::addColumn<unsigned>("takenKey");
        QTest::addColumn<QString>("message");
        // 123 is F12, refused at once with nothing new taken. 120 in the next row is F9, refused
        // after three shortcuts went in, which have to be released again.
        QTest::newRow("first") << 123u << QStringLiteral("全局快捷键 Ctrl+F12 注册失败：BadAccess");
        QTest::newRow("fourth") << 120u << QStringLiteral("全局快捷键 Ctrl+F9 注册失败：BadAccess");
    }
    void refusedRegistrationPutsThePreviousSetBack()
    {
        QFETCH(unsigned, takenKey);
        QFETCH(QString, message);
        QVERIFY(m_service->registerShortcuts(
            QString(), QString(), QString(), QString(), QStringLiteral("Ctrl+Alt+F5"), QString(), QString()));
        const auto before = m_keys->registered;
        // The fake refuses this combination from now on, as if another program held it.
        m_keys->taken.append({ ctrl, takenKey });
        QSignalSpy activated(m_service.get(), &WindowsHotkeyService::activated);

        QVERIFY(!registerDefaults());
        QCOMPARE(m_service->errorMessage(), message);
        // The comparison covers the ids as well: in the old set 22848 stands for aiVoice, while in
        // the refused set it would have been the first action's id.
        QCOMPARE(m_keys->registered, before);
        QCOMPARE(m_service->bindings().size(), 1);
        QVERIFY(m_service->filterInstalled());
        QVERIFY(FakeGlobalHotkeys::press(before.firstKey()));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), QStringLiteral("aiVoice"));
    }

    void refusedRestoreLeavesNothingRegistered()
    {
        QVERIFY(registerGroupBuy(QStringLiteral("Ctrl+F8")));
        // 119 is F8. The service gives up its own Ctrl+F8 before asking for it again, so the new
        // request and the attempt to put the old one back both fail, and the service must not keep
        // bindings the desktop no longer has.
        m_keys->taken.append({ ctrl, 119 });
        QVERIFY(!registerGroupBuy(QStringLiteral("Ctrl+F8")));
        QVERIFY(m_keys->registered.isEmpty());
        QVERIFY(m_service->bindings().isEmpty());
        QVERIFY(!m_service->filterInstalled());
    }

    void repeatedFailureChangesTheMessageOnce()
    {
        QSignalSpy changed(m_service.get(), &WindowsHotkeyService::errorMessageChanged);
        QVERIFY(!registerGroupBuy(QStringLiteral("Ctrl+Num1")));
        // The same message again is no change, so the count stays at one.
        QVERIFY(!registerGroupBuy(QStringLiteral("Ctrl+Num1")));
        QCOMPARE(changed.size(), 1);
        // Success clears the message, which is a change; the next success finds it already empty
        // and stays silent.
        QVERIFY(registerGroupBuy(QStringLiteral("Ctrl+1")));
        QCOMPARE(changed.size(), 2);
        QVERIFY(m_service->errorMessage().isEmpty());
        QVERIFY(registerGroupBuy(QStringLiteral("Ctrl+2")));
        QCOMPARE(changed.size(), 2);
    }

    void hotkeyMessagesReachTheFilterOnlyWhileRegistered()
    {
        QVERIFY(!m_service->filterInstalled());
        QVERIFY(!FakeGlobalHotkeys::press(WindowsHotkeyService::firstHotkeyId));

        QVERIFY(registerDefaults());
        QVERIFY(m_service->filterInstalled());
        QSignalSpy activated(m_service.get(), &WindowsHotkeyService::activated);
        // press answers whether a filter consumed the message. 22849 is the second action and
        // 22854 the seventh.
        QVERIFY(FakeGlobalHotkeys::press(22849));
        QVERIFY(FakeGlobalHotkeys::press(22854));
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated.at(0).first().toString(), QStringLiteral("groupBuyVerify"));
        QCOMPARE(activated.at(1).first().toString(), QStringLiteral("crossProgramScan"));
        // An id no binding has travels on.
        QVERIFY(!FakeGlobalHotkeys::press(22855));
        QCOMPARE(activated.size(), 2);

        // Seven empty texts: success, nothing registered, no filter.
        QVERIFY(m_service->registerShortcuts({}, {}, {}, {}, {}, {}, {}));
        QVERIFY(m_keys->registered.isEmpty());
        QVERIFY(!m_service->filterInstalled());
        QVERIFY(!FakeGlobalHotkeys::press(22849));

        QVERIFY(registerDefaults());
        // Destroying the service has to remove the filter too. m_keys must not be used after this,
        // whereas the static press needs no fake object.
        m_service.reset();
        QVERIFY(!FakeGlobalHotkeys::press(22849));
    }

    void desktopWithoutKeyGrabsRefusesEveryHotkey()
    {
        // The layer's reason is appended to the service's own text, and since no set came before,
        // there is nothing to put back and no filter stays.
        WindowsHotkeyService service(std::make_unique<UnavailableGlobalHotkeys>(), std::make_unique<FakeTextTyping>());
        QVERIFY(!service.registerShortcuts(
            QString(), QString(), QString(), QString(), QStringLiteral("Ctrl+Alt+F5"), QString(), QString()));
        QCOMPARE(service.errorMessage(),
            QStringLiteral("全局快捷键 Ctrl+Alt+F5 注册失败：") + UnavailableGlobalHotkeys::reasonText());
        QVERIFY(!service.filterInstalled());
    }

    void offscreenDesktopGetsTheUnavailableLayers()
    {
        // The default constructor picks the layers by platform, so the expectations below hold
        // only on this one.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        WindowsHotkeyService service;
        QVERIFY(!service.registerShortcuts(QStringLiteral("Ctrl+F12"), {}, {}, {}, {}, {}, {}));
        QCOMPARE(service.errorMessage(),
            QStringLiteral("全局快捷键 Ctrl+F12 注册失败：") + UnavailableGlobalHotkeys::reasonText());
        QVERIFY(!service.sendTextToForeground(QStringLiteral("6228")));
        QCOMPARE(service.errorMessage(), QStringLiteral("跨程序输入失败：") + UnavailableTextTyping::reasonText());
    }

    void typedText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("typed");
        // Each line end becomes a single LF, with CR LF read as one pair; LF CR is no pair and
        // gives two.
        QTest::newRow("CR LF is one Enter") << "ab\r\nc"
                                            << "ab\nc";
        QTest::newRow("lone LF") << "\n"
                                 << "\n";
        QTest::newRow("lone CR") << "a\rb"
                                 << "a\nb";
        QTest::newRow("LF CR is two") << "\n\r"
                                      << "\n\n";
        QTest::newRow("tab kept") << "a\tb"
                                  << "a\tb";
        // ESC itself is dropped but the printable [0m after it stays. The literals are split after
        // the hex escapes because such an escape takes every hex digit that follows and would
        // swallow the b or the c.
        QTest::newRow("controls dropped") << QStringLiteral("a\x01"
                                                            "b\x1b[0m\x7f"
                                                            "c\u0085")
                                          << "ab[0mc";
        QTest::newRow("Chinese") << "微信收款"
                                 << "微信收款";
        // A character outside the basic plane is two UTF-16 surrogates, and the filter for
        // controls must let both through.
        QTest::newRow("outside the basic plane") << QStringLiteral("券\U0001F600") << QStringLiteral("券\U0001F600");
    }
    void typedText()
    {
        QFETCH(QString, input);
        QFETCH(QString, typed);
        QVERIFY(m_service->sendTextToForeground(input));
        QCOMPARE(m_typing->typed, QStringList { typed });
        QCOMPARE(m_service->errorMessage(), QString());
    }

    void typingFailureAndEmptyText()
    {
        QVERIFY(m_service->sendTextToForeground(QString()));
        QVERIFY(m_typing->typed.isEmpty());

        m_typing->accept = false;
        QVERIFY(!m_service->sendTextToForeground(QStringLiteral("12345")));
        QCOMPARE(m_service->errorMessage(), QStringLiteral("跨程序输入失败：输入被阻止"));
        // An empty text sends nothing and keeps the last failure.
        QVERIFY(m_service->sendTextToForeground(QString()));
        QCOMPARE(m_service->errorMessage(), QStringLiteral("跨程序输入失败：输入被阻止"));
        // Only the refused attempt was recorded; the two empty texts did not reach the layer.
        QCOMPARE(m_typing->typed.size(), 1);

        m_typing->accept = true;
        QVERIFY(m_service->sendTextToForeground(QStringLiteral("12345")));
        QCOMPARE(m_service->errorMessage(), QString());
    }

    void latinInputModeFollowsTheOwnWindow()
    {
        // Nothing of this program in front.
        QVERIFY(!m_service->setLatinInputMode(true));
        QVERIFY(!m_service->latinInputActive());
        // Turning off a mode that is not on counts as success.
        QVERIFY(m_service->setLatinInputMode(false));

        QWindow first;
        first.show();
        first.requestActivate();
        QTRY_VERIFY(first.isActive());
        QVERIFY(m_service->setLatinInputMode(true));
        QCOMPARE(m_service->latinInputWindow(), &first);

        auto second = std::make_unique<QWindow>();
        second->show();
        second->requestActivate();
        QTRY_VERIFY(second->isActive());
        // Turning the mode on twice keeps the window it was first turned on for, so that turning
        // it off acts on that one although another is in front.
        QVERIFY(m_service->setLatinInputMode(true));
        QCOMPARE(m_service->latinInputWindow(), &first);

        QVERIFY(m_service->setLatinInputMode(false));
        QVERIFY(!m_service->latinInputActive());
        QCOMPARE(m_service->latinInputWindow(), nullptr);

        // The remembered window closed meanwhile: false, and the state is cleared anyway.
        QVERIFY(m_service->setLatinInputMode(true));
        QCOMPARE(m_service->latinInputWindow(), second.get());
        // The service does not own the window and has to notice that it is gone instead of
        // following a stale pointer.
        second.reset();
        QVERIFY(!m_service->setLatinInputMode(false));
        QVERIFY(!m_service->latinInputActive());
    }

    void quittingLeavesLatinInputMode()
    {
        QWindow window;
        window.show();
        window.requestActivate();
        QTRY_VERIFY(window.isActive());
        QVERIFY(m_service->setLatinInputMode(true));
        // aboutToQuit is a private signal and cannot be emitted from here, so it is invoked by
        // name; the application itself keeps running for the tests that follow.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QVERIFY(!m_service->latinInputActive());
    }

    void actionLabels()
    {
        QCOMPARE(WindowsHotkeyService::actionLabel(QStringLiteral("crossProgramScan")), QStringLiteral("跨程序扫码"));
        // An unknown action comes back unchanged as its own label.
        QCOMPARE(WindowsHotkeyService::actionLabel(QStringLiteral("somethingElse")), QStringLiteral("somethingElse"));
    }
};

QTEST_MAIN(tst_WindowsHotkeyService)
#include "tst_WindowsHotkeyService.moc"

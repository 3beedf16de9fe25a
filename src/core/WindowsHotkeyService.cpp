/*
 * Turns shortcut texts into system-wide hotkeys, types text into the program in front, and raises
 * and docks this program's own windows. registerShortcuts parses the texts into bindings and swaps
 * them in for the old set; a key press then arrives in nativeEventFilter, which maps its id to an
 * action and emits activated. m_bindings and m_actionsById describe the same registered set and
 * change together. Windows are looked up by title, and both docking calls end in
 * placeWindowAtEdge, which leaves the arithmetic to placeAtScreenEdge.
 */
#include "WindowsHotkeyService.h"

#include "CoreLogging.h"
#include "WindowEdgePlacement.h"
#include "platform/GlobalHotkeys.h"
#include "platform/PlatformFactory.h"
#include "platform/TextTyping.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <array>

namespace {

// The id is plain ASCII, carried by activated and looked up by actionLabel; the label is UTF-8
// text for messages, which is why the two are decoded differently.
struct HotkeyAction {
    const char* id;
    const char* label;
};

// The order of registerShortcuts' parameters and the order in which ids are handed out.
const std::array<HotkeyAction, 7> hotkeyActions { {
    { "showWindow", "显示隐藏窗口" },
    { "groupBuyVerify", "团购核销" },
    { "unattendedVerify", "无人值守验券模式" },
    { "backgroundCouponVerify", "卡券后台核销" },
    { "aiVoice", "语音助手" },
    { "retailCheckout", "商品收银" },
    { "crossProgramScan", "跨程序扫码" },
} };

// Gates the restore: until this is true restoreWindowToSavedScreenEdge does nothing, so the
// defaults for edge and ratio never move a window that has no saved place.
const QString keyPositionSaved = QStringLiteral("ui/desktopFloatPositionSaved");
const QString keyEdge = QStringLiteral("ui/desktopFloatEdge");
// A share of the free vertical travel, 0 at the top and 1 at the bottom. Unlike a pixel position
// it still fits after a change of resolution or window height.
const QString keyYRatio = QStringLiteral("ui/desktopFloatYRatio");

QString unrecognised(const QString& text)
{
    return QStringLiteral("快捷键 %1 无法识别").arg(text);
}

// Qt's window types share bits (a splash screen contains those of a tool window), so the whole
// type is compared instead of testing a flag.
bool isToolWindow(const QWindow* window)
{
    return window->type() == Qt::Tool;
}

// Qt keeps no stacking order of its windows; the one with the focus is the one in front.
QList<QWindow*> processWindowsFrontToBack()
{
    QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    if (QWindow* focus = QGuiApplication::focusWindow()) {
        // removeOne fails when the focus window is not a top-level one; the list then stays as it
        // is and gains no extra entry.
        if (windows.removeOne(focus))
            windows.prepend(focus);
    }
    return windows;
}

// A visible, ordinary window of this program whose title is exactly the wanted one; an empty
// wanted title takes the frontmost. Tool windows and helper windows outside the window manager
// (the tray icon) never count.
QWindow* findVisibleProcessWindow(const QString& title)
{
    for (QWindow* window : processWindowsFrontToBack()) {
        const Qt::WindowType type = window->type();
        if (!window->isVisible() || isToolWindow(window) || (type != Qt::Window && type != Qt::Dialog)
            || window->flags().testFlag(Qt::BypassWindowManagerHint))
            continue;
        // Only the window's own title is trimmed here; the wanted one is compared as given, so the
        // caller has to trim it first.
        if (title.isEmpty() || window->title().trimmed() == title)
            return window;
    }
    return nullptr;
}

// Any window of this program, hidden or not, titled the wanted title or "<title> - …".
QWindow* findProcessWindowByTitle(const QString& wanted)
{
    const QString title = wanted.trimmed();
    if (title.isEmpty())
        return nullptr;
    // The separator belongs to the prefix: "Orders" finds "Orders - 12" but not "Orders2".
    const QString prefix = title + QStringLiteral(" - ");
    for (QWindow* window : processWindowsFrontToBack()) {
        const QString candidate = window->title().trimmed();
        if (candidate == title || candidate.startsWith(prefix))
            return window;
    }
    return nullptr;
}

} // namespace

WindowsHotkeyService::WindowsHotkeyService(QObject* parent)
    : WindowsHotkeyService(PlatformFactory::createGlobalHotkeys(), PlatformFactory::createTextTyping(), parent)
{
}

WindowsHotkeyService::WindowsHotkeyService(
    std::unique_ptr<GlobalHotkeys> hotkeys, std::unique_ptr<TextTyping> typing, QObject* parent)
    : QObject(parent)
    , m_hotkeys(std::move(hotkeys))
    , m_typing(std::move(typing))
{
    // Quitting can come well before this object is destroyed. The destructor calls
    // restoreInputMode again, which does nothing once the mode is off.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &WindowsHotkeyService::restoreInputMode);
}

WindowsHotkeyService::~WindowsHotkeyService()
{
    restoreInputMode();
    // The ids have to be handed back here, while m_hotkeys still exists; it is destroyed with the
    // other members after this body.
    unregisterAll();
}

QString WindowsHotkeyService::actionLabel(const QString& action)
{
    for (const HotkeyAction& entry : hotkeyActions) {
        if (action == QLatin1String(entry.id))
            return QString::fromUtf8(entry.label);
    }
    return action;
}

// Yields the virtual-key code and the display spelling of one main key; both outputs are written
// only on success. Single characters are tried first, so a lone "f" is the letter, and only a
// longer name starting with "f" is tried as a function key.
bool WindowsHotkeyService::parseKeyName(const QString& piece, unsigned* virtualKey, QString* displayName)
{
    const QString name = piece.trimmed().toLower();
    if (name.isEmpty())
        return false;
    if (name.size() == 1) {
        const QChar c = name.at(0);
        // The virtual-key codes of letters and digits equal their upper-case ASCII codes: "c"
        // gives 99 - 97 + 65 = 67, and "7" below stays 55.
        if (c >= u'a' && c <= u'z') {
            *virtualKey = c.unicode() - u'a' + u'A';
            *displayName = name.toUpper();
            return true;
        }
        if (c >= u'0' && c <= u'9') {
            *virtualKey = c.unicode();
            *displayName = name;
            return true;
        }
    }
    if (name.startsWith(u'f') && name.size() > 1) {
        bool ok = false;
        // Function keys have consecutive codes from F1 = 112, so F12 is 111 + 12 = 123. The number
        // is printed afresh, which turns "f05" into "F5"; "f25" is out of range, goes on to the
        // table and fails there.
        const int n = QStringView(name).mid(1).toInt(&ok, 10);
        if (ok && n >= 1 && n <= 24) {
            *virtualKey = unsigned(111 + n);
            *displayName = QStringLiteral("F%1").arg(n);
            return true;
        }
    }
    // Aliases share one code and one display text, so "escape" and "esc" yield the same normalised
    // shortcut and count as the same combination in registerShortcuts.
    struct Named {
        const char* name;
        unsigned key;
        const char* display;
    };
    static const Named table[] = {
        { "space", 32, "Space" },
        { "esc", 27, "Esc" },
        { "escape", 27, "Esc" },
        { "enter", 13, "Enter" },
        { "return", 13, "Enter" },
        { "backspace", 8, "Backspace" },
        { "insert", 45, "Insert" },
        { "ins", 45, "Insert" },
        { "delete", 46, "Delete" },
        { "del", 46, "Delete" },
        { "home", 36, "Home" },
        { "end", 35, "End" },
        { "pageup", 33, "PageUp" },
        { "pgup", 33, "PageUp" },
        { "pagedown", 34, "PageDown" },
        { "pgdn", 34, "PageDown" },
        { "left", 37, "Left" },
        { "right", 39, "Right" },
        { "up", 38, "Up" },
        { "down", 40, "Down" },
    };
    for (const Named& entry : table) {
        if (name == QLatin1String(entry.name)) {
            *virtualKey = entry.key;
            *displayName = QString::fromLatin1(entry.display);
            return true;
        }
    }
    return false;
}

// Fills the binding only when the whole text is valid, and leaves its id to the caller. False with
// an empty error means that no shortcut was given; false with a message means that the text cannot
// be used.
bool WindowsHotkeyService::parseShortcut(
    const QString& action, const QString& text, HotkeyBinding* binding, QString* error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        error->clear();
        return false;
    }
    // Empty pieces are dropped, so "Ctrl++A" reads as Ctrl+A, while a text of nothing but plus
    // signs leaves no piece at all.
    const QStringList pieces = trimmed.split(u'+', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        *error = QStringLiteral("快捷键需要包含一个主按键");
        return false;
    }
    unsigned modifiers = 0;
    unsigned virtualKey = 0;
    QString keyName;
    bool haveKey = false;
    for (const QString& rawPiece : pieces) {
        const QString piece = rawPiece.trimmed().toLower();
        // Modifiers are collected as bits, so their order does not matter and a repeated one, as
        // in "Ctrl+Control+A", changes nothing. A second main key, in contrast, is refused below.
        if (piece == QLatin1String("ctrl") || piece == QLatin1String("control")) {
            modifiers |= GlobalHotkeys::modControl;
        } else if (piece == QLatin1String("alt")) {
            modifiers |= GlobalHotkeys::modAlt;
        } else if (piece == QLatin1String("shift")) {
            modifiers |= GlobalHotkeys::modShift;
        } else if (piece == QLatin1String("win") || piece == QLatin1String("windows")
            || piece == QLatin1String("meta")) {
            modifiers |= GlobalHotkeys::modWin;
        } else if (piece == QLatin1String("tab")) {
            *error = QStringLiteral("Tab 用于切换焦点，不能注册为快捷键");
            return false;
        } else {
            // A blank piece between two plus signs is a main key that names nothing.
            if (haveKey || !parseKeyName(piece, &virtualKey, &keyName)) {
                *error = unrecognised(trimmed);
                return false;
            }
            haveKey = true;
        }
    }
    if (!haveKey) {
        *error = QStringLiteral("快捷键需要包含一个主按键");
        return false;
    }
    // A system-wide hotkey takes its key away from the other programs, so a bare letter or Enter
    // could no longer be typed anywhere.
    if (modifiers == 0) {
        *error = QStringLiteral("全局快捷键至少需要包含 Ctrl、Alt、Shift 或 Win");
        return false;
    }
    // The text is rebuilt in a fixed order instead of keeping the user's spelling. " shift +
    // control+a" gives modifiers 4 | 2 = 6, key 65 and the text "Ctrl+Shift+A".
    QStringList parts;
    if (modifiers & GlobalHotkeys::modControl)
        parts << QStringLiteral("Ctrl");
    if (modifiers & GlobalHotkeys::modAlt)
        parts << QStringLiteral("Alt");
    if (modifiers & GlobalHotkeys::modShift)
        parts << QStringLiteral("Shift");
    if (modifiers & GlobalHotkeys::modWin)
        parts << QStringLiteral("Win");
    parts << keyName;
    binding->action = action;
    binding->modifiers = modifiers;
    binding->virtualKey = virtualKey;
    binding->text = parts.join(u'+');
    return true;
}

// Blank and invalid input both come back as an empty string; the reason for a refusal is dropped,
// and errorMessage stays as it was.
QString WindowsHotkeyService::normalizedShortcut(const QString& shortcut) const
{
    HotkeyBinding binding;
    QString error;
    return parseShortcut(QString(), shortcut, &binding, &error) ? binding.text : QString();
}

// Replaces the whole set of hotkeys. A text that cannot be parsed or a combination used twice
// returns false with the current hotkeys still registered; a refusal by the desktop comes later
// and is answered by putting the previous set back.
bool WindowsHotkeyService::registerShortcuts(const QString& showWindowShortcut, const QString& groupBuyShortcut,
    const QString& unattendedVerifyShortcut, const QString& backgroundCouponVerifyShortcut,
    const QString& aiVoiceShortcut, const QString& retailShortcut, const QString& crossProgramScanShortcut)
{
    const std::array<const QString*, 7> texts { &showWindowShortcut, &groupBuyShortcut, &unattendedVerifyShortcut,
        &backgroundCouponVerifyShortcut, &aiVoiceShortcut, &retailShortcut, &crossProgramScanShortcut };

    // Parse everything before anything registered is touched.
    QList<HotkeyBinding> next;
    QHash<QString, QString> labelByCombination;
    int nextId = firstHotkeyId;
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString action = QString::fromLatin1(hotkeyActions[i].id);
        HotkeyBinding binding;
        QString error;
        if (!parseShortcut(action, *texts[i], &binding, &error)) {
            // parseShortcut also returns false for a blank text, but that only leaves the action
            // without a hotkey and must not stop the others.
            if (texts[i]->trimmed().isEmpty())
                continue;
            setErrorMessage(error);
            return false;
        }
        // Ids go only to shortcuts that are set: if just the first and the third text are given,
        // they get 22848 and 22849.
        binding.id = nextId++;
        // Compares what would be registered, not what was written: "Ctrl+Shift+A" and
        // "shift+control+a" both become "6:65". The message for the second one names the action
        // that took the combination first.
        const QString combination = QStringLiteral("%1:%2").arg(binding.modifiers).arg(binding.virtualKey);
        const auto taken = labelByCombination.constFind(combination);
        if (taken != labelByCombination.constEnd()) {
            setErrorMessage(QStringLiteral("快捷键 %1 已被“%2”使用").arg(binding.text, *taken));
            return false;
        }
        labelByCombination.insert(combination, actionLabel(action));
        next.append(binding);
    }

    // The old ids go before the new ones come, so that a repeated call does not collide with itself.
    const QList<HotkeyBinding> previous = m_bindings;
    // Clears m_bindings as well, so the copy taken above is all that a rollback can work from.
    unregisterAll();

    QString error;
    if (registerBindings(next, &error)) {
        qCInfo(lcCore).noquote() << "hotkeys registered count=" + QString::number(next.size());
        setErrorMessage(QString());
        return true;
    }
    QString ignored;
    // Puts the earlier set back under its old ids. If this fails too, no hotkey remains registered
    // and the second reason is dropped; the caller is told why the new set was refused.
    registerBindings(previous, &ignored);
    setErrorMessage(error);
    return false;
}

// Registers the whole list or none of it. It overwrites m_bindings without releasing the ids held
// there, so unregisterAll has to run first, as it does in registerShortcuts.
bool WindowsHotkeyService::registerBindings(const QList<HotkeyBinding>& list, QString* error)
{
    if (list.isEmpty()) {
        m_bindings.clear();
        m_actionsById.clear();
        return true;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const HotkeyBinding& binding = list.at(i);
        QString reason;
        if (!m_hotkeys->registerHotkey(binding.id, binding.modifiers, binding.virtualKey, &reason)) {
            // Only the entries before the failed one are held: if the third is refused, the first
            // two are released again.
            for (qsizetype j = 0; j < i; ++j)
                m_hotkeys->unregisterHotkey(list.at(j).id);
            *error = QStringLiteral("全局快捷键 %1 注册失败：%2").arg(binding.text, reason);
            return false;
        }
    }
    // One filter serves the whole set and goes in only after each hotkey was accepted. Without an
    // application object the flag stays false, so a later registration tries again.
    if (!m_filterInstalled) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->installNativeEventFilter(this);
            m_filterInstalled = true;
        }
    }
    m_bindings = list;
    m_actionsById.clear();
    for (const HotkeyBinding& binding : list)
        m_actionsById.insert(binding.id, binding.action);
    return true;
}

// Takes the native event filter out along with the hotkeys, so a service without bindings is not
// called for native events. registerBindings installs it again when needed.
void WindowsHotkeyService::unregisterAll()
{
    for (const HotkeyBinding& binding : std::as_const(m_bindings))
        m_hotkeys->unregisterHotkey(binding.id);
    if (m_filterInstalled) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }
    m_filterInstalled = false;
    m_bindings.clear();
    m_actionsById.clear();
}

bool WindowsHotkeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    const std::optional<int> id = m_hotkeys->pressedHotkey(eventType, message);
    // Native events that are not a hotkey press pass on untouched. So does a press whose id is not
    // in m_actionsById, which yields an empty action below; only a known id is reported and
    // consumed.
    if (!id)
        return false;
    const QString action = m_actionsById.value(*id);
    if (action.isEmpty())
        return false;
    emit activated(action);
    return true;
}

// Signals only a real change, so clearing an already empty message after each success does not
// wake the listeners.
void WindowsHotkeyService::setErrorMessage(const QString& text)
{
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

// Works through the text by UTF-16 unit. "a\r\n\tb" becomes "a\n\tb", the line feed after the
// carriage return being skipped. Halves of a surrogate pair are not in the control category, so
// characters beyond 16 bits survive.
QString WindowsHotkeyService::typedText(const QString& text)
{
    QString typed;
    typed.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            typed.append(u'\n');
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n' || c == u'\t') {
            typed.append(c);
        } else if (c.category() != QChar::Other_Control) {
            typed.append(c);
        }
    }
    return typed;
}

bool WindowsHotkeyService::sendTextToForeground(const QString& text)
{
    // Returns before the error message is touched, so an earlier failure stays visible. A text
    // made up only of dropped control characters also types nothing and succeeds, but clears the
    // message at the end.
    if (text.isEmpty())
        return true;
    const QString typed = typedText(text);
    QString reason;
    if (!typed.isEmpty() && !m_typing->typeText(typed, &reason)) {
        // The text may be a payment code: only its length reaches the log.
        qCWarning(lcCore).noquote() << "text typing failed length=" + QString::number(text.size());
        setErrorMessage(QStringLiteral("跨程序输入失败：%1").arg(reason));
        return false;
    }
    setErrorMessage(QString());
    return true;
}

// Switching on succeeds only while one of this program's windows has the focus. Switching off
// always ends the mode, and returns false only if the remembered window has since been destroyed.
bool WindowsHotkeyService::setLatinInputMode(bool enabled)
{
    if (enabled) {
        // A repeated switch-on keeps the window remembered first, even if the focus has moved to
        // another one since.
        if (m_latinInputActive)
            return true;
        // Only this program's own window in front may be switched.
        QWindow* window = QGuiApplication::focusWindow();
        if (!window)
            return false;
        // Linux has no per-window input context to detach; the state is kept for the callers.
        m_latinInputWindow = window;
        m_latinInputActive = true;
        return true;
    }
    if (!m_latinInputActive)
        return true;
    // Copied before the member is cleared, because the return value still has to tell whether that
    // window exists.
    const QPointer<QWindow> window = m_latinInputWindow;
    m_latinInputWindow.clear();
    m_latinInputActive = false;
    return !window.isNull();
}

void WindowsHotkeyService::restoreInputMode()
{
    setLatinInputMode(false);
}

bool WindowsHotkeyService::foregroundWindowBelongsToApplication() const
{
    // Qt reports a focus window only while one of this program's windows is active.
    return QGuiApplication::focusWindow() != nullptr;
}

// True means that the window is active when the call returns. False covers both no suitable window
// and a window that was shown and raised but did not get the focus.
bool WindowsHotkeyService::forceApplicationWindowToForeground(const QString& windowTitle) const
{
    const QString title = windowTitle.trimmed();
    // Held through a QPointer because the event loop below can run code that destroys the window;
    // it is therefore tested again after the wait.
    QPointer<QWindow> window = findVisibleProcessWindow(title);
    // No visible window has the wanted title, so the frontmost ordinary one is taken. With an
    // empty title the first search has already done just that.
    if (!window && !title.isEmpty())
        window = findVisibleProcessWindow(QString());
    if (!window)
        return false;
    // A minimised window comes back in its previous state. Qt's full-screen window (kiosk mode)
    // stays full-screen; it is not a maximised window that a restore would shrink.
    if (window->windowStates().testFlag(Qt::WindowMinimized))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->setVisible(true);
    window->raise();
    window->requestActivate();
    if (!window->isActive() && m_foregroundWaitMs > 0) {
        // X11 hands the focus over asynchronously; wait a moment for it, as the Windows call answers at once.
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Ends the wait early once the window is active or gone; a focus change to some other
        // window lets it run on until the timeout. The loop is the context object, so the
        // connection ends with it.
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, &loop, [&loop, &window] {
            if (!window || window->isActive())
                loop.quit();
        });
        timeout.start(m_foregroundWaitMs);
        // Clicks and key presses stay queued during the wait, so the user cannot start another
        // action in the middle of this call.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!window)
        return false;
    if (window->isActive())
        return true;
    // The desktop refused: the window asks for attention until the user brings it up.
    window->alert(0);
    return false;
}

// Returns true for a window that is already a tool window. Once changed, the window is no longer a
// candidate for forceApplicationWindowToForeground, while the docking calls still find it by its
// title.
bool WindowsHotkeyService::hideWindowFromTaskbar(const QString& windowTitle) const
{
    QWindow* window = findProcessWindowByTitle(windowTitle);
    if (!window)
        return false;
    // The old type bits are cleared before the new type is set, because types share bits and would
    // mix; the other hints, such as staying on top, are kept.
    if (!isToolWindow(window))
        window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Tool);
    return true;
}

QVariantMap WindowsHotkeyService::screenGeometryForPoint(int x, int y) const
{
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    // A point outside all screens, for example one saved before a monitor was unplugged, falls
    // back to the primary screen. The map is empty only when there is no screen at all.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect geometry = screen->geometry();
    const QRect available = screen->availableGeometry();
    return {
        { QStringLiteral("x"), geometry.x() },
        { QStringLiteral("y"), geometry.y() },
        { QStringLiteral("width"), geometry.width() },
        { QStringLiteral("height"), geometry.height() },
        { QStringLiteral("availableX"), available.x() },
        { QStringLiteral("availableY"), available.y() },
        { QStringLiteral("availableWidth"), available.width() },
        { QStringLiteral("availableHeight"), available.height() },
        { QStringLiteral("devicePixelRatio"), screen->devicePixelRatio() },
        { QStringLiteral("name"), screen->name() },
    };
}

// Docks the window and returns the resulting geometry, or an empty map if nothing could be placed.
// A hidden window is shown.
QVariantMap WindowsHotkeyService::placeWindowAtEdge(
    QWindow* window, int margin, const QString& edge, bool useRatio, double ratio, bool remember) const
{
    // The floating window always docks on the primary screen, whichever screen it is on.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return {};
    const QRect monitor = screen->geometry();
    // The display mode's pixels: the screen's size in device-independent units times its scale.
    const qreal scale = screen->devicePixelRatio();
    // At scale 1.5 a monitor of 1280 x 720 units has 1920 x 1080 pixels, so placeAtScreenEdge
    // turns a margin of 12 pixels into 8 units.
    const QSize physical(qRound(monitor.width() * scale), qRound(monitor.height() * scale));

    EdgePlacementInput input;
    input.monitor = monitor;
    input.physical = physical;
    // The outer rectangle with title bar and borders, matching setFramePosition below. Using the
    // inner geometry for either of them would shift the window by its frame.
    input.window = window->frameGeometry();
    input.margin = margin;
    input.edge = edge;
    input.useRatio = useRatio;
    input.ratio = ratio;
    const std::optional<EdgePlacement> placement = placeAtScreenEdge(input);
    if (!placement)
        return {};

    // Moved, kept above other windows, not activated.
    if (!window->flags().testFlag(Qt::WindowStaysOnTopHint))
        window->setFlag(Qt::WindowStaysOnTopHint, true);
    window->setFramePosition(QPoint(placement->x, placement->y));
    if (!window->isVisible())
        window->setVisible(true);

    // Saves the edge and ratio that came out, not those asked for, so an automatically chosen side
    // is stored as a plain "left" or "right".
    if (remember) {
        QSettings settings;
        settings.setValue(keyPositionSaved, true);
        settings.setValue(keyEdge, placement->edge);
        settings.setValue(keyYRatio, placement->yRatio);
        settings.sync();
    }

    const int monW = std::max(1, monitor.width());
    const int monH = std::max(1, monitor.height());
    // The available entries repeat the full monitor, the rectangle this placement was computed in,
    // and not the work area without panels that screenGeometryForPoint reports.
    return {
        { QStringLiteral("x"), placement->x },
        { QStringLiteral("y"), placement->y },
        { QStringLiteral("width"), std::max(1, input.window.width()) },
        { QStringLiteral("height"), std::max(1, input.window.height()) },
        { QStringLiteral("edge"), placement->edge },
        { QStringLiteral("yRatio"), placement->yRatio },
        { QStringLiteral("screenX"), monitor.x() },
        { QStringLiteral("screenY"), monitor.y() },
        { QStringLiteral("screenWidth"), monW },
        { QStringLiteral("screenHeight"), monH },
        { QStringLiteral("physicalScreenX"), monitor.x() },
        { QStringLiteral("physicalScreenY"), monitor.y() },
        { QStringLiteral("physicalScreenWidth"), physical.width() },
        { QStringLiteral("physicalScreenHeight"), physical.height() },
        { QStringLiteral("availableX"), monitor.x() },
        { QStringLiteral("availableY"), monitor.y() },
        { QStringLiteral("availableWidth"), monW },
        { QStringLiteral("availableHeight"), monH },
    };
}

QVariantMap WindowsHotkeyService::snapWindowToScreenEdge(const QString& windowTitle, int margin, bool remember) const
{
    QWindow* window = findProcessWindowByTitle(windowTitle);
    if (!window)
        return {};
    // The empty edge selects the side nearer to the window's centre. With useRatio false the
    // window keeps its height on the screen, limited to the margins, and the 0.5 is not used.
    return placeWindowAtEdge(window, margin, QString(), false, 0.5, remember);
}

QVariantMap WindowsHotkeyService::restoreWindowToSavedScreenEdge(const QString& windowTitle, int margin) const
{
    QSettings settings;
    if (!settings.value(keyPositionSaved, false).toBool())
        return {};
    QWindow* window = findProcessWindowByTitle(windowTitle);
    if (!window)
        return {};
    const QString edge = normalizedEdge(settings.value(keyEdge, QStringLiteral("right")).toString());
    const double ratio = settings.value(keyYRatio, 0.5).toDouble();
    // The saved values are not written again, so a restore leaves the settings as they were. A
    // ratio outside 0 to 1 is limited by placeAtScreenEdge.
    return placeWindowAtEdge(window, margin, edge, true, ratio, false);
}

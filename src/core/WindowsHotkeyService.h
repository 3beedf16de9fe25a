#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWindow>

#include <memory>

class GlobalHotkeys;
class TextTyping;

// The station's bridge to the desktop: seven system-wide hotkeys that report their action id,
// typing a scanned code into the program in front, Latin input while code fields have focus, and
// placing and raising the station's own windows (found by title).
class WindowsHotkeyService : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // One parsed shortcut. Modifiers are the bits Alt 1, Ctrl 2, Shift 4, Win 8; the key is a
    // Windows virtual-key code.
    struct HotkeyBinding {
        int id = 0;
        unsigned modifiers = 0;
        unsigned virtualKey = 0;
        QString action;
        QString text;
    };

    static constexpr int firstHotkeyId = 22848;

    // The desktop's own hotkey and typing layers.
    explicit WindowsHotkeyService(QObject* parent = nullptr);
    WindowsHotkeyService(
        std::unique_ptr<GlobalHotkeys> hotkeys, std::unique_ptr<TextTyping> typing, QObject* parent = nullptr);
    ~WindowsHotkeyService() override;

    QString errorMessage() const { return m_errorMessage; }
    QList<HotkeyBinding> bindings() const { return m_bindings; }
    bool filterInstalled() const { return m_filterInstalled; }
    bool latinInputActive() const { return m_latinInputActive; }
    QWindow* latinInputWindow() const { return m_latinInputWindow; }
    // How long a raised window may take to receive the focus; X11 hands it over asynchronously.
    void setForegroundWaitMs(int ms) { m_foregroundWaitMs = ms; }

    Q_INVOKABLE bool registerShortcuts(const QString& showWindowShortcut, const QString& groupBuyShortcut,
        const QString& unattendedVerifyShortcut, const QString& backgroundCouponVerifyShortcut,
        const QString& aiVoiceShortcut, const QString& retailShortcut, const QString& crossProgramScanShortcut);
    Q_INVOKABLE QString normalizedShortcut(const QString& shortcut) const;
    Q_INVOKABLE bool sendTextToForeground(const QString& text);
    Q_INVOKABLE bool foregroundWindowBelongsToApplication() const;
    Q_INVOKABLE bool forceApplicationWindowToForeground(const QString& windowTitle) const;
    Q_INVOKABLE bool hideWindowFromTaskbar(const QString& windowTitle) const;
    Q_INVOKABLE bool setLatinInputMode(bool enabled);
    Q_INVOKABLE QVariantMap screenGeometryForPoint(int x, int y) const;
    Q_INVOKABLE QVariantMap snapWindowToScreenEdge(const QString& windowTitle, int margin, bool remember) const;
    Q_INVOKABLE QVariantMap restoreWindowToSavedScreenEdge(const QString& windowTitle, int margin) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The label an action id carries in messages ("团购核销" for "groupBuyVerify"); unknown ids are their own label.
    static QString actionLabel(const QString& action);
    // What typing a text sends: printable characters and tabs as they are, CR, LF and CR LF as one
    // line feed (one Enter); other control characters are dropped.
    static QString typedText(const QString& text);

signals:
    void activated(const QString& action);
    void errorMessageChanged();

private:
    static bool parseShortcut(const QString& action, const QString& text, HotkeyBinding* binding, QString* error);
    static bool parseKeyName(const QString& piece, unsigned* virtualKey, QString* displayName);
    bool registerBindings(const QList<HotkeyBinding>& list, QString* error);
    void unregisterAll();
    void setErrorMessage(const QString& text);
    void restoreInputMode();
    QVariantMap placeWindowAtEdge(
        QWindow* window, int margin, const QString& edge, bool useRatio, double ratio, bool remember) const;

    std::unique_ptr<GlobalHotkeys> m_hotkeys;
    std::unique_ptr<TextTyping> m_typing;
    bool m_filterInstalled = false;
    QList<HotkeyBinding> m_bindings;
    QHash<int, QString> m_actionsById;
    QString m_errorMessage;
    QPointer<QWindow> m_latinInputWindow;
    bool m_latinInputActive = false;
    int m_foregroundWaitMs = 200;
};

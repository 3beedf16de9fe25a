#pragma once

#include <QObject>
#include <QString>

// The cashier keypad: a four-function calculator on amounts in cents that holds
// the amount about to be collected.
class CashierController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString amountText READ amountText NOTIFY amountTextChanged)
    Q_PROPERTY(int amountCents READ amountCents NOTIFY amountChanged)
    Q_PROPERTY(QString previewAmountText READ previewAmountText NOTIFY previewAmountChanged)
    Q_PROPERTY(int previewAmountCents READ previewAmountCents NOTIFY previewAmountChanged)
    Q_PROPERTY(bool canCollect READ canCollect NOTIFY amountChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
public:
    explicit CashierController(QObject* parent = nullptr);

    QString amountText() const { return m_amountText; }
    // 0 for an entry beyond the int range of cents (it cannot be collected).
    int amountCents() const;
    QString previewAmountText() const;
    int previewAmountCents() const;
    bool canCollect() const { return amountCents() > 0; }
    QString errorMessage() const { return m_errorMessage; }
    // False while the amount shown is the "0.00" of no entry, which the next key replaces.
    Q_INVOKABLE bool hasEntry() const { return !m_noEntry; }

    // For tests and diagnostics: the operator waiting for its second operand.
    QString pendingOp() const { return m_pendingOp; }
    qint64 pendingCents() const { return m_pendingCents; }

    Q_INVOKABLE void pressKey(const QString& key);
    // A digit or point that starts a new number in place of the one shown, as typing over the selected
    // amount does; an operator waiting for its second operand keeps waiting. Other keys as pressKey.
    Q_INVOKABLE void typeOverEntry(const QString& key);
    Q_INVOKABLE void replaceAmountText(const QString& amountText);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    Q_INVOKABLE bool collect();
    // The amount shown stays, to be collected again, but the next digit or point starts a new one, as
    // after a refusal: its payment sheet was left.
    Q_INVOKABLE void endEntry() { m_startOver = true; }
    // A refusal belongs to the attempt that caused it: the page's next action takes it away.
    Q_INVOKABLE void clearErrorMessage() { setErrorMessage(QString()); }

    // A key as log lines name it: "digit" for any digit, other keys as they are. A scanner whose keys
    // reach the amount types a customer's code into it, so no digit of an entry is ever logged.
    static QString keyForLog(const QString& key);
    Q_INVOKABLE QString keyNameForLog(const QString& key) const { return keyForLog(key); }

    // Cents of an amount text ("12." is 1200, "0.5" is 50); -1 when the value
    // does not fit the int range of cents.
    static qint64 centsOfText(const QString& text);
    // "%1.%2" for a value of at least 0 (150 gives "1.50").
    static QString centsText(qint64 cents);

signals:
    void amountTextChanged();
    void amountChanged();
    void previewAmountChanged();
    void errorMessageChanged();
    void collectRequested(int amountCents);

private:
    enum class Evaluation { Done, DivisionByZero, OverBound };

    bool setAmountText(const QString& text);
    void setAmountTextOrNotifyPreview(const QString& text);
    // "0.00" for no entry; the same text typed digit by digit is an entry of its own.
    void showNoEntry();
    void setErrorMessage(const QString& message);
    // The field's refusal to collect its amount: the next digit or point starts a new one.
    void refuse(const QString& message);
    Evaluation evaluatePending();
    qint64 previewValue() const;
    void logState(const char* what, const QString& key) const;

    QString m_amountText = QStringLiteral("0.00");
    QString m_pendingOp;
    qint64 m_pendingCents = 0;
    bool m_replaceNext = false;
    bool m_noEntry = true;
    bool m_startOver = false;
    QString m_errorMessage;
};

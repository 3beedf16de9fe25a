#include "CashierController.h"

#include "PaymentLogging.h"
#include "core/Money.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

const QString kEmptyAmount = QStringLiteral("0.00");
const QChar kTimes(0x00D7);
const QChar kDivide(0x00F7);
constexpr qint64 kMaxCents = std::numeric_limits<int>::max();

const QString& divideByZeroMessage()
{
    static const QString text = QStringLiteral("不能除以 0");
    return text;
}

const QString& overBoundMessage()
{
    static const QString text = QStringLiteral("金额超出范围");
    return text;
}

// An operand or a result one payment could take. Zero passes (a sum may start from no entry, and a
// zero result shows "0.00"); beyond the bound it is refused, never read as another amount.
bool withinPaymentBound(qint64 cents)
{
    return cents >= 0 && cents <= Money::maxPaymentCents;
}

bool isOperator(const QString& key)
{
    return key == QLatin1String("+") || key == QLatin1String("-") || key == QString(kTimes) || key == QString(kDivide);
}

// Applies a pending operator; false only on division by zero.
bool applyOperator(const QString& op, qint64 a, qint64 b, qint64* result)
{
    if (op == QLatin1String("+"))
        *result = a + b;
    else if (op == QLatin1String("-"))
        *result = a - b;
    else if (op == QString(kTimes))
        *result = a * b / 100;
    else if (op == QString(kDivide)) {
        if (b == 0)
            return false;
        *result = a * 100 / b;
    } else
        *result = b;
    return true;
}

bool isDigitKey(const QString& key)
{
    return key.size() == 1 && key.at(0).isDigit() && key.at(0).unicode() < 128;
}

int decimalsAfterPoint(const QString& text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? -1 : static_cast<int>(text.size() - point - 1);
}

} // namespace

CashierController::CashierController(QObject* parent)
    : QObject(parent)
{
}

QString CashierController::keyForLog(const QString& key)
{
    if (!key.isEmpty() && std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isDigit(); }))
        return QStringLiteral("digit");
    return key;
}

qint64 CashierController::centsOfText(const QString& text)
{
    // The keypad's text is decimal yuan with at most two decimals: the one yuan-to-cents rule reads it.
    const std::optional<qint64> cents = Money::yuanTextToCents(text);
    if (!cents)
        return 0;
    return *cents > kMaxCents ? -1 : std::max<qint64>(0, *cents);
}

QString CashierController::centsText(qint64 cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

int CashierController::amountCents() const
{
    const qint64 cents = centsOfText(m_amountText);
    return cents < 0 ? 0 : static_cast<int>(cents);
}

qint64 CashierController::previewValue() const
{
    const qint64 amount = centsOfText(m_amountText);
    // An entry beyond any amount previews as nothing, not as the rest of its expression.
    if (amount < 0)
        return 0;
    if (!m_pendingOp.isEmpty() && !m_replaceNext) {
        qint64 result = 0;
        if (applyOperator(m_pendingOp, m_pendingCents, amount, &result))
            return std::max<qint64>(0, result);
    }
    return amount;
}

QString CashierController::previewAmountText() const
{
    return centsText(previewValue());
}

int CashierController::previewAmountCents() const
{
    return static_cast<int>(std::min(previewValue(), kMaxCents));
}

// Neither the key's digit nor the entry: read one line after another, they would spell a customer's
// code that a scanner typed into the field. What the keypad is in the middle of is enough to follow it.
void CashierController::logState(const char* what, const QString& key) const
{
    QString line = QString::fromLatin1(what);
    if (!key.isNull())
        line += QStringLiteral(" key=") + keyForLog(key);
    line += QStringLiteral(" pendingOp=") + (m_pendingOp.isEmpty() ? QStringLiteral("<none>") : m_pendingOp)
        + QStringLiteral(" replaceNext=") + (m_replaceNext ? QStringLiteral("true") : QStringLiteral("false"));
    qCInfo(lcPayment).noquote() << line;
}

void CashierController::pressKey(const QString& key)
{
    logState("Cashier pressKey", key);
    setErrorMessage(QString());
    const bool startOver = std::exchange(m_startOver, false);

    if (key == QStringLiteral("清空")) {
        m_pendingOp.clear();
        m_pendingCents = 0;
        m_replaceNext = false;
        showNoEntry();
        return;
    }

    if (isOperator(key)) {
        const bool secondOperandStarted = !m_pendingOp.isEmpty() && !m_replaceNext;
        if (secondOperandStarted && evaluatePending() != Evaluation::Done)
            return;
        // The first operand (a typed entry or a shown result) is checked as a second one is. Refused,
        // it stays as typed: a digit typed next goes on it, so "99999999 + 1" is no 1.00.
        if (m_pendingOp.isEmpty() && !withinPaymentBound(centsOfText(m_amountText))) {
            setErrorMessage(overBoundMessage());
            return;
        }
        m_pendingCents = amountCents();
        m_pendingOp = key;
        m_replaceNext = true;
        emit previewAmountChanged();
        qCInfo(lcPayment).noquote().nospace() << "Cashier operator set op=" << key;
        return;
    }

    if (key == QLatin1String("=")) {
        if (!m_pendingOp.isEmpty())
            evaluatePending();
        return;
    }

    // After the field refused to collect its amount, that amount (its expression, the "0.00" typed)
    // is no start of the next one.
    if (startOver && (isDigitKey(key) || key == QLatin1String("."))) {
        m_pendingOp.clear();
        m_pendingCents = 0;
        m_replaceNext = false;
        setAmountTextOrNotifyPreview(isDigitKey(key) ? key : QStringLiteral("0."));
        return;
    }

    if (isDigitKey(key)) {
        if (m_replaceNext || m_noEntry) {
            m_replaceNext = false;
            setAmountTextOrNotifyPreview(key);
            return;
        }
        // A third decimal is refused: the amount stays as the field shows it. The integer digits are not
        // limited, so an entry beyond the payment bound shows in full and collect() refuses it.
        if (decimalsAfterPoint(m_amountText) >= 2)
            return;
        setAmountText(m_amountText + key);
        return;
    }

    if (key == QLatin1String(".")) {
        if (m_replaceNext || m_noEntry) {
            m_replaceNext = false;
            setAmountTextOrNotifyPreview(QStringLiteral("0."));
            return;
        }
        if (!m_amountText.contains(QLatin1Char('.')))
            setAmountText(m_amountText + key);
    }
}

void CashierController::typeOverEntry(const QString& key)
{
    if (key == QLatin1String(".") || isDigitKey(key))
        m_replaceNext = true;
    pressKey(key);
}

void CashierController::replaceAmountText(const QString& amountText)
{
    setErrorMessage(QString());
    QString text;
    bool pointTaken = false;
    int decimals = 0;
    for (const QChar c : amountText.trimmed()) {
        if (c.isDigit() && c.unicode() < 128) {
            if (!pointTaken) {
                text.append(c);
            } else if (decimals < 2) {
                text.append(c);
                ++decimals;
            }
        } else if (c == QLatin1Char('.') && !pointTaken) {
            if (text.isEmpty())
                text.append(QLatin1Char('0'));
            text.append(c);
            pointTaken = true;
        }
    }
    m_pendingOp.clear();
    m_pendingCents = 0;
    m_replaceNext = false;
    m_startOver = false;
    setAmountTextOrNotifyPreview(text);
}

void CashierController::backspace()
{
    logState("Cashier backspace", QString());
    setErrorMessage(QString());
    m_startOver = false;
    if (m_noEntry || m_amountText.isEmpty())
        return;
    if (m_replaceNext) {
        m_replaceNext = false;
        if (!m_pendingOp.isEmpty()) {
            m_pendingOp.clear();
            m_pendingCents = 0;
        }
    }
    QString text = m_amountText.left(m_amountText.size() - 1);
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("0.")) {
        showNoEntry();
        return;
    }
    setAmountTextOrNotifyPreview(text);
}

void CashierController::clear()
{
    m_pendingOp.clear();
    m_pendingCents = 0;
    m_replaceNext = false;
    m_startOver = false;
    setErrorMessage(QString());
    showNoEntry();
}

bool CashierController::collect()
{
    setErrorMessage(QString());
    const Evaluation evaluation = evaluatePending();
    // A division by zero waits for its second operand to be corrected.
    if (evaluation == Evaluation::OverBound)
        m_startOver = true;
    if (evaluation != Evaluation::Done)
        return false;
    if (!withinPaymentBound(centsOfText(m_amountText))) {
        refuse(overBoundMessage());
        return false;
    }
    const int cents = amountCents();
    if (cents <= 0) {
        refuse(QStringLiteral("请输入收款金额"));
        return false;
    }
    // The amount once it is one: a code typed into the field never gets this far.
    qCInfo(lcPayment).noquote() << "Cashier collect requested amountCents=" + QString::number(cents);
    emit collectRequested(cents);
    return true;
}

CashierController::Evaluation CashierController::evaluatePending()
{
    if (m_pendingOp.isEmpty())
        return Evaluation::Done;
    if (m_replaceNext) {
        m_pendingOp.clear();
        m_pendingCents = 0;
        emit previewAmountChanged();
        return Evaluation::Done;
    }
    // An operand or a result beyond the bound is refused: read as 0 or cut to the int range it
    // would be another amount. The expression stays as typed.
    const qint64 operand = centsOfText(m_amountText);
    if (!withinPaymentBound(operand)) {
        setErrorMessage(overBoundMessage());
        return Evaluation::OverBound;
    }
    qint64 result = 0;
    if (!applyOperator(m_pendingOp, m_pendingCents, operand, &result)) {
        setErrorMessage(divideByZeroMessage());
        return Evaluation::DivisionByZero;
    }
    if (result > Money::maxPaymentCents) {
        setErrorMessage(overBoundMessage());
        return Evaluation::OverBound;
    }
    m_pendingOp.clear();
    m_pendingCents = 0;
    m_replaceNext = true;
    if (result > 0)
        setAmountTextOrNotifyPreview(centsText(result));
    else
        showNoEntry();
    qCInfo(lcPayment).noquote() << "Cashier expression evaluated";
    return Evaluation::Done;
}

bool CashierController::setAmountText(const QString& text)
{
    m_noEntry = false;
    if (text == m_amountText)
        return false;
    m_amountText = text;
    emit amountTextChanged();
    emit amountChanged();
    emit previewAmountChanged();
    return true;
}

void CashierController::setAmountTextOrNotifyPreview(const QString& text)
{
    if (!setAmountText(text))
        emit previewAmountChanged();
}

void CashierController::showNoEntry()
{
    setAmountTextOrNotifyPreview(kEmptyAmount);
    m_noEntry = true;
}

void CashierController::refuse(const QString& message)
{
    qCInfo(lcPayment).noquote() << "Cashier collect refused: " + message;
    setErrorMessage(message);
    m_startOver = true;
}

void CashierController::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

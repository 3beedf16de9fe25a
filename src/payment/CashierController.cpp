#include "CashierController.h"

#include "PaymentLogging.h"
#include "core/Money.h"

#include <limits>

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

qint64 CashierController::centsOfText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QString integerPart = parts.value(0);
    QString fraction = parts.size() > 1 ? parts.at(1) : QString();
    qint64 integer = 0;
    if (!integerPart.isEmpty()) {
        bool ok = false;
        integer = integerPart.toLongLong(&ok, 10);
        if (!ok) {
            // Digits only, yet no 64-bit value: far beyond any amount.
            bool digitsOnly = true;
            for (const QChar c : integerPart)
                digitsOnly = digitsOnly && c.isDigit();
            if (digitsOnly)
                return -1;
            integer = 0;
        }
    }
    while (fraction.size() < 2)
        fraction.append(QLatin1Char('0'));
    bool fractionOk = false;
    qint64 cents = fraction.left(2).toLongLong(&fractionOk, 10);
    if (!fractionOk)
        cents = 0;
    if (integer < 0 || integer > kMaxCents / 100 + 1)
        return integer < 0 ? 0 : -1;
    const qint64 value = integer * 100 + cents;
    return value > kMaxCents ? -1 : value;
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
    const qint64 amount = std::max<qint64>(0, amountCents());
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

void CashierController::logState(const char* what, const QString& key) const
{
    QString line = QString::fromLatin1(what);
    if (!key.isNull())
        line += key + QStringLiteral(" before=");
    line += m_amountText + QStringLiteral(" pendingOp=")
        + (m_pendingOp.isEmpty() ? QStringLiteral("<none>") : m_pendingOp)
        + QStringLiteral(" pendingCents=%1 replaceNext=%2").arg(m_pendingCents).arg(m_replaceNext ? "true" : "false");
    qCInfo(lcPayment).noquote() << line;
}

void CashierController::pressKey(const QString& key)
{
    logState("Cashier pressKey key=", key);
    setErrorMessage(QString());

    if (key == QStringLiteral("清空")) {
        m_pendingOp.clear();
        m_pendingCents = 0;
        m_replaceNext = false;
        showNoEntry();
        return;
    }

    if (isOperator(key)) {
        const bool secondOperandStarted = !m_pendingOp.isEmpty() && !m_replaceNext;
        if (secondOperandStarted && evaluatePending() == Evaluation::Failed)
            return;
        m_pendingCents = amountCents();
        m_pendingOp = key;
        m_replaceNext = true;
        emit previewAmountChanged();
        qCInfo(lcPayment).noquote().nospace()
            << "Cashier operator set op=" << key << " pendingCents=" << m_pendingCents << " amount=" << m_amountText;
        return;
    }

    if (key == QLatin1String("=")) {
        if (!m_pendingOp.isEmpty())
            evaluatePending();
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
    setAmountTextOrNotifyPreview(text);
}

void CashierController::backspace()
{
    logState("Cashier backspace before=", QString());
    setErrorMessage(QString());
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
    setErrorMessage(QString());
    showNoEntry();
}

bool CashierController::collect()
{
    setErrorMessage(QString());
    if (evaluatePending() == Evaluation::Failed)
        return false;
    const qint64 entered = centsOfText(m_amountText);
    if (entered < 0 || entered > Money::maxPaymentCents) {
        setErrorMessage(QStringLiteral("金额超出范围"));
        return false;
    }
    const int cents = amountCents();
    if (cents <= 0) {
        setErrorMessage(QStringLiteral("请输入收款金额"));
        return false;
    }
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
    qint64 result = 0;
    if (!applyOperator(m_pendingOp, m_pendingCents, amountCents(), &result)) {
        setErrorMessage(divideByZeroMessage());
        return Evaluation::Failed;
    }
    // A result beyond the int range of cents would be misread as another amount.
    if (result > kMaxCents) {
        setErrorMessage(QStringLiteral("金额超出范围"));
        return Evaluation::Failed;
    }
    m_pendingOp.clear();
    m_pendingCents = 0;
    m_replaceNext = true;
    if (result > 0)
        setAmountTextOrNotifyPreview(centsText(result));
    else
        showNoEntry();
    qCInfo(lcPayment).noquote().nospace() << "Cashier expression evaluated result=" << m_amountText;
    return Evaluation::Done;
}

bool CashierController::setAmountText(const QString& text)
{
    m_noEntry = false;
    if (text == m_amountText)
        return false;
    qCInfo(lcPayment).noquote().nospace() << "Cashier amountText changed: " << m_amountText << " -> " << text;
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

void CashierController::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

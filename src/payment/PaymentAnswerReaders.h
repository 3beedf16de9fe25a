#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

// What a status answer says about a payment, read tolerantly from any of its many shapes.
enum class PaymentQueryStatus : int { Success = 0, Failed = 1, Cancelled = 2, Pending = 3, Unknown = 4 };

// Tolerant readers of the backend's payment answers: they never fail and give 0, an empty text
// or PaymentQueryStatus::Unknown when nothing fits.

// The order id of a create answer: a number, integer text, or an id key at any wrapper level.
qint64 extractPaymentOrderId(const QJsonValue& value);
// The display name of the payment method ("微信", "支付宝", …) or the raw method text.
QString extractPaymentMethod(const QJsonValue& value);
// The wallet a customer payment code belongs to, judged by its first two digits.
QString inferMethodFromAuthCode(const QString& code);
// Texts that name no particular wallet.
bool isGenericPaymentMethod(const QString& text);

PaymentQueryStatus normalizePaymentStatus(const QJsonValue& value);
PaymentQueryStatus classifyStatusObject(const QJsonObject& object);
PaymentQueryStatus classifyStatusCode(const QString& key, const QJsonValue& value);
PaymentQueryStatus classifyStatusText(const QString& text);
// Trimmed, upper case, "-" and blanks as single "_".
QString normalizeStatusToken(const QString& text);
bool isTruthyJsonFlag(const QJsonValue& value);
QString paymentQueryStatusName(PaymentQueryStatus status);

// Answer data for a log line: secrets and QR payloads masked, at most 800 bytes.
QString responseDataForLog(const QJsonValue& value);
// The value with codes, tokens and QR payloads replaced by "<redacted:length>".
QJsonValue redactForLog(const QJsonValue& value);

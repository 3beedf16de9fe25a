#pragma once

#include "core/PaymentStatusText.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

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

// Status texts go through classifyStatusText, which the order records read by too.
PaymentQueryStatus normalizePaymentStatus(const QJsonValue& value);
PaymentQueryStatus classifyStatusObject(const QJsonObject& object);
PaymentQueryStatus classifyStatusCode(const QString& key, const QJsonValue& value);
bool isTruthyJsonFlag(const QJsonValue& value);
QString paymentQueryStatusName(PaymentQueryStatus status);

// Answer data for a log line: secrets and QR payloads masked, at most 800 bytes.
QString responseDataForLog(const QJsonValue& value);
// The value with codes, QR payloads and the keys the log takes for secrets replaced by
// "<redacted:length>"; card and phone numbers keep their last four.
QJsonValue redactForLog(const QJsonValue& value);

#pragma once

#include <QString>

// What a status answer says about a payment, read tolerantly from any of its many shapes.
enum class PaymentQueryStatus : int { Success = 0, Failed = 1, Cancelled = 2, Pending = 3, Unknown = 4 };

// The station's one reading of a payment status word or phrase ("TRADE_SUCCESS", "支付失败",
// "没有成功"), shared by the payment answers and the order records so that a payment reads as paid
// in one place only. Integer texts are left to the callers: their codes differ between answers.
PaymentQueryStatus classifyStatusText(const QString& text);
// Trimmed, upper case, "-" and blanks as single "_".
QString normalizeStatusToken(const QString& text);
// Whether a negating word (未, 不, 没, 没有, 非, 无) stands before the success word "成功".
bool negatesSuccess(QStringView text);

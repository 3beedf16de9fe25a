/*
 * Defines the logging category whose default threshold drops debug messages.
 */
#include "PaymentLogging.h"

Q_LOGGING_CATEGORY(lcPayment, "cashier.payment", QtInfoMsg)

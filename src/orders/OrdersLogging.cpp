/*
 * Defines the order code's log category, which starts at info level.
 */
#include "OrdersLogging.h"

Q_LOGGING_CATEGORY(lcOrders, "cashier.orders", QtInfoMsg)

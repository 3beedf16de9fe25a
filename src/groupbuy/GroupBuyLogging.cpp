/*
 * Defines the group-buy log category; debug messages are off by default.
 */
#include "GroupBuyLogging.h"

Q_LOGGING_CATEGORY(lcGroupBuy, "cashier.groupbuy", QtInfoMsg)

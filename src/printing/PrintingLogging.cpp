/*
 * Defines the printing log category, with debug messages off by default.
 */
#include "PrintingLogging.h"

Q_LOGGING_CATEGORY(lcPrinting, "cashier.printing", QtInfoMsg)

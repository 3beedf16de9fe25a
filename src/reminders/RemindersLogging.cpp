/*
 * Defines the reminders' log category, which shows info messages by default.
 */
#include "RemindersLogging.h"

Q_LOGGING_CATEGORY(lcReminders, "cashier.reminders", QtInfoMsg)

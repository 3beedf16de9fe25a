#pragma once

#include <QtGlobal>

// Milliseconds from a fixed origin that never go back and keep counting while the machine sleeps,
// so that a time reckoned from an earlier reading is still right after a suspend.
qint64 sleepCountingMonotonicMs();

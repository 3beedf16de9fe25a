#pragma once

#include <QString>
#include <QStringView>

// The merchant backend writes its times without a zone ("2024-05-01 10:00:00") on China's clock:
// a fixed UTC+8, since China keeps no daylight saving. They are read in that zone whatever zone the
// station itself is set to (a shop PC is often left on another zone with its digits set by hand),
// and with no zone lookup, so a steady flow of notices costs nothing per time.
namespace BackendTime {

constexpr int offsetSeconds = 8 * 3600;

// A time as the backend writes one, in epoch milliseconds; 0 when it reads as no time. Taken:
// "yyyy-MM-dd HH:mm:ss", "/" for "-", "T" for the blank, fractions of a second. A text that names
// its zone ("…Z", "…+09:00") is read in that zone; a bare one in the backend's.
qint64 readMs(QStringView text);

// An instant written on the backend's clock face in a QDateTime format ("HH:mm:ss"), as its own
// texts show it beside this one.
QString text(qint64 epochMs, QStringView format);

} // namespace BackendTime

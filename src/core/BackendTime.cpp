#include "core/BackendTime.h"

#include <QDateTime>

namespace BackendTime {

qint64 readMs(QStringView text)
{
    QString iso = text.trimmed().toString();
    if (iso.size() < 19 || iso.size() > 40)
        return 0;
    for (const qsizetype at : { 4, 7 }) {
        if (iso.at(at) == u'/')
            iso[at] = u'-';
    }
    if (iso.at(10) == u' ')
        iso[10] = u'T';
    // A bare time gets the backend's offset written on, so that Qt never asks the station's zone.
    const QStringView tail = QStringView(iso).sliced(19);
    if (!tail.contains(u'Z') && !tail.contains(u'+') && !tail.contains(u'-'))
        iso += u"+08:00";
    static_assert(offsetSeconds == 8 * 3600, "the suffix above writes the offset");
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

QString text(qint64 epochMs, QStringView format)
{
    return QDateTime::fromMSecsSinceEpoch(epochMs, Qt::OffsetFromUTC, offsetSeconds).toString(format);
}

} // namespace BackendTime

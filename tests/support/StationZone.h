#pragma once

#include "ScopedEnvironment.h"

#include <ctime>
#include <optional>

// Sets the station's own time zone (TZ, an IANA name) for one scope and restores the machine's
// afterwards; an empty name leaves it as it is.
class StationZone {
public:
    explicit StationZone(const QByteArray& zone)
    {
        if (zone.isEmpty())
            return;
        m_environment.emplace();
        m_environment->set("TZ", zone);
        tzset();
    }
    StationZone(const StationZone&) = delete;
    StationZone& operator=(const StationZone&) = delete;
    ~StationZone()
    {
        if (!m_environment)
            return;
        m_environment.reset();
        tzset();
    }

private:
    std::optional<ScopedEnvironment> m_environment;
};

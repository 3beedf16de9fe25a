/*
 * Answers two hardware questions, physical cores and total memory, each worked out on the first
 * call and then served from a cached member. Both getters go through a once_flag of their own, so
 * callers racing for the first answer wait for a single read. A read that fails is cached as 0 and
 * not tried again. The core count comes from a static parser that takes the text itself and
 * touches no file.
 */
#include "LinuxHardwareInfo.h"

#include "PlatformLogging.h"

#include <QFile>
#include <QSet>

#include <sys/sysinfo.h>

LinuxHardwareInfo::LinuxHardwareInfo(const QString& cpuInfoPath)
    : m_cpuInfoPath(cpuInfoPath)
{
}

int LinuxHardwareInfo::physicalCoreCount() const
{
    std::call_once(m_coresRead, [this] { m_cores = readPhysicalCoreCount(); });
    return m_cores;
}

quint64 LinuxHardwareInfo::totalPhysicalMemoryBytes() const
{
    std::call_once(m_memoryRead, [this] { m_memory = readTotalPhysicalMemoryBytes(); });
    return m_memory;
}

int LinuxHardwareInfo::readPhysicalCoreCount() const
{
    QFile file(m_cpuInfoPath);
    // /proc files report size 0, so read until the end rather than by size.
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcPlatform) << "hardware cpuinfo unreadable path=" << m_cpuInfoPath;
        return 0;
    }
    return countPhysicalCores(file.readAll());
}

quint64 LinuxHardwareInfo::readTotalPhysicalMemoryBytes() const
{
    struct sysinfo info { };
    if (::sysinfo(&info) != 0)
        return 0;
    // totalram is counted in units of mem_unit bytes; a unit of 0 is taken as 1 so that the
    // product does not collapse to 0.
    const quint64 unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    return quint64(info.totalram) * unit;
}

int LinuxHardwareInfo::countPhysicalCores(const QByteArray& cpuInfo)
{
    // Each logical processor is one block of "key : value" lines; hyper-threads
    // of one core share both the physical id and the core id.
    QSet<QByteArray> cores;
    QByteArray physicalId;
    QByteArray coreId;
    auto finishBlock = [&] {
        // A block without a core id adds nothing, so text that names none gives 0. Two
        // hyper-threads with physical id 0 and core id 1 both insert "0/1" and count once.
        if (!coreId.isEmpty())
            cores.insert(physicalId + '/' + coreId);
        physicalId.clear();
        coreId.clear();
    };
    const QList<QByteArray> lines = cpuInfo.split('\n');
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (line.trimmed().isEmpty()) {
            finishBlock();
            continue;
        }
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "processor") {
            finishBlock();
        } else if (key == "physical id") {
            physicalId = value;
        } else if (key == "core id") {
            coreId = value;
        }
    }
    // The last block may end with the text rather than with an empty line.
    finishBlock();
    return int(cores.size());
}

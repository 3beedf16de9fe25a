#include "LinuxMachineIdentity.h"

#include <QFile>

LinuxMachineIdentity::LinuxMachineIdentity(QStringList files)
    : m_files(std::move(files))
{
}

QByteArray LinuxMachineIdentity::machineId() const
{
    for (const QString& path : m_files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The id is 32 hex digits and a line feed; Qt keeps just the digits.
        const QByteArray id = file.read(64).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

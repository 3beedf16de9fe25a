#pragma once

#include "DataFiles.h"

class Clock;

// Data files on a POSIX file system: lstat for what is in a file's place, renameat2 without
// replacing for setting one aside, QSaveFile (synced before its rename) for a whole write.
class LinuxDataFiles final : public DataFiles {
public:
    // The clock names a damaged copy; it must outlive this.
    explicit LinuxDataFiles(const Clock& clock);

    DataFilePlace place(const QString& path) const override;
    QString damagedCopyPath(const QString& path) const override;
    QString setAside(const QString& path) override;
    DataFileWrite writeWhole(
        const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) override;

private:
    const Clock& m_clock;
};

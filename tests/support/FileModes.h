#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The usual umask of a desktop session (files 0644), set for the lifetime of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask = 022)
        : m_saved(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_saved); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_saved;
};

// The permission bits of a file as the system keeps them; -1 when it is missing.
inline int fileMode(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

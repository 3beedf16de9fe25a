#include "BoundedFileRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = BoundedFileRead::Outcome;

BoundedFileRead refused(Outcome outcome)
{
    return { outcome, {} };
}

Outcome openFailure(int error)
{
    return error == ENOENT || error == ENOTDIR ? Outcome::Missing : Outcome::Unreadable;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

BoundedFileRead readBoundedFile(const QString& path, qint64 maxBytes)
{
    maxBytes = std::max<qint64>(maxBytes, 0);
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    // Looked at before it is opened, so that no device is opened at all.
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0)
        return refused(name.isEmpty() ? Outcome::Missing : openFailure(errno));
    if (!S_ISREG(info.st_mode))
        return refused(Outcome::NotAFile);
    if (info.st_size > maxBytes)
        return refused(Outcome::TooLarge);

    // Without O_NONBLOCK a pipe put in the file's place after the look above would hold the open
    // until some writer came; the open file itself is then looked at again.
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return refused(openFailure(errno));
    if (::fstat(fd.get(), &info) != 0)
        return refused(Outcome::Unreadable);
    if (!S_ISREG(info.st_mode))
        return refused(Outcome::NotAFile);
    if (info.st_size > maxBytes)
        return refused(Outcome::TooLarge);

    // Read in blocks of one size (some /proc files take no other counts): what is kept never passes
    // the limit, and the first block that would pass it refuses the file.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    QByteArray block(qsizetype(64 * 1024), Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refused(Outcome::Unreadable);
        if (got == 0)
            break;
        if (bytes.size() + got > maxBytes)
            return refused(Outcome::TooLarge);
        bytes.append(block.constData(), qsizetype(got));
    }
    return { Outcome::Read, bytes };
}

#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QJsonObject>
#include <QString>

// What the path itself names, its last link not followed.
enum class DataFilePlace {
    Missing, // nothing there
    RegularFile,
    Other, // a link (dangling or not), a folder, a device, a pipe or a socket
};

// A data file that holds one JSON object, read without following a link: absent, read, or damaged
// with the reason ("not-a-regular-file", "too-large", "unreadable", "not-json") for the log.
struct DataFileObject {
    enum class Outcome { Missing, Read, Damaged };
    Outcome outcome = Outcome::Missing;
    QJsonObject object;
    const char* damage = "";
};

// What a whole write of a data file came to.
enum class DataFileWrite {
    Written,
    NotARegularFile, // a link, a folder or a device is in the file's place: nothing was written
    NoFolder, // the file's folder could not be made
    Failed, // nothing replaced the file (a full disk, no right to write there)
};

// The station's own small files in its data and config folders: what may be in a file's place, how
// one is written whole, and how a damaged one is put out of the way without losing it. Callers may
// use it from any thread: it keeps nothing between calls.
class DataFiles {
public:
    virtual ~DataFiles() = default;

    virtual DataFilePlace place(const QString& path) const = 0;
    // "<path>.damaged-<local time>", with "-2", "-3" ... after it when an earlier copy holds that name.
    virtual QString damagedCopyPath(const QString& path) const = 0;
    // Renames what is at the path (a link itself, not what it points to) to damagedCopyPath(path); the
    // name it was kept under, empty when it could not be moved.
    virtual QString setAside(const QString& path) = 0;
    // Puts the bytes in the path's place whole or not at all: a new file with the permissions from its
    // first byte, on the disk before it takes the old one's name. Its folder is made when missing.
    virtual DataFileWrite writeWhole(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
        = 0;

    DataFileObject readObject(const QString& path, qint64 maxBytes) const;
};

#pragma once

#include <QJsonObject>
#include <QString>

// The station's own small files in its data and config folders: what may be in a file's place, and
// how a damaged one is put out of the way without losing it.

// What the path itself names, its last link not followed.
enum class DataFilePlace {
    Missing, // nothing there
    RegularFile,
    Other, // a link (dangling or not), a folder, a device, a pipe or a socket
};
DataFilePlace dataFilePlace(const QString& path);

// "<path>.damaged-<local time>", with "-2", "-3" ... after it when an earlier copy holds that name.
QString damagedCopyPath(const QString& path);

// Renames what is at the path (a link itself, not what it points to) to damagedCopyPath(path); the
// name it was kept under, empty when it could not be moved.
QString setDamagedFileAside(const QString& path);

// A data file that holds one JSON object, read without following a link: absent, read, or damaged
// with the reason ("not-a-regular-file", "too-large", "unreadable", "not-json") for the log.
struct DataFileObject {
    enum class Outcome { Missing, Read, Damaged };
    Outcome outcome = Outcome::Missing;
    QJsonObject object;
    const char* damage = "";
};
DataFileObject readDataFileObject(const QString& path, qint64 maxBytes);

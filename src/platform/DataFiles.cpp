/*
 * Reads a JSON object in three stages, each of which can end the call: what the path names, a
 * bounded read, then parsing. The object is filled only on full success.
 */
#include "DataFiles.h"

#include "BoundedFileRead.h"

#include <QJsonDocument>
#include <QJsonParseError>

DataFileObject DataFiles::readObject(const QString& path, qint64 maxBytes) const
{
    DataFileObject file;
    const auto damaged = [&file](const char* reason) {
        file.outcome = DataFileObject::Outcome::Damaged;
        file.damage = reason;
        return file;
    };
    // Looked at without following a link: a link or a folder there is nothing the station wrote.
    switch (place(path)) {
    case DataFilePlace::Missing:
        return file;
    case DataFilePlace::Other:
        return damaged("not-a-regular-file");
    case DataFilePlace::RegularFile:
        break;
    }
    const BoundedFileRead read = readBoundedFile(path, maxBytes);
    switch (read.outcome) {
    // The file can vanish after place() saw it; that still counts as missing, not as damage.
    case BoundedFileRead::Outcome::Missing:
        return file;
    case BoundedFileRead::Outcome::TooLarge:
        return damaged("too-large");
    case BoundedFileRead::Outcome::NotAFile:
    case BoundedFileRead::Outcome::Unreadable:
        return damaged("unreadable");
    case BoundedFileRead::Outcome::Read:
        break;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
    // An empty file fails to parse, and a valid top-level array is no object, so both are damage.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return damaged("not-json");
    file.outcome = DataFileObject::Outcome::Read;
    file.object = document.object();
    return file;
}

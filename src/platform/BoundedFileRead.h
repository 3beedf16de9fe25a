#pragma once

#include <QByteArray>
#include <QString>

// A whole small file read into memory with a bound that holds whatever the file is: the size the
// system reports is no bound (a /proc file says 0 and reads without end, a file may grow while it
// is read), and a pipe or a device in the file's place would block the reader or never end.
struct BoundedFileRead {
    enum class Outcome {
        Read, // bytes holds the whole file
        Missing, // nothing there, or a link to nothing
        NotAFile, // a folder, pipe, socket or device, refused without waiting on it
        TooLarge, // more than the limit came, or the size said so before a byte was read
        Unreadable, // the file could not be opened or read
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;

    bool ok() const { return outcome == Outcome::Read; }
};

// Follows links to the end; holds at most maxBytes bytes, reads at most one 64 KiB block past them.
BoundedFileRead readBoundedFile(const QString& path, qint64 maxBytes);

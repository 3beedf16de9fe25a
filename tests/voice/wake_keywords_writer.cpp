// Writes a keyword file of the given size with the station's writer and prints its message: a child
// that a test starts under a file size limit, since root writes through any file mode.
// Usage: wake_keywords_writer <path> <byte count>; exit code 0 when written.
#include "voice/WakeWordKeywords.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    QString error;
    const bool written
        = WakeWordKeywords::writeWakeKeywordsFile(arguments.at(1), QByteArray(arguments.at(2).toInt(), 'k'), &error);
    std::fputs(error.toUtf8().constData(), stdout);
    return written ? 0 : 1;
}

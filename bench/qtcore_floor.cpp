// A fresh process that loads QtCore and does nothing else: writes one byte to stdout once a QString
// exists, so the first-audio benchmark can time what QtCore alone costs a process's start.
#include <QString>

#include <unistd.h>

int main(int argc, char** argv)
{
    const QString text = QString::fromUtf8(argc > 1 ? argv[1] : "x");
    return ::write(STDOUT_FILENO, text.isEmpty() ? "-" : "x", 1) == 1 ? 0 : 1;
}

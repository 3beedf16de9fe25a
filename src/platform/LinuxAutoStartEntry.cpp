/*
 * Keeps one desktop entry file that starts a command at login, and reads that command back.
 * Writing escapes the name and command into a fixed template; reading finds the Exec line and
 * reverses the escaping, so the two string functions must stay inverse to each other. Writing and
 * removing report failure through a bool and leave the reason in m_error, while reading leaves
 * m_error alone.
 */
#include "LinuxAutoStartEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

LinuxAutoStartEntry::LinuxAutoStartEntry(const QString& folder, const QString& fileName, const QString& name)
    : m_folder(folder)
    , m_fileName(fileName)
    , m_name(name)
{
}

QString LinuxAutoStartEntry::filePath() const
{
    return QDir(m_folder).filePath(m_fileName);
}

bool LinuxAutoStartEntry::write(const QString& command)
{
    m_error.clear();
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("cannot create folder %1").arg(m_folder);
        return false;
    }
    // Both values go into one arg call, so a "%1" or "%2" inside the name or command is not
    // substituted again.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n")
                       .arg(escapeDesktopEntryString(m_name), escapeDesktopEntryString(command));
    QSaveFile file(filePath());
    // QSaveFile replaces the old entry only at commit, so a failed write leaves the earlier file
    // intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

bool LinuxAutoStartEntry::remove()
{
    m_error.clear();
    QFile file(filePath());
    // An entry that is already absent counts as removed.
    if (!file.exists() || file.remove())
        return true;
    m_error = file.errorString();
    return false;
}

// Returns an empty string when the file cannot be opened or its main group has no Exec line.
QString LinuxAutoStartEntry::command() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool inEntry = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups may carry their own Exec keys, which must not be taken for this one.
            inEntry = line.trimmed() == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return unescapeDesktopEntryString(line.mid(5));
    }
    return QString();
}

QString escapeDesktopEntryString(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeDesktopEntryString(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Consuming both characters makes an escaped backslash followed by n come out as a
        // backslash and n, not a line break.
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            // Not a string escape: the backslash belongs to the command line's own quoting.
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}

#pragma once

#include "AutoStartEntry.h"

// An XDG autostart desktop entry, "<autostart folder>/<name>.desktop".
class LinuxAutoStartEntry final : public AutoStartEntry {
public:
    // folder: the user's autostart folder; fileName: the entry's file name; name: what desktops show.
    LinuxAutoStartEntry(const QString& folder, const QString& fileName, const QString& name);

    bool write(const QString& command) override;
    bool remove() override;
    QString command() const override;
    QString errorText() const override { return m_error; }

    QString filePath() const;

private:
    QString m_folder;
    QString m_fileName;
    QString m_name;
    QString m_error;
};

// A command line as a value of type string in a desktop entry: backslashes and control
// characters escaped, and the reverse.
QString escapeDesktopEntryString(const QString& value);
QString unescapeDesktopEntryString(const QString& value);

#pragma once

#include "TextTyping.h"

#include <QList>
#include <QStringList>

#include <xcb/xcb.h>

// Types through the xdotool program on an X11 desktop. Every piece of text goes as one argument
// after "--", never through a shell, so no character of it is read as an option or a command.
class XdotoolTextTyping final : public TextTyping {
public:
    // connection: the application's X connection (not owned), used to put characters that the
    // keyboard map lacks on spare keys before typing; null types without that help.
    // program: a name looked up on PATH at every call, or a path.
    explicit XdotoolTextTyping(xcb_connection_t* connection, QString program = QStringLiteral("xdotool"));
    ~XdotoolTextTyping() override;

    bool typeText(const QString& text, QString* reason) override;

    // The xdotool runs that type a text, in order: runs of characters are typed, each line
    // feed is the Return key and each tab the Tab key.
    static QList<QStringList> invocations(const QString& text);

private:
    bool run(const QString& program, const QStringList& arguments, QString* reason) const;
    void bindMissingCharacters(const QString& text);
    void releaseBoundKeys();

    xcb_connection_t* m_connection;
    QString m_program;
    QList<xcb_keycode_t> m_boundKeys;
};

#include "XdotoolTextTyping.h"

#include "PlatformLogging.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <cstdlib>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The X keysym of a character: Latin-1 keeps its code, everything else is a Unicode keysym.
xcb_keysym_t keysymOf(char32_t codePoint)
{
    return codePoint < 0x100 ? xcb_keysym_t(codePoint) : xcb_keysym_t(0x01000000 | codePoint);
}

} // namespace

XdotoolTextTyping::XdotoolTextTyping(xcb_connection_t* connection, QString program)
    : m_connection(connection)
    , m_program(std::move(program))
{
}

XdotoolTextTyping::~XdotoolTextTyping()
{
    releaseBoundKeys();
}

// For a character outside the keyboard map, xdotool puts it on one spare key, presses it and takes
// it off again, character after character. A receiving program that reads the changed map a moment
// late turns the press into the wrong character. Binding every missing character to a key of its
// own before typing, and keeping the binding until the next text, leaves nothing to read late.
void XdotoolTextTyping::bindMissingCharacters(const QString& text)
{
    if (!m_connection)
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;

    QSet<xcb_keysym_t> present;
    QList<xcb_keycode_t> spare;
    for (int i = 0; i < count; ++i) {
        bool empty = true;
        for (int column = 0; column < perCode; ++column) {
            if (const xcb_keysym_t sym = syms[i * perCode + column]) {
                present.insert(sym);
                empty = false;
            }
        }
        if (empty)
            spare.append(xcb_keycode_t(setup->min_keycode + i));
    }

    QList<xcb_void_cookie_t> cookies;
    for (const char32_t codePoint : text.toUcs4()) {
        const xcb_keysym_t sym = keysymOf(codePoint);
        if (codePoint < 0x20 || present.contains(sym) || spare.isEmpty())
            continue;
        const xcb_keycode_t key = spare.takeFirst();
        const QList<xcb_keysym_t> column(perCode, sym);
        cookies.append(xcb_change_keyboard_mapping_checked(m_connection, 1, key, uint8_t(perCode), column.constData()));
        m_boundKeys.append(key);
        present.insert(sym);
    }
    // Applied before xdotool reads the map.
    for (const xcb_void_cookie_t& cookie : std::as_const(cookies))
        std::free(xcb_request_check(m_connection, cookie));
}

void XdotoolTextTyping::releaseBoundKeys()
{
    if (!m_connection || m_boundKeys.isEmpty())
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, 1), nullptr));
    const int perCode = mapping ? mapping->keysyms_per_keycode : 2;
    const QList<xcb_keysym_t> none(perCode, 0);
    for (const xcb_keycode_t key : std::as_const(m_boundKeys))
        xcb_change_keyboard_mapping(m_connection, 1, key, uint8_t(perCode), none.constData());
    xcb_flush(m_connection);
    m_boundKeys.clear();
}

QList<QStringList> XdotoolTextTyping::invocations(const QString& text)
{
    // "xdotool type" sends a line feed as the Linefeed key, which fields do not take as Enter,
    // so Return and Tab are pressed as keys. A delay between keys gives the receiving program
    // time to read the key map that xdotool changes for characters outside it (Chinese).
    QList<QStringList> runs;
    QString pending;
    const auto flushText = [&] {
        if (!pending.isEmpty()) {
            runs.append({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"), QStringLiteral("--"),
                pending });
            pending.clear();
        }
    };
    for (const QChar c : text) {
        if (c != u'\n' && c != u'\t') {
            pending.append(c);
            continue;
        }
        flushText();
        const QString key = c == u'\n' ? QStringLiteral("Return") : QStringLiteral("Tab");
        if (!runs.isEmpty() && runs.last().first() == QLatin1String("key"))
            runs.last().append(key);
        else
            runs.append({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("12"), key });
    }
    flushText();
    return runs;
}

bool XdotoolTextTyping::run(const QString& program, const QStringList& arguments, QString* reason) const
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Scanned codes are short; a long text still gets time for every key.
    const int timeoutMs = 10000 + 50 * int(arguments.constLast().size());
    if (!process.waitForStarted(timeoutMs) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        qCWarning(lcPlatform).noquote() << "text typing failed error=" + process.errorString();
        if (reason)
            *reason = QStringLiteral("%1 没有完成输入").arg(m_program);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(u'\n', 0, 0);
        qCWarning(lcPlatform).noquote() << "text typing failed exitCode=" + QString::number(process.exitCode());
        if (reason)
            *reason = error.isEmpty() ? QStringLiteral("%1 退出码 %2").arg(m_program).arg(process.exitCode()) : error;
        return false;
    }
    return true;
}

bool XdotoolTextTyping::typeText(const QString& text, QString* reason)
{
    const QString program = QStandardPaths::findExecutable(m_program);
    if (program.isEmpty()) {
        qCWarning(lcPlatform).noquote() << "text typing program missing program=" + m_program;
        if (reason)
            *reason = QStringLiteral("找不到 %1 程序").arg(m_program);
        return false;
    }
    releaseBoundKeys();
    bindMissingCharacters(text);
    for (const QStringList& arguments : invocations(text)) {
        if (!run(program, arguments, reason))
            return false;
    }
    return true;
}

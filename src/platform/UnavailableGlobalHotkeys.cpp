/*
 * Refuses every registration, and writes the reason only when the caller passed somewhere to put
 * it.
 */
#include "UnavailableGlobalHotkeys.h"

QString UnavailableGlobalHotkeys::reasonText()
{
    return QStringLiteral("当前桌面不支持全局快捷键（需要 X11）");
}

bool UnavailableGlobalHotkeys::registerHotkey(int, unsigned, unsigned, QString* reason)
{
    if (reason)
        *reason = reasonText();
    return false;
}

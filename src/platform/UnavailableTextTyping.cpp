/*
 * Types nothing: every call fails and hands back the one fixed reason text.
 */
#include "UnavailableTextTyping.h"

QString UnavailableTextTyping::reasonText()
{
    return QStringLiteral("当前桌面不支持向其他程序输入文字（需要 X11）");
}

bool UnavailableTextTyping::typeText(const QString&, QString* reason)
{
    if (reason)
        *reason = reasonText();
    return false;
}

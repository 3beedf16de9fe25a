#pragma once

#include "speech/RealVoiceSnippets.h"

#include <QString>
#include <QStringList>

namespace bench {

// Joined files of as many distinct amounts as the recorded voice's cache holds, so every later
// amount makes a file and drops one.
inline bool fillRealVoiceCache()
{
    const RealVoiceCacheLimits limits;
    for (int i = 0; i < limits.maxFiles; ++i) {
        const QStringList names = realVoiceSnippetsForMessage(QStringLiteral("成功收款 %1 元").arg(90000 + i));
        if (composeRealVoiceAudio(names, limits).isEmpty())
            return false;
    }
    return true;
}

} // namespace bench

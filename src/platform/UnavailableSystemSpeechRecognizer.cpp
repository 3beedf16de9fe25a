/*
 * Fails every open, with a fixed error text if wanted.
 */
#include "UnavailableSystemSpeechRecognizer.h"

bool UnavailableSystemSpeechRecognizer::open(const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("未找到可用的系统语音识别引擎");
    return false;
}

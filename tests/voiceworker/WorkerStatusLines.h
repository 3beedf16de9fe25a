#pragma once

#include <QString>

// Status lines the worker prints with the test microphone, as both its in-process and its
// program tests expect them.
inline const QString micOpened = QStringLiteral("status:麦克风已打开：TestMicrophone");
inline const QString waiting = QStringLiteral("status:AI语音收款正在等待唤醒");

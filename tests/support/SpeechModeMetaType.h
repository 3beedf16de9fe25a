// SpeechMode as a column type of data-driven tests.
#pragma once

#include "settings/SpeechMode.h"

#include <QMetaType>

Q_DECLARE_METATYPE(SpeechMode)

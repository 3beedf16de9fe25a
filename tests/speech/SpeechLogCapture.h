#pragma once

#include "MessageCapture.h"

// The speech module's log lines only; other categories pass through.
class SpeechLogCapture : public MessageCapture {
public:
    SpeechLogCapture()
        : MessageCapture("cashier.speech")
    {
    }
};

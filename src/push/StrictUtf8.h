#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Decodes a whole text message: the characters as they stand (a leading byte-order mark
// included), or nothing when the bytes are not UTF-8 (overlong forms, surrogate halves, values
// past U+10FFFF, cut sequences). One pass, with ASCII runs widened in blocks.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);

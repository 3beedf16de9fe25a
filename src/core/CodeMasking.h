#pragma once

#include <QString>

// How a customer's code is shown where others can read it: on receipts, in notices on the desktop.
// One rule for every place, so a code hidden on paper is hidden on screen the same way.
namespace CodeMasking {

// Keeps the first and last two characters of a code longer than four, stars for the rest.
QString maskMiddle(const QString& code);

// A text with every occurrence of `code` (trimmed; nothing when empty) and every run of 16 or more
// ASCII digits masked with maskMiddle. Payment codes are 16 to 24 digits, so a backend message that
// echoes one is caught even when the code is not the one at hand.
QString maskCodesInText(const QString& text, const QString& code);

} // namespace CodeMasking

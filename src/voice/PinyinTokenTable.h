#pragma once

#include <QString>

// Pinyin tokens of Chinese characters for the wake-word keyword file: "x iǎo" for 小, "èr" for 二.
// Read-only static data; a look-up allocates only the returned text.
namespace PinyinTokenTable {

struct Entry {
    char16_t unit;
    const char* tokens; // UTF-8
};

// Readings that wake words need and the general table gives otherwise; consulted first.
extern const Entry overrideEntries[];
extern const qsizetype overrideCount;
// One reading per character, sorted by code unit.
extern const Entry generalEntries[];
extern const qsizetype generalCount;

// The tokens of one UTF-16 code unit, or empty when neither table has it.
QString lookup(QChar character);

} // namespace PinyinTokenTable

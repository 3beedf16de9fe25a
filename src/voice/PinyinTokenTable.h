#pragma once

#include <QString>

// Pinyin tokens of Chinese characters for the wake-word keyword file: "x iǎo" for 小, "èr" for 二.
// Read-only static data; a look-up allocates only the returned text.
namespace PinyinTokenTable {

// The tokens are held in the entry, not pointed to: a table of pointers is relocated, and so
// written, when the program loads, which costs a third of a megabyte of memory at every start
// for a table only the voice assistant reads.
struct Entry {
    char16_t unit;
    char tokens[10]; // UTF-8, NUL-terminated; the longest reading ("ch uǎng") takes 9 bytes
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

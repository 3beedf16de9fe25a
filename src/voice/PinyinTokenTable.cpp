/*
 * Reads a character's tokens from the override table first, by a plain scan, so that an override
 * wins over the general table's reading.
 */
#include "PinyinTokenTable.h"

namespace PinyinTokenTable {

QString lookup(QChar character)
{
    const char16_t unit = character.unicode();
    for (qsizetype i = 0; i < overrideCount; ++i) {
        if (overrideEntries[i].unit == unit)
            return QString::fromUtf8(overrideEntries[i].tokens);
    }
    qsizetype low = 0;
    qsizetype high = generalCount;
    // An absent unit empties the range [low, high) and ends the loop.
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        const char16_t found = generalEntries[middle].unit;
        if (found == unit)
            return QString::fromUtf8(generalEntries[middle].tokens);
        if (found < unit)
            low = middle + 1;
        else
            high = middle;
    }
    return {};
}

} // namespace PinyinTokenTable

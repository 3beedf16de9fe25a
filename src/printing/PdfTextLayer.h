#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QFont;

// Qt's PDF writer names each glyph of a font's text layer (its ToUnicode map) by the lowest code point
// the font draws with that glyph. CJK fonts such as Noto draw the radicals (⾦ U+2F8F, ⻔ U+2ED4 …) and
// a few Extension A characters with the glyphs of common ideographs, so a receipt's "金额" reads back
// as "⾦额" and a search of the archived receipts for it fails. These name such glyphs by the ideograph.

// For each code point below the unified ideographs that the font draws with a unified ideograph's
// glyph, that ideograph (the lowest one when several share it). Built once per font and kept.
QHash<char16_t, char16_t> ideographsSharingGlyphs(const QFont& font);

// The PDF with those code points renamed in its ToUnicode maps. The bytes keep their number, so the
// file's offsets stay right. A run of ten or more consecutive code points, which the writer puts as
// one range, is left as it is: renaming its first would move the others.
QByteArray renameSharedGlyphsInTextLayer(QByteArray pdf, const QHash<char16_t, char16_t>& ideographs);

// Both on a written file; false when it cannot be read or written back.
bool repairPdfTextLayer(const QString& path, const QFont& font);

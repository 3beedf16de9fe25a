/*
 * Corrects the text layer of a PDF whose font draws a radical or similar character with the same
 * glyph as a unified ideograph. A table built once per font maps each such character to its
 * ideograph; the PDF bytes are then searched for character maps, and matching destination codes
 * are overwritten in place. A code keeps its four hex digits, so no byte offset in the file moves.
 * Only maps that stand uncompressed in the file are found.
 */
#include "PdfTextLayer.h"

#include "PrintingLogging.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QMutex>
#include <QRawFont>

namespace {

constexpr char16_t kFirstUnified = 0x4E00;
constexpr char16_t kLastUnified = 0x9FFF;
// From the CJK radicals up to the unified ideographs: radicals, strokes, Extension A.
constexpr char16_t kFirstLookAlike = 0x2E80;

QString rangeText(char16_t first, char16_t last)
{
    QString text;
    text.reserve(last - first + 1);
    for (char32_t c = first; c <= last; ++c)
        text.append(QChar(char16_t(c)));
    return text;
}

QHash<char16_t, char16_t> buildSharedGlyphs(const QRawFont& raw)
{
    // Every code in the range is one UTF-16 unit, so entry i of the glyph list belongs to
    // kFirstUnified + i.
    const QList<quint32> unified = raw.glyphIndexesForString(rangeText(kFirstUnified, kLastUnified));
    QHash<quint32, char16_t> ideographByGlyph;
    for (qsizetype i = 0; i < unified.size(); ++i) {
        // Glyph 0 means that the font lacks the character, so sharing it says nothing. When two
        // ideographs share a glyph, the lower code is kept.
        if (unified.at(i) != 0 && !ideographByGlyph.contains(unified.at(i)))
            ideographByGlyph.insert(unified.at(i), char16_t(kFirstUnified + i));
    }
    QHash<char16_t, char16_t> shared;
    // If the font draws U+2F00 and U+4E00 with one glyph, the table gets the entry 0x2F00 to
    // 0x4E00. The range stops just before the ideographs, so none is mapped to another.
    const QList<quint32> lookAlikes = raw.glyphIndexesForString(rangeText(kFirstLookAlike, kFirstUnified - 1));
    for (qsizetype i = 0; i < lookAlikes.size(); ++i) {
        const auto found = ideographByGlyph.constFind(lookAlikes.at(i));
        if (lookAlikes.at(i) != 0 && found != ideographByGlyph.cend())
            shared.insert(char16_t(kFirstLookAlike + i), found.value());
    }
    return shared;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The code of a "<XXXX>" token at `at`, or -1 when there is none.
int codeAt(const QByteArray& bytes, qsizetype at)
{
    // Only tokens of exactly four digits count: "<41>" and an eight-digit token both give -1.
    if (at + 6 > bytes.size() || bytes.at(at) != '<' || bytes.at(at + 5) != '>')
        return -1;
    int code = 0;
    for (qsizetype i = at + 1; i < at + 5; ++i) {
        const int digit = hexDigit(bytes.at(i));
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

void writeCode(QByteArray& bytes, qsizetype at, char16_t code)
{
    static const char digits[] = "0123456789ABCDEF";
    // Overwrites the digits between the brackets, highest first: 0x4E00 is written as 4, E, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes[at + 1 + i] = digits[(code >> (12 - 4 * i)) & 0xF];
}

// One "<src> <src> dst" or "<src> <src> [dst …]" line of a bfrange block, or "<src> dst" of bfchar.
void renameLine(
    QByteArray& bytes, qsizetype begin, qsizetype end, int sources, const QHash<char16_t, char16_t>& ideographs)
{
    QList<qsizetype> tokens;
    for (qsizetype at = bytes.indexOf('<', begin); at >= 0 && at < end; at = bytes.indexOf('<', at + 1)) {
        if (codeAt(bytes, at) >= 0)
            tokens.append(at);
    }
    // The first tokens are source codes and must stay as they are; without a further token there
    // is no destination to rename.
    if (tokens.size() <= sources)
        return;
    // In "<0003> <0005> <2F00>" the three sources become 2F00, 2F01 and 2F02, so a new start would
    // rename all three and the line is left alone. A range of one source, or a bracketed list, can
    // be changed code by code.
    const bool array = bytes.indexOf('[', begin) >= 0 && bytes.indexOf('[', begin) < end;
    // A linear range maps its sources to consecutive codes from its one destination.
    if (sources == 2 && !array && codeAt(bytes, tokens.at(0)) != codeAt(bytes, tokens.at(1)))
        return;
    for (qsizetype i = sources; i < tokens.size(); ++i) {
        const auto found = ideographs.constFind(char16_t(codeAt(bytes, tokens.at(i))));
        if (found != ideographs.cend())
            writeCode(bytes, tokens.at(i), found.value());
    }
}

void renameBlocks(QByteArray& bytes, qsizetype from, qsizetype to, const QByteArray& begin, const QByteArray& end,
    int sources, const QHash<char16_t, char16_t>& ideographs)
{
    for (qsizetype at = bytes.indexOf(begin, from); at >= 0 && at < to; at = bytes.indexOf(begin, at + 1)) {
        const qsizetype blockEnd = bytes.indexOf(end, at);
        if (blockEnd < 0 || blockEnd > to)
            return;
        // Entries start on the line after the begin keyword. Here line is the newline before an
        // entry, and the last entry is cut off at the end keyword.
        qsizetype line = bytes.indexOf('\n', at);
        while (line >= 0 && line < blockEnd) {
            const qsizetype next = bytes.indexOf('\n', line + 1);
            const qsizetype lineEnd = next < 0 || next > blockEnd ? blockEnd : next;
            renameLine(bytes, line + 1, lineEnd, sources, ideographs);
            line = next;
        }
    }
}

} // namespace

QHash<char16_t, char16_t> ideographsSharingGlyphs(const QFont& font)
{
    // Printing may run on a worker thread; the table of a font is built once.
    static QMutex mutex;
    static QHash<QString, QHash<char16_t, char16_t>> tables;
    const QMutexLocker locker(&mutex);
    // The table is copied out while the lock is held, since a later insert may move the stored
    // one. An invalid raw font is remembered with an empty table, which leaves its PDFs unchanged.
    auto found = tables.find(font.key());
    if (found == tables.end()) {
        const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
        found = tables.insert(font.key(), raw.isValid() ? buildSharedGlyphs(raw) : QHash<char16_t, char16_t>());
    }
    return found.value();
}

QByteArray renameSharedGlyphsInTextLayer(QByteArray pdf, const QHash<char16_t, char16_t>& ideographs)
{
    if (ideographs.isEmpty())
        return pdf;
    static const QByteArray cmapBegin("/CIDInit /ProcSet findresource begin");
    static const QByteArray cmapEnd("endcmap");
    for (qsizetype at = pdf.indexOf(cmapBegin); at >= 0; at = pdf.indexOf(cmapBegin, at + 1)) {
        // A map without an end stops the search, and changes made to earlier maps are kept.
        const qsizetype end = pdf.indexOf(cmapEnd, at);
        if (end < 0)
            break;
        // Lines of a bfrange block open with two source codes, those of a bfchar block with one.
        renameBlocks(pdf, at, end, QByteArrayLiteral("beginbfrange"), QByteArrayLiteral("endbfrange"), 2, ideographs);
        renameBlocks(pdf, at, end, QByteArrayLiteral("beginbfchar"), QByteArrayLiteral("endbfchar"), 1, ideographs);
    }
    return pdf;
}

bool repairPdfTextLayer(const QString& path, const QFont& font)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray original = file.readAll();
    const QByteArray repaired = renameSharedGlyphsInTextLayer(original, ideographsSharingGlyphs(font));
    // Nothing to rename counts as success, and the file is not written.
    if (repaired == original)
        return true;
    // Same length: the file is written over in place.
    if (!file.seek(0) || file.write(repaired) != repaired.size()) {
        qCWarning(lcPrinting) << "pdf text layer not repaired";
        return false;
    }
    return true;
}

/*
 * Writes one table as an XLSX workbook: a ZIP archive of uncompressed XML parts. write() makes the
 * small parts in memory, streams the worksheet through SheetOutput, then completes that part's
 * header and adds the central directory. PlacedEntry carries each part's CRC, size and offset from
 * the local header to the directory, so both agree. writeWorksheet() serves write() and
 * worksheetXml() alike, with only the sink differing. Style numbers passed to cells are positions
 * in the cellXfs list of stylesXml(), and the part names in write() must match those in the
 * content types and relationships.
 */
#include "XlsxWriter.h"

#include "OrdersLogging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// Shared by several parts, and relationship types are formed by adding a suffix to relNs or
// packageRelNs, so a changed character here breaks more than one part.
const QString declaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString mainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString relNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString packageRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// The line feed goes between the parts, not after the last one. The XML declaration must come
// first in the list, since XML allows nothing ahead of it.
QString lines(const QStringList& parts)
{
    return parts.join(QLatin1Char('\n'));
}

// Names the type of each part in the archive. A part that write() adds, renames or drops needs the
// same change here, with a leading slash that the ZIP entry name does not have.
QString contentTypesXml()
{
    const QString ct = QStringLiteral("application/vnd.openxmlformats-");
    return lines({ declaration,
        QStringLiteral(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"),
        QStringLiteral(R"(<Default Extension="rels" ContentType="%1package.relationships+xml"/>)").arg(ct),
        QStringLiteral(R"(<Default Extension="xml" ContentType="application/xml"/>)"),
        QStringLiteral(
            R"(<Override PartName="/docProps/app.xml" ContentType="%1officedocument.extended-properties+xml"/>)")
            .arg(ct),
        QStringLiteral(R"(<Override PartName="/docProps/core.xml" ContentType="%1package.core-properties+xml"/>)")
            .arg(ct),
        QStringLiteral(
            R"(<Override PartName="/xl/workbook.xml" ContentType="%1officedocument.spreadsheetml.sheet.main+xml"/>)")
            .arg(ct),
        QStringLiteral(
            R"(<Override PartName="/xl/styles.xml" ContentType="%1officedocument.spreadsheetml.styles+xml"/>)")
            .arg(ct),
        QStringLiteral(
            R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%1officedocument.spreadsheetml.worksheet+xml"/>)")
            .arg(ct),
        QStringLiteral("</Types>") });
}

// The three values go in by one arg() call, so a percent sign inside one of them is not taken for
// a placeholder. Nothing is escaped here: callers pass fixed text that needs none.
QString relationship(const QString& id, const QString& type, const QString& target)
{
    return QStringLiteral(R"(<Relationship Id="%1" Type="%2" Target="%3"/>)").arg(id, type, target);
}

// The entry point of the package: a reader finds the workbook and the two property parts from
// here. Targets are relative to the archive's root.
QString packageRelsXml()
{
    return lines({ declaration, QStringLiteral(R"(<Relationships xmlns="%1">)").arg(packageRelNs),
        relationship(
            QStringLiteral("rId1"), relNs + QStringLiteral("/officeDocument"), QStringLiteral("xl/workbook.xml")),
        relationship(QStringLiteral("rId2"), packageRelNs + QStringLiteral("/metadata/core-properties"),
            QStringLiteral("docProps/core.xml")),
        relationship(
            QStringLiteral("rId3"), relNs + QStringLiteral("/extended-properties"), QStringLiteral("docProps/app.xml")),
        QStringLiteral("</Relationships>") });
}

QString appXml()
{
    return lines({ declaration,
        QStringLiteral(
            R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"),
        QStringLiteral("<Application>NorvalyTillmoro</Application>"), QStringLiteral("</Properties>") });
}

QString coreXml()
{
    // Taken in UTC because the pattern ends in a literal Z; local time here would be read back
    // shifted by the zone's offset.
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    return lines({ declaration,
        QStringLiteral(
            R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"),
        QStringLiteral("<dc:creator>NorvalyTillmoro</dc:creator>"),
        QStringLiteral("<cp:lastModifiedBy>NorvalyTillmoro</cp:lastModifiedBy>"),
        QStringLiteral(R"(<dcterms:created xsi:type="dcterms:W3CDTF">%1</dcterms:created>)").arg(now),
        QStringLiteral(R"(<dcterms:modified xsi:type="dcterms:W3CDTF">%1</dcterms:modified>)").arg(now),
        QStringLiteral("</cp:coreProperties>") });
}

// The sheet's r:id must be the id that workbookRelsXml() gives the worksheet, rId1; otherwise a
// reader cannot find the sheet.
QString workbookXml(const XlsxSheet& sheet)
{
    // Cleaned first and escaped last: the length cut then counts real characters and cannot fall
    // inside an entity such as "&amp;".
    const QString name = XlsxWriter::escapeXml(XlsxWriter::sanitizeSheetName(sheet.sheetName));
    return lines({ declaration, QStringLiteral(R"(<workbook xmlns="%1" xmlns:r="%2">)").arg(mainNs, relNs),
        QStringLiteral(R"(<sheets><sheet name="%1" sheetId="1" r:id="rId1"/></sheets>)").arg(name),
        QStringLiteral("</workbook>") });
}

// Targets here are relative to the workbook's own folder, so "styles.xml" means xl/styles.xml in
// the archive.
QString workbookRelsXml()
{
    return lines({ declaration, QStringLiteral(R"(<Relationships xmlns="%1">)").arg(packageRelNs),
        relationship(
            QStringLiteral("rId1"), relNs + QStringLiteral("/worksheet"), QStringLiteral("worksheets/sheet1.xml")),
        relationship(QStringLiteral("rId2"), relNs + QStringLiteral("/styles"), QStringLiteral("styles.xml")),
        QStringLiteral("</Relationships>") });
}

// The order of the xf elements in cellXfs is the contract with writeWorksheet(): 0 is a record
// cell, 1 a header, 3 the title of the summary block, 4 its pairs and the note. Insert a new style
// at the end, or those numbers point at the wrong look. fontId, fillId and borderId are positions
// too, and each count attribute has to follow its list.
QString stylesXml()
{
    // This fragment closes the tag it is put into: "<left %1</left>" becomes a left element with
    // the style attribute and a colour child. One arg() call fills all four sides, since it
    // replaces every %1.
    const QString thin = QStringLiteral(R"(style="thin"><color rgb="FFD9E2EC"/>)");
    const QString greyBorder = QStringLiteral("<border><left %1</left><right %1</right><top %1</top><bottom %1</bottom>"
                                              "<diagonal/></border>")
                                   .arg(thin);
    // Spreadsheet programs keep the first two fills for "none" and "gray125", so the sheet's own
    // colours start at fillId 2.
    return lines({ declaration, QStringLiteral(R"(<styleSheet xmlns="%1">)").arg(mainNs),
        QStringLiteral(R"(<fonts count="3">)"),
        QStringLiteral(R"(<font><sz val="11"/><name val="Microsoft YaHei"/></font>)"),
        QStringLiteral(R"(<font><b/><sz val="11"/><color rgb="FFFFFFFF"/><name val="Microsoft YaHei"/></font>)"),
        QStringLiteral(R"(<font><b/><sz val="14"/><color rgb="FF1F2937"/><name val="Microsoft YaHei"/></font>)"),
        QStringLiteral("</fonts>"), QStringLiteral(R"(<fills count="4">)"),
        QStringLiteral(R"(<fill><patternFill patternType="none"/></fill>)"),
        QStringLiteral(R"(<fill><patternFill patternType="gray125"/></fill>)"),
        QStringLiteral(
            R"(<fill><patternFill patternType="solid"><fgColor rgb="FF2F80ED"/><bgColor indexed="64"/></patternFill></fill>)"),
        QStringLiteral(
            R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFF4E5"/><bgColor indexed="64"/></patternFill></fill>)"),
        QStringLiteral("</fills>"), QStringLiteral(R"(<borders count="2">)"),
        QStringLiteral("<border><left/><right/><top/><bottom/><diagonal/></border>"), greyBorder,
        QStringLiteral("</borders>"),
        QStringLiteral(
            R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"),
        QStringLiteral(R"(<cellXfs count="5">)"),
        QStringLiteral(
            R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1" applyAlignment="1"><alignment vertical="center" wrapText="1"/></xf>)"),
        QStringLiteral(
            R"(<xf numFmtId="0" fontId="1" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1"><alignment horizontal="center" vertical="center" wrapText="1"/></xf>)"),
        QStringLiteral(
            R"(<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>)"),
        QStringLiteral(
            R"(<xf numFmtId="0" fontId="2" fillId="3" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1"><alignment vertical="center"/></xf>)"),
        QStringLiteral(
            R"(<xf numFmtId="0" fontId="0" fillId="3" borderId="1" xfId="0" applyFill="1" applyBorder="1" applyAlignment="1"><alignment vertical="center" wrapText="1"/></xf>)"),
        QStringLiteral("</cellXfs>"),
        QStringLiteral(R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"),
        QStringLiteral("</styleSheet>") });
}

// The common spreadsheet program refuses a whole file when one cell holds more UTF-16 units.
constexpr qsizetype maxCellLength = 32767;

// The text cut to the cell limit, without splitting a surrogate pair.
QString cutToCellLimit(const QString& text)
{
    // The text must have at least this many units, as at() needs a valid index; cell() calls this
    // only for longer texts. When unit 32767 is the first half of a pair, the result has 32766
    // units.
    qsizetype length = maxCellLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

bool isWhiteSpaceEnd(const QString& text)
{
    // The empty check has to come first, because front() and back() need at least one character.
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

// True when the text holds a code unit below U+0020 (a control character, tab or line break), a
// surrogate, U+FFFE or U+FFFF: only such a text can need cleaning or, inside, xml:space.
bool hasSpecialUnits(const QString& text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Properly paired surrogates count as well, so a text with an emoji takes the slower path,
        // where stripInvalidXmlChars() finds out whether each half has its partner.
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE)
            return true;
    }
    return false;
}

// Checks no bounds: the caller must have reserved the space, in SheetOutput through room(). The
// returned end is where the next piece goes.
char* put(char* p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

std::string_view view(const QByteArray& bytes)
{
    // Borrows the bytes without copying. A view of a temporary array is good only until the end of
    // the full expression, which is enough for a direct append() or cell() argument.
    return { bytes.constData(), size_t(bytes.size()) };
}

// Writes the text as UTF-8 with the five XML specials as entities and a carriage return as a
// character reference, and returns the end. Room for six bytes per UTF-16 unit ("&quot;") is enough. The text holds
// only characters that XML allows, so every high surrogate is followed by its low one.
char* putEscapedUtf8(char* p, const QString& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = s + text.size();
    while (s < end) {
        const char16_t c = *s++;
        if (c < 0x80) {
            switch (c) {
            case u'&':
                p = put(p, "&amp;");
                break;
            case u'<':
                p = put(p, "&lt;");
                break;
            case u'>':
                p = put(p, "&gt;");
                break;
            case u'"':
                p = put(p, "&quot;");
                break;
            case u'\'':
                p = put(p, "&apos;");
                break;
            case u'\r':
                // A raw carriage return is read back as a line feed (XML end-of-line handling);
                // the character reference survives.
                p = put(p, "&#13;");
                break;
            default:
                *p++ = char(c);
            }
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && s < end) {
            // Joins the pair into one code point and steps past its second half. U+1F600 arrives
            // as D83D DE00 and leaves as F0 9F 98 80: four bytes for two units, well within six
            // per unit.
            const char32_t u = QChar::surrogateToUcs4(c, *s++);
            *p++ = char(0xF0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3F));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    return p;
}

// The decimal digits of a number, in a caller's small buffer.
struct Decimal {
    // The longest value, a negative 19-digit number, takes 20 characters, so to_chars() cannot run
    // out of the 24. The digits have no terminating zero; size alone marks their end.
    explicit Decimal(qint64 value)
        : size(size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits))
    {
    }
    // Points into this object, so the Decimal has to outlive the view. Callers therefore keep it
    // in a local or use it within one expression.
    std::string_view text() const { return { digits, size }; }
    char digits[24];
    size_t size;
};

// The worksheet part as UTF-8, gathered in one reused buffer that goes to the sink each time it
// fills: a large sheet is never whole in memory, and the CRC and the file write run over bytes
// that are still in cache.
class SheetOutput {
public:
    using Sink = std::function<bool(const char*, qsizetype)>;

    // The capacity, 1 MiB by default, is a starting size and not a limit: room() enlarges the
    // buffer for a single piece that is bigger.
    explicit SheetOutput(Sink sink, qsizetype capacity = qsizetype(1) << 20)
        : m_sink(std::move(sink))
        , m_buffer(size_t(capacity))
    {
    }

    void append(std::string_view text)
    {
        // room() has to run before m_used is read or set, since it may empty the buffer and start
        // again at 0. The new fill level is then worked out from the end pointer.
        char* p = room(qsizetype(text.size()));
        m_used = put(p, text) - m_buffer.data();
    }

    // One inline-string cell; columnTag is `<c r="` with the column letters, row the row number.
    // An empty text is a blank cell: absent in the default style, a bare styled cell otherwise, as
    // other writers leave them; a reader sees no value either way.
    void cell(std::string_view columnTag, std::string_view row, int style, const QString& rawText)
    {
        // Tests the text as given, before cleaning: a text made up only of characters that XML
        // forbids still becomes a cell, with an empty value.
        if (rawText.isEmpty()) {
            if (style != 0) {
                // The 32 covers everything besides the tag and the row: 5 characters before the
                // style, up to 11 for the number and 3 to close, 19 in all. Longer fixed text
                // needs a larger reserve, as put() does not check.
                char* p = room(qsizetype(columnTag.size() + row.size()) + 32);
                p = put(p, columnTag);
                p = put(p, row);
                p = put(p, "\" s=\"");
                // Eleven characters hold any 32-bit int with its sign, so the conversion cannot
                // fail for lack of room.
                p = std::to_chars(p, p + 11, style).ptr;
                p = put(p, "\"/>");
                m_used = p - m_buffer.data();
            }
            return;
        }
        // Nearly every text is clean and needs no xml:space for an inner tab or line break; only
        // the others are copied.
        QString cleaned;
        // Kept for later as well: when it is false the text has no tab or line break, and the
        // three searches for them below are skipped.
        const bool special = hasSpecialUnits(rawText);
        if (special)
            cleaned = XlsxWriter::stripInvalidXmlChars(rawText);
        // Measured after cleaning, so characters that are dropped anyway do not use up the limit.
        const bool tooLong = (special ? cleaned : rawText).size() > maxCellLength;
        if (tooLong) {
            cleaned = cutToCellLimit(special ? cleaned : rawText);
            ++m_cutCells;
        }
        // Refers to the caller's string when nothing was changed; cleaned holds the text only if
        // it was stripped or cut.
        const QString& text = special || tooLong ? cleaned : rawText;
        // XML readers may drop or fold white space without this mark. The ends are tested for
        // every text, because a plain space is not a special unit: " A1" needs the mark although
        // hasSpecialUnits() is false.
        const bool preserve = isWhiteSpaceEnd(text)
            || (special
                && (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                    || text.contains(QLatin1Char('\t'))));

        // The fixed pieces and the style number come to at most 73 bytes, below the 96 reserved.
        // With six bytes per unit a text at the cell limit asks for 196,602 bytes, which the
        // default buffer holds. Everything up to the closing tag is written without further
        // checks.
        char* p = room(qsizetype(columnTag.size() + row.size()) + 96 + text.size() * 6);
        p = put(p, columnTag);
        p = put(p, row);
        p = put(p, "\" s=\"");
        p = std::to_chars(p, p + 11, style).ptr;
        p = put(p, "\" t=\"inlineStr\"><is>");
        p = put(p, preserve ? "<t xml:space=\"preserve\">" : "<t>");
        p = putEscapedUtf8(p, text);
        p = put(p, "</t></is></c>");
        m_used = p - m_buffer.data();
    }

    // Cells cut to the cell limit so far.
    int cutCells() const { return m_cutCells; }

    // Hands over what is left; false when the sink refused any piece.
    bool finish()
    {
        // Must be called after the last append() or cell(): until then the tail of the sheet is
        // still in the buffer and the sink has not seen it.
        flush();
        return m_ok;
    }

private:
    // Where n more bytes go, after handing the buffer over when they would not fit.
    char* room(qsizetype n)
    {
        // Enlarging comes after the flush, when the buffer holds nothing that matters. Both steps
        // can invalidate an earlier pointer, so each caller finishes one piece before it asks for
        // room again.
        if (m_used + n > qsizetype(m_buffer.size())) {
            flush();
            if (n > qsizetype(m_buffer.size()))
                m_buffer.resize(size_t(n));
        }
        return m_buffer.data() + m_used;
    }

    void flush()
    {
        // After one refusal the sink is not called again and later bytes are dropped. The level
        // still returns to 0, so writers can run on to the end without checking, and finish()
        // reports the failure.
        if (m_used > 0 && m_ok)
            m_ok = m_sink(m_buffer.data(), m_used);
        m_used = 0;
    }

    Sink m_sink;
    std::vector<char> m_buffer;
    qsizetype m_used = 0;
    int m_cutCells = 0;
    bool m_ok = true;
};

// The format fixes the order of the elements: views, columns, rows, then the filter. Headers take
// row 1, records start at row 2, and the summary and note follow below.
void writeWorksheet(const XlsxSheet& sheet, SheetOutput& out)
{
    const int columns = int(sheet.headers.size());
    const int rowCount = int(sheet.rows.size());
    // `<c r="` with the letters of each column, made once for all rows.
    QList<QByteArray> columnTags;
    columnTags.reserve(columns);
    // Column 28 gives `<c r="AB`, and cell() adds the row number to complete the reference. The
    // letters are A to Z, so Latin-1 loses nothing.
    for (int j = 1; j <= columns; ++j)
        columnTags.append("<c r=\"" + XlsxWriter::xlsxColumnName(j).toLatin1());

    out.append(view(declaration.toUtf8()));
    out.append(view(QStringLiteral(R"(<worksheet xmlns="%1" xmlns:r="%2">)").arg(mainNs, relNs).toUtf8()));
    // Keeps row 1 in view while the records scroll: the split is after one row and the lower pane
    // starts at A2.
    out.append(
        R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)");
    out.append("<cols>");
    for (int i = 1; i <= columns; ++i) {
        // A missing width reads as 0, and anything below 1 falls back to 14, so columnWidths may
        // be shorter than the headers.
        const int width = sheet.columnWidths.value(i - 1, 0);
        out.append(view(QStringLiteral(R"(<col min="%1" max="%1" width="%2" customWidth="1"/>)")
                            .arg(i)
                            .arg(width < 1 ? 14 : width)
                            .toLatin1()));
    }
    out.append("</cols><sheetData>");

    out.append(R"(<row r="1" ht="22" customHeight="1">)");
    for (int j = 0; j < columns; ++j)
        out.cell(view(columnTags.at(j)), "1", 1, sheet.headers.at(j));
    out.append("</row>");

    for (int k = 0; k < rowCount; ++k) {
        const QStringList& cells = sheet.rows.at(k);
        // Record 0 goes to row 2, below the header. Row numbers count from 1 and must rise through
        // the sheet.
        const Decimal row(k + 2);
        out.append("<row r=\"");
        out.append(row.text());
        out.append("\">");
        // Cells beyond the last header are left out: a record of five cells under three headers
        // writes three. This also keeps the index into columnTags in range.
        const int given = std::min(columns, int(cells.size()));
        // Cells past the row's end are blank, and blank cells are not written.
        for (int j = 0; j < given; ++j)
            out.cell(view(columnTags.at(j)), row.text(), 0, cells.at(j));
        out.append("</row>");
    }

    // Rows under the records: one or two cells in columns A and B.
    const auto blockRow = [&out](int r, const QString& first, const QString* second, int style) {
        // A null second means no cell in column B, whereas an empty string still gives a styled
        // blank one there. Each row's cells share this one number text, which lives until the row
        // is closed.
        const Decimal row(r);
        out.append("<row r=\"");
        out.append(row.text());
        out.append("\">");
        out.cell("<c r=\"A", row.text(), style, first);
        if (second)
            out.cell("<c r=\"B", row.text(), style, *second);
        out.append("</row>");
    };
    int next = rowCount + 2; // the first free row; it stays blank before each block
    // With three records in rows 2 to 4, next is 5. The title goes to row 6 and two pairs to rows
    // 7 and 8; next becomes 5 + 2 + 2 = 9, and a note lands in row 10. Without a summary the note
    // would be in row 6.
    if (!sheet.summary.isEmpty()) {
        blockRow(next + 1, QStringLiteral("汇总"), nullptr, 3);
        int r = next + 1;
        for (const auto& pair : sheet.summary)
            blockRow(++r, pair.first, &pair.second, 4);
        next += 2 + int(sheet.summary.size());
    }
    // A note of nothing but white space counts as none and adds no row.
    const QString note = sheet.note.trimmed();
    if (!note.isEmpty())
        blockRow(next + 1, note, nullptr, 4);
    out.append("</sheetData>");
    // The range ends at the last record, so the summary and note stay outside the filter. Four
    // columns and three records give A1:D4; without records it covers the header alone.
    if (columns > 0) {
        out.append("<autoFilter ref=\"A1:");
        out.append(view(XlsxWriter::xlsxColumnName(columns).toLatin1()));
        out.append(Decimal(std::max(rowCount + 1, 1)).text());
        out.append("\"/>");
    }
    out.append("</worksheet>");
    // One warning for the whole sheet, with the number of cells, and not one for each cell.
    if (out.cutCells() > 0)
        qCWarning(lcOrders) << "xlsx export cut long cells cells=" << out.cutCells() << "limit=" << maxCellLength;
}

// The byte-wise CRC table of ZIP (reflected 0xEDB88320) in row 0, and seven derived rows that let
// the loop take eight bytes per step. Built on first use; every caller is on the GUI thread.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

const CrcTables& crcTables()
{
    static const CrcTables tables = [] {
        CrcTables t {};
        for (quint32 n = 0; n < 256; ++n) {
            // Row 0 holds what each byte value does to the CRC once its eight bits have been
            // shifted out.
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        // A separate loop because any entry of row 0 may be looked up here, so that row must be
        // complete. Entry n of a row is the effect of byte n followed by as many zero bytes as the
        // row's number.
        for (quint32 n = 0; n < 256; ++n) {
            for (int row = 1; row < 8; ++row)
                t[row][n] = (t[row - 1][n] >> 8) ^ t[0][t[row - 1][n] & 0xff];
        }
        return t;
    }();
    return tables;
}

// Carries a running CRC over more bytes: start from 0xFFFFFFFF, complement after the last piece.
quint32 crcUpdate(quint32 crc, const char* data, qsizetype size)
{
    // The result does not depend on how the data is split into pieces, so the worksheet's CRC can
    // be carried from one buffer to the next.
    const CrcTables& t = crcTables();
    const auto* p = reinterpret_cast<const quint8*>(data);
    qsizetype left = size;
    while (left >= 8) {
        // The running CRC is mixed into the first four bytes only; the next four are taken as they
        // are. Words are put together byte by byte, so neither alignment nor the machine's byte
        // order matters.
        const quint32 low = crc ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        const quint32 high = quint32(p[4]) | quint32(p[5]) << 8 | quint32(p[6]) << 16 | quint32(p[7]) << 24;
        // The first byte has seven more after it in the step and so uses row 7; the last has none
        // and uses row 0.
        crc = t[7][low & 0xff] ^ t[6][(low >> 8) & 0xff] ^ t[5][(low >> 16) & 0xff] ^ t[4][low >> 24]
            ^ t[3][high & 0xff] ^ t[2][(high >> 8) & 0xff] ^ t[1][(high >> 16) & 0xff] ^ t[0][high >> 24];
        p += 8;
        left -= 8;
    }
    // Handles the up to seven bytes left over: 20 bytes take two steps of eight and four single
    // ones.
    while (left-- > 0)
        crc = t[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
    return crc;
}

// Writes the low byte first and drops anything above 16 bits: 0x0800 becomes 00 08.
void appendLe16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void appendLe32(QByteArray& out, quint32 value)
{
    appendLe16(out, value & 0xffff);
    appendLe16(out, value >> 16);
}

// The date and time every entry of one archive carries.
struct DosStamp {
    // Both are wider than needed; appendLe16() writes their low 16 bits.
    quint32 time = 0;
    quint32 date = 0;
};

DosStamp dosStampNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    // Seconds are stored in steps of two: 13:45:30 is 13 * 2048 + 45 * 32 + 15 = 28079. Years
    // count from 1980, and an earlier clock is raised to that year so the field cannot go
    // negative. ZIP stamps carry no zone, hence the local time.
    return { quint32(time.hour() * 2048 + time.minute() * 32 + time.second() / 2),
        quint32((std::max(date.year(), 1980) - 1980) * 512 + date.month() * 32 + date.day()) };
}

// An entry as the archive records it; the data itself lives with the caller.
struct PlacedEntry {
    QByteArray name; // UTF-8
    quint32 crc32 = 0;
    quint32 size = 0;
    quint32 localHeaderOffset = 0;
};

// Offset of the CRC within a local file header; the two sizes follow it.
constexpr qint64 localHeaderCrcOffset = 14;

// The entry's data must follow directly after these bytes. Signature, three 16-bit fields, time
// and date make 14 bytes ahead of the CRC, which is what localHeaderCrcOffset relies on; a field
// added before the CRC moves it.
QByteArray localHeader(const PlacedEntry& entry, DosStamp stamp)
{
    QByteArray header;
    header.reserve(30 + entry.name.size());
    header.append("PK\x03\x04", 4);
    appendLe16(header, 20);
    appendLe16(header, 0x0800);
    appendLe16(header, 0);
    appendLe16(header, stamp.time);
    appendLe16(header, stamp.date);
    appendLe32(header, entry.crc32);
    // The packed and the real size are the same number, because the data is stored uncompressed.
    appendLe32(header, entry.size);
    appendLe32(header, entry.size);
    appendLe16(header, quint32(entry.name.size()));
    appendLe16(header, 0);
    header.append(entry.name);
    return header;
}

// The central directory and its end record, for entries placed from offset 0 up to directoryOffset.
QByteArray centralDirectory(const QList<PlacedEntry>& entries, DosStamp stamp, quint32 directoryOffset)
{
    // Needs the final CRC and size of each entry, so it can be built only after the last part's
    // data is out. Version, flags, method and stamp repeat those of localHeader() and should
    // change together with them.
    QByteArray directory;
    for (const PlacedEntry& entry : entries) {
        directory.append("PK\x01\x02", 4);
        appendLe16(directory, 20);
        appendLe16(directory, 20);
        appendLe16(directory, 0x0800);
        appendLe16(directory, 0);
        appendLe16(directory, stamp.time);
        appendLe16(directory, stamp.date);
        appendLe32(directory, entry.crc32);
        appendLe32(directory, entry.size);
        appendLe32(directory, entry.size);
        appendLe16(directory, quint32(entry.name.size()));
        appendLe16(directory, 0);
        appendLe16(directory, 0);
        appendLe16(directory, 0);
        appendLe16(directory, 0);
        appendLe32(directory, 0);
        appendLe32(directory, entry.localHeaderOffset);
        directory.append(entry.name);
    }
    // Taken before the end record is appended, as that record must not count itself.
    const quint32 directorySize = quint32(directory.size());

    directory.append("PK\x05\x06", 4);
    appendLe16(directory, 0);
    appendLe16(directory, 0);
    // Written twice because the format asks for the count on this disk and the count in total,
    // which are equal in a one-piece archive.
    appendLe16(directory, quint32(entries.size()));
    appendLe16(directory, quint32(entries.size()));
    appendLe32(directory, directorySize);
    appendLe32(directory, directoryOffset);
    appendLe16(directory, 0);
    return directory;
}

} // namespace

QString XlsxWriter::xlsxColumnName(int column)
{
    QString name;
    while (column > 0) {
        // Columns count from 1 and there is no digit for zero, so one is taken off before each
        // division. 28 becomes 27, which gives B and leaves 1; that becomes 0 and gives A: "AB".
        // 26 gives "Z". Zero or a negative number gives an empty name.
        --column;
        name.prepend(QChar(u'A' + column % 26));
        column /= 26;
    }
    return name;
}

// Copies nothing until the first character has to go; a clean text comes back as the same shared
// string, which keeps the usual case cheap.
QString XlsxWriter::stripInvalidXmlChars(const QString& text)
{
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    QString out;
    bool dropped = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        bool keep = false;
        int take = 1;
        if (c == 0x9 || c == 0xA || c == 0xD)
            keep = true;
        else if (QChar::isHighSurrogate(c)) {
            // A high surrogate stays only together with the low one right after it, and both are
            // taken at once. A half on its own is dropped.
            if (i + 1 < size && QChar::isLowSurrogate(data[i + 1].unicode())) {
                keep = true;
                take = 2;
            }
        } else if (c >= 0x20 && c <= 0xFFFD && !QChar::isLowSurrogate(c))
            keep = true;
        if (!keep) {
            if (!dropped) {
                out.reserve(size);
                // At the first drop, everything before it is copied in one go; from then on kept
                // characters are added one by one. For "ab", U+0001, "c" this copies "ab" at index
                // 2 and adds "c" next.
                out.append(data, i);
                dropped = true;
            }
            continue;
        }
        if (dropped)
            out.append(data + i, take);
        // Steps over the second half of a kept pair, which would otherwise be seen alone and
        // dropped.
        i += take - 1;
    }
    return dropped ? out : text;
}

// Goes through the source once and writes to a second string, so the ampersand of an inserted
// entity is not escaped again: "a<b" becomes "a&lt;b".
QString XlsxWriter::escapeXml(const QString& rawText)
{
    const QString text = stripInvalidXmlChars(rawText);
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString XlsxWriter::sanitizeSheetName(const QString& name)
{
    QString cleaned = stripInvalidXmlChars(name).trimmed();
    // A tab name holds no line breaks or tabs: spreadsheet programs refuse such a name, and a raw
    // one in the attribute reads back as a blank anyway.
    for (const QChar ch : { u'\t', u'\n', u'\r' })
        cleaned.replace(ch, QLatin1Char(' '));
    for (const QChar ch : { u'\\', u'/', u'?', u'*', u'[', u']', u':' })
        cleaned.replace(ch, QLatin1Char(' '));
    // Trimmed a second time because replaced characters can leave blanks at the ends: "/Orders/"
    // turns into " Orders " and then "Orders". A name like "::" ends up empty and gets the default
    // below.
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("Sheet1");
    // Cut last, so that blanks trimmed away above do not count towards the 31 units.
    return cleaned.left(31);
}

// Runs one cell through the same code as the worksheet, so both give the same text. The column
// counts from 1, and an empty text in style 0 writes nothing to the stream.
void XlsxWriter::writeXlsxCell(QTextStream& out, int row, int column, const QString& text, int style)
{
    QByteArray cell;
    SheetOutput output(
        [&cell](const char* data, qsizetype size) {
            cell.append(data, size);
            return true;
        },
        256);
    output.cell(view("<c r=\"" + xlsxColumnName(column).toLatin1()), Decimal(row).text(), style, text);
    // Moves the bytes from the buffer into the array, which may still be empty before this. The
    // result needs no check, since this sink accepts everything.
    output.finish();
    out << QString::fromUtf8(cell);
}

// Gives the same worksheet as write() but whole in memory, so its cost grows with the sheet.
QString XlsxWriter::worksheetXml(const XlsxSheet& sheet)
{
    QByteArray xml;
    SheetOutput output([&xml](const char* data, qsizetype size) {
        xml.append(data, size);
        return true;
    });
    writeWorksheet(sheet, output);
    output.finish();
    return QString::fromUtf8(xml);
}

quint32 XlsxWriter::crc32(const QByteArray& data)
{
    // The start value and the final complement belong to the standard ZIP checksum: the ASCII text
    // "123456789" gives 0xCBF43926, through one step of eight bytes and one single byte.
    return ~crcUpdate(0xFFFFFFFFu, data.constData(), data.size());
}

// Also fills in crc32 and localHeaderOffset of the caller's entries, which is why the list is not
// const. Entries keep their order, in the data and in the directory.
QByteArray XlsxWriter::buildStoredZip(QList<ZipEntry>& entries)
{
    const DosStamp stamp = dosStampNow();
    QList<PlacedEntry> placed;
    QByteArray out;
    for (ZipEntry& entry : entries) {
        entry.crc32 = crc32(entry.data);
        // Read before the header is appended, since the directory must point at the header and not
        // at the data behind it.
        entry.localHeaderOffset = quint32(out.size());
        placed.append({ entry.name.toUtf8(), entry.crc32, quint32(entry.data.size()), entry.localHeaderOffset });
        out.append(localHeader(placed.last(), stamp));
        out.append(entry.data);
    }
    out.append(centralDirectory(placed, stamp, quint32(out.size())));
    return out;
}

// Returns false with a message in error, which may be null; on success error is left untouched.
// The bytes go to a temporary file that replaces the target only at commit(), so a failed export
// leaves an existing file as it was.
bool XlsxWriter::write(const QString& path, const XlsxSheet& sheet, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (path.trimmed().isEmpty())
        return fail(QStringLiteral("导出路径不能为空"));
    if (sheet.headers.isEmpty())
        return fail(QStringLiteral("Excel 表头不能为空"));
    const QString directory = QFileInfo(path).absolutePath();
    // mkpath() creates the missing parent folders too, so the path may name several new levels.
    if (!QDir(directory).exists() && !QDir().mkpath(directory))
        return fail(QStringLiteral("无法创建导出目录"));

    // These are complete in memory, so their CRC and size are known before their headers are
    // written and need no later correction.
    const QList<QPair<QString, QByteArray>> smallParts {
        { QStringLiteral("[Content_Types].xml"), contentTypesXml().toUtf8() },
        { QStringLiteral("_rels/.rels"), packageRelsXml().toUtf8() },
        { QStringLiteral("docProps/app.xml"), appXml().toUtf8() },
        { QStringLiteral("docProps/core.xml"), coreXml().toUtf8() },
        { QStringLiteral("xl/workbook.xml"), workbookXml(sheet).toUtf8() },
        { QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelsXml().toUtf8() },
        { QStringLiteral("xl/styles.xml"), stylesXml().toUtf8() },
    };

    // Unbuffered: the worksheet comes in large pieces of its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("无法创建导出文件"));
    // Taken once, so that the local headers and the directory show the same time even when a long
    // export runs for a while.
    const DosStamp stamp = dosStampNow();
    QList<PlacedEntry> placed;
    quint32 offset = 0;
    bool written = true;
    // After a failed write nothing more is written, but offset goes on counting. That does no
    // harm, because such a file is never committed. While writes succeed, offset equals the
    // position in the file.
    const auto send = [&](const char* data, qsizetype size) {
        written = written && file.write(data, size) == size;
        offset += quint32(size);
        return written;
    };
    for (const auto& [name, data] : smallParts) {
        // The offset is recorded before send() moves it on, so it marks the start of this part's
        // header.
        placed.append({ name.toUtf8(), crc32(data), quint32(data.size()), offset });
        const QByteArray header = localHeader(placed.last(), stamp);
        send(header.constData(), header.size());
        send(data.constData(), data.size());
    }

    // The worksheet is the one large part: it goes out piece by piece as it is built, its CRC
    // taken over each piece on the way, and its header, written first with a zero CRC and size,
    // is completed afterwards.
    PlacedEntry worksheet { QByteArrayLiteral("xl/worksheets/sheet1.xml"), 0, 0, offset };
    const QByteArray header = localHeader(worksheet, stamp);
    send(header.constData(), header.size());
    // Marks the first byte after the header; the part's size is later the distance from here.
    const quint32 dataStart = offset;
    quint32 crc = 0xFFFFFFFFu;
    SheetOutput output([&](const char* data, qsizetype size) {
        // Only the sheet's bytes pass through this sink, so the header stays out of the CRC, as
        // the format requires.
        crc = crcUpdate(crc, data, size);
        return send(data, size);
    });
    writeWorksheet(sheet, output);
    // finish() stands on the left so that it runs even after a failure elsewhere. It must come
    // before the CRC and size are read, because it sends the last piece of the sheet.
    written = output.finish() && written;
    worksheet.crc32 = ~crc;
    worksheet.size = offset - dataStart;
    placed.append(worksheet);
    // The three fields lie side by side in the header, so one 12-byte write at offset 14 replaces
    // the zeros. The second seek returns to the end; without it the directory would overwrite the
    // start of the sheet.
    if (written) {
        QByteArray fields;
        appendLe32(fields, worksheet.crc32);
        appendLe32(fields, worksheet.size);
        appendLe32(fields, worksheet.size);
        written = file.seek(worksheet.localHeaderOffset + localHeaderCrcOffset) && file.write(fields) == fields.size()
            && file.seek(offset);
    }
    // Comes after the worksheet's entry has its final values, and the offset passed is where the
    // directory itself begins.
    const QByteArray directoryBytes = centralDirectory(placed, stamp, offset);
    send(directoryBytes.constData(), directoryBytes.size());
    if (!written) {
        file.cancelWriting();
        return fail(QStringLiteral("写入导出文件失败"));
    }
    // Even with every write done, putting the file in place can fail, so success is reported only
    // after this.
    if (!file.commit())
        return fail(QStringLiteral("保存导出文件失败"));
    return true;
}

#include "XlsxWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cstring>

namespace {

const QString declaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString mainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString relNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString packageRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

QString lines(const QStringList& parts)
{
    return parts.join(QLatin1Char('\n'));
}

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

QString relationship(const QString& id, const QString& type, const QString& target)
{
    return QStringLiteral(R"(<Relationship Id="%1" Type="%2" Target="%3"/>)").arg(id, type, target);
}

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

QString workbookXml(const XlsxSheet& sheet)
{
    const QString name = XlsxWriter::escapeXml(XlsxWriter::sanitizeSheetName(sheet.sheetName));
    return lines({ declaration, QStringLiteral(R"(<workbook xmlns="%1" xmlns:r="%2">)").arg(mainNs, relNs),
        QStringLiteral(R"(<sheets><sheet name="%1" sheetId="1" r:id="rId1"/></sheets>)").arg(name),
        QStringLiteral("</workbook>") });
}

QString workbookRelsXml()
{
    return lines({ declaration, QStringLiteral(R"(<Relationships xmlns="%1">)").arg(packageRelNs),
        relationship(
            QStringLiteral("rId1"), relNs + QStringLiteral("/worksheet"), QStringLiteral("worksheets/sheet1.xml")),
        relationship(QStringLiteral("rId2"), relNs + QStringLiteral("/styles"), QStringLiteral("styles.xml")),
        QStringLiteral("</Relationships>") });
}

QString stylesXml()
{
    const QString thin = QStringLiteral(R"(style="thin"><color rgb="FFD9E2EC"/>)");
    const QString greyBorder = QStringLiteral("<border><left %1</left><right %1</right><top %1</top><bottom %1</bottom>"
                                              "<diagonal/></border>")
                                   .arg(thin);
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

bool isWhiteSpaceEnd(const QString& text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

// Appends the text as UTF-8 with the five XML specials as entities, writing straight into the
// part's buffer (one cell after another, so no per-cell allocation). The text holds only
// characters that XML allows, so every high surrogate is followed by its low one.
void appendEscapedUtf8(QByteArray& out, const QString& text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * 6); // the longest form of one UTF-16 unit is "&quot;"
    char* p = out.data() + start;
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = s + text.size();
    const auto put = [&p](const char* entity, int length) {
        std::memcpy(p, entity, size_t(length));
        p += length;
    };
    while (s < end) {
        const char16_t c = *s++;
        if (c < 0x80) {
            switch (c) {
            case u'&':
                put("&amp;", 5);
                break;
            case u'<':
                put("&lt;", 4);
                break;
            case u'>':
                put("&gt;", 4);
                break;
            case u'"':
                put("&quot;", 6);
                break;
            case u'\'':
                put("&apos;", 6);
                break;
            default:
                *p++ = char(c);
            }
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && s < end) {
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
    out.resize(p - out.constData());
}

// One inline-string cell, straight into the UTF-8 part.
void appendCell(
    QByteArray& out, const QByteArray& columnName, const QByteArray& rowText, const QString& rawText, int style)
{
    const QString text = XlsxWriter::stripInvalidXmlChars(rawText);
    out.append("<c r=\"");
    out.append(columnName);
    out.append(rowText);
    out.append("\" s=\"");
    if (style >= 0 && style <= 9)
        out.append(char('0' + style));
    else
        out.append(QByteArray::number(style));
    out.append("\" t=\"inlineStr\"><is>");
    const bool preserve = isWhiteSpaceEnd(text) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || text.contains(QLatin1Char('\t'));
    out.append(preserve ? "<t xml:space=\"preserve\">" : "<t>");
    appendEscapedUtf8(out, text);
    out.append("</t></is></c>");
}

QByteArray worksheetUtf8(const XlsxSheet& sheet)
{
    const int columns = int(sheet.headers.size());
    const int rowCount = int(sheet.rows.size());
    QList<QByteArray> columnNames;
    columnNames.reserve(columns);
    for (int j = 1; j <= columns; ++j)
        columnNames.append(XlsxWriter::xlsxColumnName(j).toLatin1());

    QByteArray out;
    out.reserve(1024 + qsizetype(rowCount + 1) * columns * 72);
    out.append(declaration.toUtf8());
    out.append(QStringLiteral(R"(<worksheet xmlns="%1" xmlns:r="%2">)").arg(mainNs, relNs).toUtf8());
    out.append(
        R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)");
    out.append("<cols>");
    for (int i = 1; i <= columns; ++i) {
        const int width = sheet.columnWidths.value(i - 1, 0);
        out.append(QStringLiteral(R"(<col min="%1" max="%1" width="%2" customWidth="1"/>)")
                       .arg(i)
                       .arg(width < 1 ? 14 : width)
                       .toLatin1());
    }
    out.append("</cols><sheetData>");

    out.append(R"(<row r="1" ht="22" customHeight="1">)");
    const QByteArray one("1");
    for (int j = 1; j <= columns; ++j)
        appendCell(out, columnNames.at(j - 1), one, sheet.headers.at(j - 1), 1);
    out.append("</row>");

    QByteArray rowText;
    for (int k = 1; k <= rowCount; ++k) {
        const QStringList& cells = sheet.rows.at(k - 1);
        rowText.setNum(k + 1);
        out.append("<row r=\"").append(rowText).append("\">");
        for (int j = 1; j <= columns; ++j)
            appendCell(out, columnNames.at(j - 1), rowText, j <= cells.size() ? cells.at(j - 1) : QString(), 0);
        out.append("</row>");
    }

    int next = rowCount + 2; // the first free row; it stays blank before each block
    const auto openRow = [&out](int r) {
        const QByteArray number = QByteArray::number(r);
        out.append("<row r=\"").append(number).append("\">");
        return number;
    };
    if (!sheet.summary.isEmpty()) {
        appendCell(out, "A", openRow(next + 1), QStringLiteral("汇总"), 3);
        out.append("</row>");
        int r = next + 1;
        for (const auto& pair : sheet.summary) {
            const QByteArray number = openRow(++r);
            appendCell(out, "A", number, pair.first, 4);
            appendCell(out, "B", number, pair.second, 4);
            out.append("</row>");
        }
        next += 2 + int(sheet.summary.size());
    }
    const QString note = sheet.note.trimmed();
    if (!note.isEmpty()) {
        appendCell(out, "A", openRow(next + 1), note, 4);
        out.append("</row>");
    }
    out.append("</sheetData>");
    if (columns > 0) {
        out.append("<autoFilter ref=\"A1:").append(columnNames.last());
        out.append(QByteArray::number(std::max(rowCount + 1, 1))).append("\"/>");
    }
    out.append("</worksheet>");
    return out;
}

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

// The byte-wise CRC table of ZIP (reflected 0xEDB88320) in row 0, and seven derived rows that let
// the loop take eight bytes per step. Built on first use; every caller is on the GUI thread.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

const CrcTables& crcTables()
{
    static const CrcTables tables = [] {
        CrcTables t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (quint32 n = 0; n < 256; ++n) {
            for (int row = 1; row < 8; ++row)
                t[row][n] = (t[row - 1][n] >> 8) ^ t[0][t[row - 1][n] & 0xff];
        }
        return t;
    }();
    return tables;
}

} // namespace

QString XlsxWriter::xlsxColumnName(int column)
{
    QString name;
    while (column > 0) {
        --column;
        name.prepend(QChar(u'A' + column % 26));
        column /= 26;
    }
    return name;
}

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
            if (i + 1 < size && QChar::isLowSurrogate(data[i + 1].unicode())) {
                keep = true;
                take = 2;
            }
        } else if (c >= 0x20 && c <= 0xFFFD && !QChar::isLowSurrogate(c))
            keep = true;
        if (!keep) {
            if (!dropped) {
                out.reserve(size);
                out.append(data, i);
                dropped = true;
            }
            continue;
        }
        if (dropped)
            out.append(data + i, take);
        i += take - 1;
    }
    return dropped ? out : text;
}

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
    for (const QChar ch : { u'\\', u'/', u'?', u'*', u'[', u']', u':' })
        cleaned.replace(ch, QLatin1Char(' '));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("Sheet1");
    return cleaned.left(31);
}

void XlsxWriter::writeXlsxCell(QTextStream& out, int row, int column, const QString& text, int style)
{
    QByteArray cell;
    appendCell(cell, xlsxColumnName(column).toLatin1(), QByteArray::number(row), text, style);
    out << QString::fromUtf8(cell);
}

QString XlsxWriter::worksheetXml(const XlsxSheet& sheet)
{
    return QString::fromUtf8(worksheetUtf8(sheet));
}

quint32 XlsxWriter::crc32(const QByteArray& data)
{
    const CrcTables& t = crcTables();
    const auto* p = reinterpret_cast<const quint8*>(data.constData());
    qsizetype left = data.size();
    quint32 crc = 0xFFFFFFFFu;
    while (left >= 8) {
        const quint32 low = crc ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        const quint32 high = quint32(p[4]) | quint32(p[5]) << 8 | quint32(p[6]) << 16 | quint32(p[7]) << 24;
        crc = t[7][low & 0xff] ^ t[6][(low >> 8) & 0xff] ^ t[5][(low >> 16) & 0xff] ^ t[4][low >> 24]
            ^ t[3][high & 0xff] ^ t[2][(high >> 8) & 0xff] ^ t[1][(high >> 16) & 0xff] ^ t[0][high >> 24];
        p += 8;
        left -= 8;
    }
    while (left-- > 0)
        crc = t[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
    return ~crc;
}

namespace {

// Emits a stored ZIP of the entries piece by piece to the sink (a callable taking a QByteArray and
// returning false to stop), so the archive can go to a file without first being assembled in
// memory. Fills each entry's crc32 and localHeaderOffset; false when the sink stopped.
template <typename Sink> bool emitStoredZip(QList<XlsxWriter::ZipEntry>& entries, Sink&& sink)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const quint32 dosTime = quint32(time.hour() * 2048 + time.minute() * 32 + time.second() / 2);
    const quint32 dosDate = quint32((std::max(date.year(), 1980) - 1980) * 512 + date.month() * 32 + date.day());

    quint32 offset = 0;
    for (XlsxWriter::ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        entry.crc32 = XlsxWriter::crc32(entry.data);
        entry.localHeaderOffset = offset;
        QByteArray header;
        header.reserve(30 + name.size());
        header.append("PK\x03\x04", 4);
        appendLe16(header, 20);
        appendLe16(header, 0x0800);
        appendLe16(header, 0);
        appendLe16(header, dosTime);
        appendLe16(header, dosDate);
        appendLe32(header, entry.crc32);
        appendLe32(header, quint32(entry.data.size()));
        appendLe32(header, quint32(entry.data.size()));
        appendLe16(header, quint32(name.size()));
        appendLe16(header, 0);
        header.append(name);
        if (!sink(header) || !sink(entry.data))
            return false;
        offset += quint32(header.size() + entry.data.size());
    }

    const quint32 directoryOffset = offset;
    QByteArray directory;
    for (const XlsxWriter::ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        directory.append("PK\x01\x02", 4);
        appendLe16(directory, 20);
        appendLe16(directory, 20);
        appendLe16(directory, 0x0800);
        appendLe16(directory, 0);
        appendLe16(directory, dosTime);
        appendLe16(directory, dosDate);
        appendLe32(directory, entry.crc32);
        appendLe32(directory, quint32(entry.data.size()));
        appendLe32(directory, quint32(entry.data.size()));
        appendLe16(directory, quint32(name.size()));
        appendLe16(directory, 0);
        appendLe16(directory, 0);
        appendLe16(directory, 0);
        appendLe16(directory, 0);
        appendLe32(directory, 0);
        appendLe32(directory, entry.localHeaderOffset);
        directory.append(name);
    }
    const quint32 directorySize = quint32(directory.size());

    directory.append("PK\x05\x06", 4);
    appendLe16(directory, 0);
    appendLe16(directory, 0);
    appendLe16(directory, quint32(entries.size()));
    appendLe16(directory, quint32(entries.size()));
    appendLe32(directory, directorySize);
    appendLe32(directory, directoryOffset);
    appendLe16(directory, 0);
    return sink(directory);
}

} // namespace

QByteArray XlsxWriter::buildStoredZip(QList<ZipEntry>& entries)
{
    qsizetype total = 22;
    for (const ZipEntry& entry : entries)
        total += 30 + 46 + 2 * entry.name.toUtf8().size() + entry.data.size();
    QByteArray out;
    out.reserve(total);
    emitStoredZip(entries, [&out](const QByteArray& piece) {
        out.append(piece);
        return true;
    });
    return out;
}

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
    if (!QDir(directory).exists() && !QDir().mkpath(directory))
        return fail(QStringLiteral("无法创建导出目录"));

    QList<ZipEntry> entries {
        { QStringLiteral("[Content_Types].xml"), contentTypesXml().toUtf8() },
        { QStringLiteral("_rels/.rels"), packageRelsXml().toUtf8() },
        { QStringLiteral("docProps/app.xml"), appXml().toUtf8() },
        { QStringLiteral("docProps/core.xml"), coreXml().toUtf8() },
        { QStringLiteral("xl/workbook.xml"), workbookXml(sheet).toUtf8() },
        { QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelsXml().toUtf8() },
        { QStringLiteral("xl/styles.xml"), stylesXml().toUtf8() },
        { QStringLiteral("xl/worksheets/sheet1.xml"), worksheetUtf8(sheet) },
    };

    // Unbuffered, and each part written from where it lies: the archive is never assembled in
    // memory, which for a large sheet would be a second copy of its worksheet.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("无法创建导出文件"));
    const bool written
        = emitStoredZip(entries, [&file](const QByteArray& piece) { return file.write(piece) == piece.size(); });
    entries.clear();
    if (!written) {
        file.cancelWriting();
        return fail(QStringLiteral("写入导出文件失败"));
    }
    if (!file.commit())
        return fail(QStringLiteral("保存导出文件失败"));
    return true;
}

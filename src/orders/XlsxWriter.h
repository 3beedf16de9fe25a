#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>

// One worksheet as the exports fill it; the writer only reads it.
struct XlsxSheet {
    QString sheetName; // "Sheet1" when empty
    QString title; // carried for the caller, not written
    QStringList headers; // fixes the column count; must not be empty
    QList<QStringList> rows; // cells beyond the headers are dropped, missing ones written empty
    QList<QPair<QString, QString>> summary; // written under the records after "汇总"
    QString note; // one closing line unless blank
    QList<int> columnWidths; // a missing entry or one below 1 gives 14

    // A sheet's fixed columns: a heading and a width each.
    struct Column {
        const char16_t* heading;
        int width;
    };
    template <typename Columns> void setColumns(const Columns& columns)
    {
        for (const Column& column : columns) {
            headers.append(QString::fromUtf16(column.heading));
            columnWidths.append(column.width);
        }
    }
};

// A one-sheet workbook written without any spreadsheet or compression library: the eight package
// parts as text from fixed templates, stored uncompressed in a ZIP built byte by byte, committed
// through a QSaveFile so a failed export never leaves half a file behind.
class XlsxWriter {
public:
    // True once the file is committed. On failure the Chinese reason goes to *error when given.
    static bool write(const QString& path, const XlsxSheet& sheet, QString* error = nullptr);

    struct ZipEntry {
        QString name;
        QByteArray data;
        quint32 crc32 = 0;
        quint32 localHeaderOffset = 0;
    };

    static QString worksheetXml(const XlsxSheet& sheet);
    static void writeXlsxCell(QTextStream& out, int row, int column, const QString& text, int style);
    static QString xlsxColumnName(int column);
    static QString sanitizeSheetName(const QString& name);
    static QString escapeXml(const QString& text);
    static QString stripInvalidXmlChars(const QString& text);
    static quint32 crc32(const QByteArray& data);
    // Every entry stored; fills each entry's crc32 and localHeaderOffset.
    static QByteArray buildStoredZip(QList<ZipEntry>& entries);
};

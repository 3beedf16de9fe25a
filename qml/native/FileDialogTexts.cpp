#include "FileDialogTexts.h"

#include "QuickFileDialogParts.h"

#include <QLocale>

namespace {

// Rewrites the item under `item` that shows `from`: the row's date label.
void replaceText(QQuickItem* item, const QString& from, const QString& to)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->property("text").toString() == from)
            child->setProperty("text", to);
        else
            replaceText(child, from, to);
    }
}

} // namespace

FileDialogTexts::FileDialogTexts(QObject* parent)
    : QObject(parent)
{
}

void FileDialogTexts::setDialog(QObject* dialog)
{
    if (m_dialog == dialog)
        return;
    detach();
    if (m_dialog)
        disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog = dialog;
    if (m_dialog)
        connect(m_dialog, SIGNAL(visibleChanged()), this, SLOT(dialogVisibleChanged()));
    emit dialogChanged();
}

QString FileDialogTexts::dateText(const QDateTime& modified)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat);
}

// Plain bytes: Qt's units ("KiB") have no Chinese word a shop owner reads.
QString FileDialogTexts::sizeText(qint64 bytes)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(bytes) + QStringLiteral(" 字节");
}

QString FileDialogTexts::filterLabel()
{
    return QStringLiteral("文件类型");
}

void FileDialogTexts::dialogVisibleChanged()
{
    if (m_dialog && m_dialog->property("visible").toBool())
        attach();
    else
        detach();
}

void FileDialogTexts::attach()
{
    detach();
    QuickFileDialogParts found;
    if (!findQuickFileDialog(m_dialog, &found))
        return;
    m_folderList = found.folderList;
    m_filterLabel = found.filterLabel;
    if (m_filterLabel)
        m_filterLabel->setProperty("text", filterLabel());
    // The rows come as the folder is read, and again for every folder opened.
    if (auto* rows = m_folderList->property("contentItem").value<QQuickItem*>())
        m_rowsConnection = connect(rows, &QQuickItem::childrenChanged, this, &FileDialogTexts::relabelLater);
    relabelLater();
    emit folderListChanged();
}

void FileDialogTexts::detach()
{
    disconnect(m_rowsConnection);
    m_filterLabel = nullptr;
    if (!m_folderList)
        return;
    m_folderList = nullptr;
    emit folderListChanged();
}

// After the new rows have bound their texts.
void FileDialogTexts::relabelLater()
{
    if (m_relabelQueued)
        return;
    m_relabelQueued = true;
    QMetaObject::invokeMethod(this, &FileDialogTexts::relabel, Qt::QueuedConnection);
}

void FileDialogTexts::relabel()
{
    m_relabelQueued = false;
    auto* rows = m_folderList ? m_folderList->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!rows)
        return;
    for (QQuickItem* row : rows->childItems()) {
        const QDateTime modified = row->property("fileModified").toDateTime();
        if (!modified.isValid())
            continue;
        // Qt's row writes the date as Qt.formatDateTime does (the default locale's short form), and
        // the size as the default locale's formattedDataSize.
        const QString written = QLocale().toString(modified, QLocale::ShortFormat);
        const QString chinese = dateText(modified);
        if (written != chinese)
            replaceText(row, written, chinese);
        const qint64 bytes = row->property("fileSize").toLongLong();
        replaceText(row, QLocale().formattedDataSize(bytes), sizeText(bytes));
    }
}

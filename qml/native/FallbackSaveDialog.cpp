#include "FallbackSaveDialog.h"

#include "QuickFileDialogParts.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QUrl>

namespace {

// The dialog button box's own roles, as QPlatformDialogHelper numbers them.
constexpr int acceptRole = 0;
constexpr int rejectRole = 1;

QQuickItem* itemProperty(const QObject* object, const char* name)
{
    return qobject_cast<QQuickItem*>(object->property(name).value<QObject*>());
}

void collectButtons(QQuickItem* item, QList<QQuickItem*>& buttons)
{
    if (item->inherits("QQuickAbstractButton"))
        buttons.append(item);
    for (QQuickItem* child : item->childItems())
        collectButtons(child, buttons);
}

// Sets the screen reader's name of one of Qt's items, as `Accessible.name` in its own file would.
void setAccessibleName(QQuickItem* item, const QString& name)
{
    if (!item || name.isEmpty())
        return;
    QQmlProperty property(item, QStringLiteral("Accessible.name"), qmlContext(item));
    if (property.isValid())
        property.write(name);
}

QString localPathOf(const QVariant& value)
{
    const QUrl url = value.toUrl();
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

} // namespace

FallbackSaveDialog::FallbackSaveDialog(QObject* parent)
    : QObject(parent)
{
}

void FallbackSaveDialog::setDialog(QObject* dialog)
{
    if (m_dialog == dialog)
        return;
    detach();
    if (m_dialog)
        disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog = dialog;
    if (m_dialog) {
        connect(m_dialog, SIGNAL(visibleChanged()), this, SLOT(dialogVisibleChanged()));
        // Qt's dialog updates its own name after a folder or row change; the kept name goes back after it.
        connect(m_dialog, SIGNAL(currentFolderChanged()), this, SLOT(keepNameLater()));
        connect(m_dialog, SIGNAL(selectedFileChanged()), this, SLOT(keepNameLater()));
    }
    emit dialogChanged();
}

void FallbackSaveDialog::setFileName(const QString& name)
{
    if (m_fileName == name)
        return;
    m_fileName = name;
    emit fileNameChanged();
}

void FallbackSaveDialog::dialogVisibleChanged()
{
    if (m_dialog && m_dialog->property("visible").toBool())
        attach();
    else
        detach();
}

bool FallbackSaveDialog::attach()
{
    detach();
    QuickFileDialogParts found;
    if (!findQuickFileDialog(m_dialog, &found))
        return false;
    QObject* parts = found.parts;

    m_window = found.window;
    m_popup = found.popup;
    m_popupItem = found.popupItem;
    m_folderList = found.folderList;
    m_fileNameField = itemProperty(parts, "fileNameTextField");
    m_fileNameLabelItem = itemProperty(parts, "fileNameLabel");
    if (QQuickItem* breadcrumbs = itemProperty(parts, "breadcrumbBar"))
        m_upButton = itemProperty(breadcrumbs, "upButton");
    m_filterLabelItem = found.filterLabel;
    if (QQuickItem* box = itemProperty(parts, "buttonBox")) {
        QList<QQuickItem*> buttons;
        collectButtons(box, buttons);
        for (QQuickItem* button : std::as_const(buttons)) {
            const QObject* role = childInheriting(button, "QQuickDialogButtonBoxAttached");
            const int value = role ? role->property("buttonRole").toInt() : -1;
            if (value == acceptRole)
                m_acceptButton = button;
            else if (value == rejectRole)
                m_rejectButton = button;
        }
    }
    if (m_fileNameField) {
        m_itemConnections.append(connect(m_fileNameField, SIGNAL(textEdited()), this, SLOT(nameEdited())));
    }
    connect(this, &FallbackSaveDialog::textsChanged, this, &FallbackSaveDialog::applyTexts, Qt::UniqueConnection);
    applyTexts();
    m_window->installEventFilter(this);
    // A save dialog starts in its name: typing replaces the name, Return saves.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_fileNameField)
                return;
            m_fileNameField->forceActiveFocus(Qt::OtherFocusReason);
            QMetaObject::invokeMethod(m_fileNameField, "selectAll");
        },
        Qt::QueuedConnection);
    emit attachedChanged();
    return true;
}

void FallbackSaveDialog::detach()
{
    if (m_window)
        m_window->removeEventFilter(this);
    for (const QMetaObject::Connection& connection : std::as_const(m_itemConnections))
        disconnect(connection);
    m_itemConnections.clear();
    const bool wasAttached = m_popup != nullptr;
    m_window = nullptr;
    m_popup = nullptr;
    m_popupItem = nullptr;
    m_fileNameField = nullptr;
    m_fileNameLabelItem = nullptr;
    m_filterLabelItem = nullptr;
    m_folderList = nullptr;
    m_acceptButton = nullptr;
    m_rejectButton = nullptr;
    m_upButton = nullptr;
    if (wasAttached)
        emit attachedChanged();
}

void FallbackSaveDialog::applyTexts()
{
    if (m_acceptButton && !m_acceptText.isEmpty())
        m_acceptButton->setProperty("text", m_acceptText);
    if (m_fileNameLabelItem && !m_fileNameLabel.isEmpty())
        m_fileNameLabelItem->setProperty("text", m_fileNameLabel);
    if (m_filterLabelItem && !m_filterLabel.isEmpty())
        m_filterLabelItem->setProperty("text", m_filterLabel);
    // The name field and the folder-up button have no spoken name of their own.
    setAccessibleName(m_fileNameField, m_fileNameLabel);
    setAccessibleName(m_upButton, m_upButtonLabel);
}

void FallbackSaveDialog::nameEdited()
{
    if (m_fileNameField)
        setFileName(m_fileNameField->property("text").toString());
}

void FallbackSaveDialog::keepNameLater()
{
    if (m_popup)
        QMetaObject::invokeMethod(this, &FallbackSaveDialog::keepName, Qt::QueuedConnection);
}

// Qt's dialog puts the highlighted row's name into the name field, a folder's too, and empties it
// on entering a folder. A file row of the folder shown is the user's pick of a file to replace and
// stays; for anything else the kept name comes back, in the folder now shown. The list starts on
// the program's working folder and may still show its files, the first one highlighted, after the
// dialog's own folder was set: such a row is nobody's pick.
void FallbackSaveDialog::keepName()
{
    if (!m_popup || !m_fileNameField || !m_folderList || m_fileName.isEmpty())
        return;
    const QString folder = localPathOf(m_popup->property("currentFolder"));
    const auto* row = qobject_cast<QQuickItem*>(m_folderList->property("currentItem").value<QObject*>());
    const QVariant rowIsFolder = row ? row->property("fileIsDir") : QVariant();
    if (rowIsFolder.isValid() && !rowIsFolder.toBool()) {
        const QFileInfo rowFile(localPathOf(row->property("fileUrl")));
        if (QDir(rowFile.absolutePath()) == QDir(folder)
            && QFileInfo(localPathOf(m_popup->property("selectedFile"))).fileName() == rowFile.fileName())
            return;
    }
    const QUrl kept = QUrl::fromLocalFile(QDir(folder).filePath(m_fileName));
    if (m_popup->property("selectedFile").toUrl() != kept)
        m_popup->setProperty("selectedFile", kept);
    if (m_fileNameField->property("text").toString() != m_fileName)
        m_fileNameField->setProperty("text", m_fileName);
}

void FallbackSaveDialog::saveFromNameField()
{
    if (m_acceptButton && m_acceptButton->isEnabled())
        QMetaObject::invokeMethod(m_acceptButton, "clicked");
}

bool FallbackSaveDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the window's own events at its destruction reach here while it is only a QWindow,
    // and reading the guarded QQuickWindow then is a wrong downcast.
    if (event->type() != QEvent::KeyPress || watched != m_window || !m_popupItem)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QQuickItem* focus = m_window->activeFocusItem();
    if (!focus || !m_popupItem->isAncestorOf(focus))
        return false;
    if (focus == m_fileNameField) {
        // The field takes the name first; saving follows on the next turn, as a click on the button would.
        QMetaObject::invokeMethod(this, &FallbackSaveDialog::saveFromNameField, Qt::QueuedConnection);
        return false;
    }
    // Qt's buttons answer Space only; the rows of the folder list open on Return by themselves.
    if (focus->inherits("QQuickAbstractButton") && !focus->inherits("QQuickItemDelegate")) {
        if (focus->isEnabled())
            QMetaObject::invokeMethod(focus, "clicked");
        return true;
    }
    return false;
}

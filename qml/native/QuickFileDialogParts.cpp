/*
 * Starts from the dialog's parent window, walks down its visible items to the folder list, then
 * climbs back through the list's parent item to the popup and its attached object. The caller's
 * struct is written only once the popup's title equals the dialog's, so a false result leaves it
 * untouched.
 */
#include "QuickFileDialogParts.h"

#include <QQuickWindow>

namespace {

// The last visible item of that name under `item`: the overlay stacks the newest popup last.
QQuickItem* findLastVisibleItem(QQuickItem* item, const QString& objectName)
{
    if (!item || !item->isVisible())
        return nullptr;
    const QList<QQuickItem*> children = item->childItems();
    // Children are tried before the item itself, so a nested match wins over an outer item of the
    // same name.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (QQuickItem* found = findLastVisibleItem(*it, objectName))
            return found;
    }
    return item->objectName() == objectName ? item : nullptr;
}

} // namespace

// Looks at direct children only and compares class names as text, so Qt's private headers are not
// needed.
QObject* childInheriting(const QObject* object, const char* className)
{
    for (QObject* child : object->children()) {
        if (child->inherits(className))
            return child;
    }
    return nullptr;
}

bool findQuickFileDialog(QObject* dialog, QuickFileDialogParts* found)
{
    if (!dialog)
        return false;
    auto* window = qobject_cast<QQuickWindow*>(dialog->property("parentWindow").value<QWindow*>());
    if (!window)
        return false;
    // The popup's content is the folder list.
    QQuickItem* list = findLastVisibleItem(window->contentItem(), QStringLiteral("fileDialogListView"));
    QQuickItem* popupItem = list ? list->parentItem() : nullptr;
    QObject* popup = popupItem ? popupItem->parent() : nullptr;
    QObject* parts = popup ? childInheriting(popup, "QQuickFileDialogImplAttached") : nullptr;
    if (!parts || popup->property("title") != dialog->property("title"))
        return false;
    *found = { window, popup, popupItem, list, parts, nullptr };
    // The filter's label stands just before its box in the footer.
    if (auto* filters = parts->property("nameFiltersComboBox").value<QQuickItem*>(); filters && filters->parentItem()) {
        const QList<QQuickItem*> row = filters->parentItem()->childItems();
        // With nothing before the box (index 0) the label stays null, and the search still
        // succeeds.
        const qsizetype at = row.indexOf(filters);
        found->filterLabel = at > 0 ? row.at(at - 1) : nullptr;
    }
    return true;
}

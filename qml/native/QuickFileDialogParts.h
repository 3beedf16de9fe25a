#pragma once

#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

// Qt's own file dialog, the popup QtQuick.Dialogs shows in the window's overlay where the desktop offers
// no file dialog of its own, found for one FileDialog while it is open.
struct QuickFileDialogParts {
    QPointer<QQuickWindow> window;
    QPointer<QObject> popup;
    QPointer<QQuickItem> popupItem;
    QPointer<QQuickItem> folderList;
    // The popup's attached object that names its parts (name field, buttons, filters, breadcrumbs).
    QPointer<QObject> parts;
    // The label of the file-type box, which Qt leaves unnamed.
    QPointer<QQuickItem> filterLabel;
};

// False while a desktop dialog is used, or nothing of that title is open.
bool findQuickFileDialog(QObject* dialog, QuickFileDialogParts* found);

QObject* childInheriting(const QObject* object, const char* className);

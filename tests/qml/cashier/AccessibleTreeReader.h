#pragma once

#include <QObject>
#include <QStringList>

// Reads an item's accessible subtree as a screen reader is shown it.
class AccessibleTreeReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The name and description of every shown object under `item`'s accessible interface, the item's
    // own first, as a screen reader may read them out; empty texts left out.
    Q_INVOKABLE QStringList exposedTexts(QObject* item) const;
};

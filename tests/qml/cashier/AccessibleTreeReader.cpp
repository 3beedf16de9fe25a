/*
 * Walks an item's accessible interface depth first and gathers names and descriptions, parents
 * before their children.
 */
#include "AccessibleTreeReader.h"

#include <QAccessible>

namespace {
void collectTexts(QAccessibleInterface* iface, QStringList& texts, int depth)
{
    // An invisible object is left out with everything below it, and the depth limit keeps a
    // looping tree from recursing without end.
    if (!iface || !iface->isValid() || depth > 64 || iface->state().invisible)
        return;
    for (const QAccessible::Text kind : { QAccessible::Name, QAccessible::Description }) {
        const QString text = iface->text(kind);
        if (!text.isEmpty())
            texts.append(text);
    }
    for (int i = 0; i < iface->childCount(); ++i)
        collectTexts(iface->child(i), texts, depth + 1);
}
} // namespace

QStringList AccessibleTreeReader::exposedTexts(QObject* item) const
{
    QStringList texts;
    collectTexts(item ? QAccessible::queryAccessibleInterface(item) : nullptr, texts, 0);
    return texts;
}

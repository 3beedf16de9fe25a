#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The first of the keys whose value is a non-blank string (trimmed) or a number
// (its int value in decimal; a fraction or a value outside the int range gives "0");
// empty when no key gives one. Used by the update manifest readers.
QString firstNonEmptyJsonString(const QJsonObject& object, const QStringList& keys);

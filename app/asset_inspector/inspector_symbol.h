#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// A Material icon in one colour, 20 logical pixels square, for the buttons
// and labels of the inspector's pages; `badge` adds a dot at its top right.
// Callers draw it again when the theme changes.
QIcon inspectorSymbol(const QString &name, const QColor &colour, bool badge = false);

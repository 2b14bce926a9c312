#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// A Material icon ("business", "route") drawn in `colour`, for the map tools'
// rows and buttons.
QIcon mapToolIcon(const QString &name, const QColor &colour, int size = 20);

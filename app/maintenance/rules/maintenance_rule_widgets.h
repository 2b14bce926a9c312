#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

// Small pieces the rule screens share.

// A Material icon as a button's icon, `size` logical pixels square.
QIcon maintenanceRuleIcon(const QString &name, const QColor &colour, int size = 18);
// A label in the theme's ink at `pointSize`, bold when `weight` says so.
QLabel *maintenanceRuleLabel(const QString &text, QWidget *parent, qreal pointSize = 13,
                             int weight = 400);

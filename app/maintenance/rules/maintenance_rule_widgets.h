#pragma once

#include <QString>

class QColor;
class QFrame;
class QLabel;
class QWidget;

// Small pieces the rule screens share.

// A label in the theme's ink at `pointSize`, bold when `weight` says so.
QLabel *maintenanceRuleLabel(const QString &text, QWidget *parent, qreal pointSize = 13,
                             int weight = 400);
// Plain text that wraps, in `colour`.
QLabel *maintenanceRuleText(const QString &text, QWidget *parent, qreal pointSize, int weight,
                            const QColor &colour);
// The bordered card of the theme a panel of the rule editor sits on.
QFrame *maintenanceRulePanelCard(QWidget *parent);

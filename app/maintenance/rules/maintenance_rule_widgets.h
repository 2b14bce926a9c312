#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

// Small pieces the rule screens share.

// A label in the theme's ink at `pointSize`, bold when `weight` says so.
QLabel *maintenanceRuleLabel(const QString &text, QWidget *parent, qreal pointSize = 13,
                             int weight = 400);
// A label that wraps, in `colour` when valid.
QLabel *maintenanceRuleWrapped(const QString &text, QWidget *parent, qreal pointSize = 13,
                               int weight = 400, const QColor &colour = {});
// Plain text that wraps, in `colour`.
QLabel *maintenanceRuleText(const QString &text, QWidget *parent, qreal pointSize, int weight,
                            const QColor &colour);
// The bordered card of the theme a panel of the rule editor sits on.
QFrame *maintenanceRulePanelCard(QWidget *parent);

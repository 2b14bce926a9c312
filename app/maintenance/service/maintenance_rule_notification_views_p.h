#pragma once

// What the rule notifications dialog's files share: its small views and
// its reads.

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_value.h"
#include "app/maintenance/service/maintenance_rule_notification_rows.h"

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

class MaintenanceResourceRepository;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace MaintenanceRuleNotificationsPrivate {

using Filter = MaintenanceNotificationFilter;

inline QString text(const MaintenanceValue &value)
{
    return maintenanceText(value);
}

QString colourSheet(const QColor &colour);
// A bordered card of the theme, named for its role.
QFrame *card(const QString &name, QWidget *parent);
QLabel *iconLabel(const QString &icon, const QColor &colour, QWidget *parent, int size = 18);
QPushButton *textButton(const QString &label, const QString &name, QWidget *parent,
                        bool filled = false);
// The empty note of a section.
QWidget *emptyNote(const QString &message, QWidget *parent);
QWidget *sectionTitle(const QString &title, qsizetype count, QWidget *parent,
                      QWidget *trailing = nullptr);
// The columns of `count` cards per row in `width`, and the width of each.
int columnWidth(int width, int columns);

// The platform's resource `name` of the record `id`.
QCoro::Task<MaintenanceValue> readResource(MaintenanceResourceRepository *api, QString name,
                                           QString client, QString id);

} // namespace MaintenanceRuleNotificationsPrivate

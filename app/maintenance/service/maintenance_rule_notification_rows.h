#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

// What the rule notifications dialog shows of a rule's raised
// notifications (its history) and the services coming up, without widgets.

inline const QColor kNotificationBlue = QColor::fromRgba(0xFF2563EB);
inline const QColor kNotificationOrange = QColor::fromRgba(0xFFEA580C);
inline const QColor kNotificationGreen = QColor::fromRgba(0xFF16A34A);
inline const QColor kNotificationIndigo = QColor::fromRgba(0xFF4F46E5);
inline const QColor kNotificationRed = QColor::fromRgba(0xFFDC2626);
inline const QColor kNotificationPurple = QColor::fromRgba(0xFF7E22CE);

enum class MaintenanceNotificationFilter {
    all,
    completed,
    incomplete,
    upcoming,
    unassigned,
    assigned
};
// The value's name, as element keys use it ("unassigned").
QString maintenanceNotificationFilterName(MaintenanceNotificationFilter filter);

// The objects of a list value, in order; anything else gives none.
QList<MaintenanceValue> maintenanceNotificationRows(const MaintenanceValue &value);

// A row of the history (a raised notification) or of the services coming up.
struct MaintenanceNotificationRow
{
    MaintenanceValue value;
    bool upcoming = false;

    QString id() const;
    // "maintenance-notification-upcoming-<id>" or "maintenance-notification-<id>".
    QString key() const;
    QString kind() const;
    // Only the JSON value true counts.
    bool cleared() const;
    QString notifyText() const;
    // "—" for calendar services and without a reading.
    QString currentText() const;
};

// A text in its colour; an empty text shows nothing.
struct MaintenanceTintedText
{
    QString text;
    QColor colour;
};
// The remaining pill: from "remaining" when it is a number, else the
// server's tidied "text".
MaintenanceTintedText maintenanceNotificationRemaining(const MaintenanceNotificationRow &row);
// "Every 250.0 hrs" reads "Every 250 h".
QString maintenanceNotificationTidy(QString text);
// "just now", "5m ago", "3h ago", "2d ago", "1mo ago", "1y ago".
QString maintenanceNotificationAgo(const QDateTime &at, const QDateTime &now);

struct MaintenanceNotificationCounts
{
    qsizetype total = 0;
    qsizetype outstanding = 0;
    qsizetype completed = 0;
    qsizetype upcoming = 0;
};
MaintenanceNotificationCounts
maintenanceNotificationCounts(const QList<MaintenanceValue> &history,
                              const QList<MaintenanceValue> &upcoming);
// The history rows the filter shows, in history order.
QList<MaintenanceValue> maintenanceShownHistory(const QList<MaintenanceValue> &history,
                                                MaintenanceNotificationFilter filter);
bool maintenanceShowsComingUp(MaintenanceNotificationFilter filter);
// The tile a filter highlights: the chip filters highlight "All notifications".
MaintenanceNotificationFilter maintenanceHighlightedTile(MaintenanceNotificationFilter filter);

// The status line of a history row: "Completed at 1,250 h", "Assigned to
// Sam", "Outstanding".
MaintenanceTintedText maintenanceNotificationStatus(const MaintenanceNotificationRow &row);
// "Notified at …  ·  Meter …".
QString maintenanceNotificationDetail(const MaintenanceNotificationRow &row);
// "Completed …" or "Raised …", with the age since it was raised.
QString maintenanceNotificationTime(const MaintenanceNotificationRow &row, const QDateTime &now);

// "Service", "Registration", …; unknown codes are "Service".
QString maintenanceRuleServiceType(const QString &code);
// "Now 1,250 h" from the rule's schedule, or empty.
QString maintenanceRuleCurrentReading(const MaintenanceRecord &rule);

// One entry of a history row's menu.
struct MaintenanceNotificationEntry
{
    QString value;
    QString label;
    QString subtitle;
};
// Whether the row's work order may be (re)assigned.
bool maintenanceNotificationCanAssign(const MaintenanceValue &row, bool hasTechnicians);
QList<MaintenanceNotificationEntry> maintenanceNotificationMenu(const MaintenanceValue &row,
                                                                bool hasTechnicians, bool canBook);
// "Complete early" on an upcoming card of this rule.
bool maintenanceOffersCompleteEarly(const MaintenanceValue &point, const MaintenanceRecord &rule);
// The work order an action's reply names, only a maintenance identifier.
std::optional<QString> maintenanceOrderToOpen(const MaintenanceValue &reply);

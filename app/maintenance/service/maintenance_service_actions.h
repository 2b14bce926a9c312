#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

// The dialogs of a notification's actions: notes, mark complete, assign a
// technician, book the service, delete. The opener's callbacks read and
// write; the dialogs own the form, its checks, the conflict retry and the
// texts.

// A notification with a work order, or one that needs a checklist, is
// completed through its work order: its completion is sent at once, without
// the Mark complete dialog, and its menus say "Complete in work order".
bool maintenanceServiceCompletesInOrder(const MaintenanceValue &item);

// The check of the notes form, on the trimmed text; none when it passes.
std::optional<QString> maintenanceNotesError(const QString &notes);
// The notes form's write: `notes` on the notification `id` of `client`,
// only over the notes the user started from (`base`); a conflict when they
// changed meanwhile.
QCoro::Task<void> saveMaintenanceNotes(MaintenanceRepository *repository, QString client,
                                       QString id, QString notes, QString base);
// The technicians whose label holds the trimmed, lower-cased query, in
// their order.
QList<MaintenanceChoice> maintenanceTechniciansMatching(const QList<MaintenanceChoice> &technicians,
                                                        const QString &query);
// The "mailto:" link of a booking, only for a plain address (one "@", no
// white space, control characters or any of ?&#%/,;).
std::optional<QUrl> maintenanceBookingMail(const QString &address, const QString &subject);

QCoro::Task<bool> confirmMaintenanceNotificationDelete(QWidget *context, QString notificationId);
QCoro::Task<bool> showMaintenanceEditNotes(QWidget *context, MaintenanceScreenContext screen,
                                           MaintenanceEditNotesRequest request);
QCoro::Task<std::optional<MaintenanceValue>>
showMaintenanceMarkComplete(QWidget *context, MaintenanceScreenContext screen,
                            MaintenanceMarkCompleteRequest request);
QCoro::Task<std::optional<MaintenanceChoice>>
showMaintenanceAssign(QWidget *context, QList<MaintenanceChoice> technicians, QString assigned);
QCoro::Task<void> showMaintenanceBook(QWidget *context, MaintenanceScreenContext screen,
                                      MaintenanceBookServiceRequest request);

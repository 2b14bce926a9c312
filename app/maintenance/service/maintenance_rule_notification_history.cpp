/*
 * Builds the widgets for one notification in the history list and routes its menu choices to the
 * action methods. historyRow() lays out icon, status, details and chips, and asks actionsMenu()
 * for the control at the right edge. A chosen menu entry goes through choose(), while the order
 * and assign buttons call their methods directly. Both builders read m_busy, so a row with an
 * action running is drawn without its menu and assign button until a later render finds it idle.
 */
#include "app/maintenance/service/maintenance_rule_notifications.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/service/maintenance_rule_notification_views_p.h"
#include "app/maintenance/service/maintenance_service_pills.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace MaintenanceRuleNotificationsPrivate;

// Builds the row from the value alone, and the click handlers keep copies of what they need. They
// therefore work on the notification as it was drawn, including its revision, even if the history
// is reloaded in the meantime.
QWidget *MaintenanceRuleNotificationsDialog::historyRow(const MaintenanceValue &value,
                                                        QWidget *parent)
{
    const MaintenanceNotificationRow row {value, false};
    auto *widget = new QWidget(parent);
    widget->setObjectName(row.key());
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(14, 10, 8, 10);
    const MaintenanceTintedText status = maintenanceNotificationStatus(row);
    // The order of the tests matters: a cleared row shows the check even when it has an assignee,
    // and the exclamation mark is left for open rows nobody is assigned to.
    const QString icon = row.cleared()                ? QStringLiteral("check")
        : !text(value[u"assigned_to_name"]).isEmpty() ? QStringLiteral("person")
                                                      : QStringLiteral("priority_high");
    layout->addWidget(iconLabel(icon, status.colour, widget, 16), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto *head = new QHBoxLayout;
    QLabel *statusText = maintenanceServiceLabel(status.text, widget, false, 14, true);
    statusText->setWordWrap(false);
    maintenanceServiceTint(statusText, status.colour);
    head->addWidget(statusText);
    // Time remaining means nothing once a notification is cleared, and an empty text would leave a
    // blank pill, so both cases are skipped.
    if (!row.cleared())
        if (const MaintenanceTintedText remaining = maintenanceNotificationRemaining(row);
            !remaining.text.isEmpty())
            head->addWidget(maintenanceServicePill(remaining.text, remaining.colour, widget));
    head->addStretch();
    lines->addLayout(head);
    lines->addWidget(maintenanceServiceLabel(maintenanceNotificationDetail(row), widget, true));
    lines->addWidget(maintenanceServiceLabel(
        maintenanceNotificationTime(row, QDateTime::currentDateTime()), widget, true, 12));
    const QString orderId = text(value[u"work_order_id"]);
    const QString notes = text(value[u"notes"]);
    // The chip line is left out when it would have neither an order nor notes to show. The assign
    // button is part of this block, so such a row does not get one here.
    if (!orderId.isEmpty() || !notes.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        if (!orderId.isEmpty()) {
            const QString label = text(value[u"work_order_label"]);
            auto *chip
                = new QPushButton(label.isEmpty() ? QStringLiteral("Work order") : label, widget);
            chip->setObjectName(QStringLiteral("maintenance-notification-order-") + row.id());
            chip->setToolTip(QStringLiteral("Open work order"));
            chip->setIcon(
                maintenanceIcon(QStringLiteral("assignment"), maintenanceAccent(parent), 14));
            chip->setStyleSheet(
                QStringLiteral("QPushButton{color:%1;background:%2;border:none;"
                               "border-radius:9px;padding:2px 8px;"
                               "font-weight:600}")
                    .arg(maintenanceAccent(parent).name(),
                         colourSheet(CV::withAlpha(maintenanceAccent(parent), 0.10))));
            connect(chip, &QPushButton::clicked, this, [this, orderId] { openOrder(orderId); });
            chips->addWidget(chip);
        }
        const bool hasTechnicians = !m_screen.bootstrap.technicians.isEmpty();
        // Offered while nobody is assigned, the row permits it and no action is running on it.
        // Leaving it out for a busy row keeps a second assignment from being started by another
        // click.
        if (text(value[u"assigned_to_name"]).isEmpty()
            && maintenanceNotificationCanAssign(value, hasTechnicians)
            && !m_busy.contains(row.id())) {
            auto *pill = new QPushButton(QStringLiteral("Assign technician"), widget);
            pill->setObjectName(QStringLiteral("maintenance-notification-assign-") + row.id());
            pill->setIcon(maintenanceIcon(QStringLiteral("person_add"), kNotificationPurple, 14));
            pill->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;"
                                               "border-radius:9px;padding:2px 8px;"
                                               "font-weight:600}")
                                    .arg(kNotificationPurple.name(),
                                         colourSheet(CV::withAlpha(kNotificationPurple, 0.10))));
            connect(pill, &QPushButton::clicked, this, [this, value] { assign(value); });
            chips->addWidget(pill);
        }
        if (!notes.isEmpty()) {
            QString oneLine = notes;
            // The pill is a single line, so each line break becomes a space: "Oil\nFilter" reads
            // "Oil Filter", and "\r\n" leaves two spaces. The tooltip gets the untouched notes.
            oneLine.replace(u'\n', u' ').replace(u'\r', u' ');
            QLabel *pill = maintenanceServicePill(oneLine, CV::muted(parent), widget, 360);
            pill->setObjectName(QStringLiteral("maintenance-notification-notes-") + row.id());
            pill->setToolTip(notes);
            chips->addWidget(pill);
        }
        chips->addStretch();
        lines->addLayout(chips);
    }
    layout->addLayout(lines, 1);
    // Null means there are no actions to offer, and the lines then take the full width.
    if (QWidget *menu = actionsMenu(value, widget))
        layout->addWidget(menu, 0, Qt::AlignTop);
    return widget;
}

// Returns one of three things: a progress mark while the row is busy, null when no entry applies,
// or the menu button. Callers must handle the null.
QWidget *MaintenanceRuleNotificationsDialog::actionsMenu(const MaintenanceValue &value,
                                                         QWidget *parent)
{
    const QString id = text(value[u"id"]);
    if (m_busy.contains(id)) {
        auto *mark = new CVProgressIndicator(18, 2, maintenanceAccent(parent), parent);
        mark->setObjectName(QStringLiteral("maintenance-notification-busy-") + id);
        return mark;
    }
    const QList<MaintenanceNotificationEntry> entries = maintenanceNotificationMenu(
        value, !m_screen.bootstrap.technicians.isEmpty(), m_request.offersBooking);
    if (entries.isEmpty())
        return nullptr;
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("maintenance-notification-menu-") + id);
    button->setToolTip(QStringLiteral("Notification actions"));
    button->setIcon(maintenanceIcon(QStringLiteral("more_vert"), CV::muted(parent)));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none}"));
    // setMenu() does not take ownership, so the button is made the parent here; the menu is then
    // deleted along with the row.
    auto *menu = new QMenu(button);
    menu->setMinimumWidth(250);
    menu->setMaximumWidth(300);
    for (const MaintenanceNotificationEntry &entry : entries) {
        // The subtitle goes on a second line of the same entry, and the line break is added only
        // when there is one, so entries without it stay one line high.
        QAction *action = menu->addAction(
            entry.subtitle.isEmpty() ? entry.label : entry.label + u'\n' + entry.subtitle);
        action->setObjectName(QStringLiteral("maintenance-notification-action-") + entry.value);
        // Queued: the menu closes before the action opens its dialogs.
        connect(
            action, &QAction::triggered, this,
            [this, value, chosen = entry.value] { choose(value, chosen); }, Qt::QueuedConnection);
    }
    button->setMenu(menu);
    return button;
}

// Maps an entry's value to its method. Values that need a question, a second dialog or other data
// have their own branch; anything else is sent as an action under its own name with empty data. A
// new menu value that needs input must get a branch here, or it goes out at once without asking.
void MaintenanceRuleNotificationsDialog::choose(const MaintenanceValue &row, const QString &value)
{
    // The menu's connection is queued, so the dialog may have closed between the click and this
    // call.
    if (!isShowing())
        return;
    if (value == u"order")
        openOrder(text(row[u"work_order_id"]));
    else if (value == u"clear")
        markComplete(row);
    else if (value == u"notes")
        editNotes(row);
    else if (value == u"assign")
        assign(row);
    else if (value == u"book")
        book(row);
    else if (value == u"delete")
        remove(row);
    else
        act(row, value, MaintenanceValue::map({}));
}

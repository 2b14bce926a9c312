/*
 * Asks for a start date in a dialog and returns the answer from a coroutine. The calendar is built
 * by a separate function that fixes its range and first selection. The OK button and activating a
 * day both close the card with a date, and the awaiting code turns any other result into no date.
 */
#include "app/maintenance/rules/maintenance_rule_start_picker.h"

#include "app/maintenance/rules/maintenance_rule_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QCalendarWidget *maintenanceRuleStartCalendar(QWidget *parent, std::optional<QDate> current,
                                              QDate today)
{
    auto *calendar = new QCalendarWidget(parent);
    calendar->setObjectName(QStringLiteral("maintenance-rule-start-calendar"));
    // With today in 2025 the range is 1 Jan 2005 to 1 Jan 2045. It is set before the selection
    // because the calendar bounds a selected date to the range in force.
    calendar->setDateRange(QDate(today.year() - 20, 1, 1), QDate(today.year() + 20, 1, 1));
    calendar->setSelectedDate(current.value_or(today));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    return calendar;
}

QCoro::Task<std::optional<QDate>>
pickMaintenanceRuleStartDate(QWidget *context, std::optional<QDate> current, QDate today)
{
    auto *card = new MaintenanceRuleDialogCard;
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 16);
    auto *title = new QLabel(QStringLiteral("Start date"), card);
    QFont font = title->font();
    font.setPointSizeF(16);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    layout->addWidget(title);
    QCalendarWidget *calendar = maintenanceRuleStartCalendar(card, current, today);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, card);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, card, [card] { card->close(); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, card,
                     [card, calendar] { card->close(calendar->selectedDate()); });
    // A double click or Enter on a day answers at once, without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, card,
                     [card](QDate day) { card->close(day); });
    const QVariant chosen = co_await showMaintenanceRuleDialog(
        context, card, QStringLiteral("maintenance-rule-start-date"));
    // The type check separates a chosen day from a dismissal, so a close value must be a QDate to
    // count.
    if (chosen.typeId() == QMetaType::QDate)
        co_return chosen.toDate();
    co_return std::nullopt;
}

/*
 * Two small dialogs, written as coroutines, that ask which inspection question an image is for and
 * which range of days to list. Each builds a card, connects its buttons to the card's close() and
 * then waits for showMaintenanceRuleDialog(), whose QVariant carries the choice back. Cancelling
 * closes the card without a value, which both turn into an empty optional. The handlers use the
 * card or its children as context, so they end together with it.
 */
#include "app/maintenance/records/maintenance_evidence_dialogs.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_tool_page.h"
#include "app/maintenance/rules/maintenance_rule_dialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The label of a question is what the list shows and its id travels along as item data, so the
// caller gets an id even when two labels are the same.
QCoro::Task<std::optional<QString>>
chooseMaintenanceEvidenceQuestion(QWidget *context, QList<MaintenanceValue> questions)
{
    auto *dialog = new MaintenanceRuleDialogCard;
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addWidget(
        maintenanceToolLabel(QStringLiteral("Choose inspection question"), dialog, 17, 600));
    column->addWidget(maintenanceToolLabel(QStringLiteral("Question"), dialog, 11, 500, true));
    auto *choice = new QComboBox(dialog);
    choice->setObjectName(QStringLiteral("maintenance-evidence-question"));
    choice->setMaximumWidth(500);
    // An empty first entry makes the list start with nothing chosen. Without it the first question
    // would be preselected and could be taken by accident.
    choice->addItem(QString(), QVariant());
    for (const MaintenanceValue &question : questions)
        choice->addItem(maintenanceText(question[u"label"]), maintenanceText(question[u"id"]));
    column->addWidget(choice);
    auto *cancel = maintenanceToolButton(QStringLiteral("Cancel"),
                                         QStringLiteral("maintenance-evidence-question-cancel"),
                                         false, true, dialog);
    auto *chosen = maintenanceToolButton(QStringLiteral("Choose image"),
                                         QStringLiteral("maintenance-evidence-choose-image"), true,
                                         false, dialog);
    // The button is created disabled. Index 0 is the empty entry and -1 means no entry, so only an
    // index from 1 upwards enables it. Going back to the empty entry disables it again.
    QObject::connect(choice, &QComboBox::currentIndexChanged, chosen,
                     [chosen](int index) { chosen->setEnabled(index > 0); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QObject::connect(chosen, &QPushButton::clicked, dialog,
                     [dialog, choice] { dialog->close(choice->currentData().toString()); });
    column->addWidget(maintenanceToolRow({cancel, chosen}, dialog));
    QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
        context, dialog, QStringLiteral("maintenance-evidence-question"), false);
    const QVariant answer = co_await std::move(shown);
    // An invalid value means the dialog ended without a choice. It is tested before toString(),
    // which would turn it into an empty text that looks like an id.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

// Both calendars begin with the given days where there are any; otherwise a QCalendarWidget starts
// on today. The texts are read and returned in ISO form, so a result can be passed in again as the
// next start and end.
QCoro::Task<std::optional<QPair<QString, QString>>>
chooseMaintenanceEvidenceDates(QWidget *context, std::optional<QString> start,
                               std::optional<QString> end)
{
    auto *dialog = new MaintenanceRuleDialogCard;
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(maintenanceToolLabel(QStringLiteral("Choose dates"), dialog, 17, 600));
    const QDate first(2000, 1, 1);
    // 31622400 seconds are 366 days of 86400 seconds, so the calendars reach a little over a year
    // ahead.
    const QDate last = QDateTime::currentDateTime().addSecs(31622400).date();
    auto *from = new QCalendarWidget(dialog);
    from->setObjectName(QStringLiteral("maintenance-evidence-start"));
    auto *to = new QCalendarWidget(dialog);
    to->setObjectName(QStringLiteral("maintenance-evidence-end"));
    // The range is set before the days are selected, so that the selection is made within it.
    for (QCalendarWidget *calendar : {from, to})
        calendar->setDateRange(first, last);
    if (start)
        from->setSelectedDate(QDate::fromString(*start, Qt::ISODate));
    if (end)
        to->setSelectedDate(QDate::fromString(*end, Qt::ISODate));
    // Needed once by hand, because the connection below reacts only to later changes and the start
    // may already have been set above.
    to->setMinimumDate(from->selectedDate());
    // Raising the minimum also moves a selected end that lies before it. With an end of 3 May,
    // choosing 10 May as the start puts the end on 10 May, so the range cannot run backwards.
    QObject::connect(from, &QCalendarWidget::selectionChanged, to,
                     [from, to] { to->setMinimumDate(from->selectedDate()); });
    auto *calendars = new QHBoxLayout;
    calendars->addWidget(from);
    calendars->addWidget(to);
    column->addLayout(calendars);
    auto *cancel = maintenanceToolButton(QStringLiteral("Cancel"),
                                         QStringLiteral("maintenance-evidence-dates-cancel"), false,
                                         true, dialog);
    auto *apply = maintenanceToolButton(QStringLiteral("Apply"),
                                        QStringLiteral("maintenance-evidence-dates-apply"), true,
                                        true, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QObject::connect(apply, &QPushButton::clicked, dialog, [dialog, from, to] {
        // The two days travel in one list, start first. The size test after the wait and the pair
        // it returns depend on this order and count.
        dialog->close(QStringList {from->selectedDate().toString(Qt::ISODate),
                                   to->selectedDate().toString(Qt::ISODate)});
    });
    column->addWidget(maintenanceToolRow({cancel, apply}, dialog));
    QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
        context, dialog, QStringLiteral("maintenance-evidence-dates"), true);
    const QVariant answer = co_await std::move(shown);
    const QStringList days = answer.toStringList();
    // A dismissed dialog gives a value that converts to an empty list, so anything other than two
    // days counts as no choice.
    if (days.size() != 2)
        co_return std::nullopt;
    co_return QPair<QString, QString> {days.first(), days.last()};
}

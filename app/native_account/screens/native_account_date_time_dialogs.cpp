#include "app/native_account/screens/native_account_date_time_dialogs.h"

#include "app/native_account/screens/native_account_labels.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// A picker's body: its title, the control and "Cancel" beside "OK", which
// closes the dialog with what `chosen` reads.
QWidget *pickerBody(const QString &title, QWidget *control, std::function<QVariant()> chosen,
                    QWidget *parent)
{
    auto *body = new QWidget(parent);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(nativeAccountLabel(title, NativeAccountText::heading, body));
    control->setParent(body);
    column->addWidget(control);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new CVButton(
        QStringLiteral("Cancel"),
        [body] {
            if (Navigator *navigator = Navigator::of(body))
                navigator->maybePop();
        },
        body);
    cancel->setObjectName(QStringLiteral("native-account-picker-cancel"));
    cancel->setQuiet(true);
    auto *ok = new CVButton(
        QStringLiteral("OK"),
        [body, chosen = std::move(chosen)] {
            if (Navigator *navigator = Navigator::of(body))
                navigator->maybePop(chosen());
        },
        body);
    ok->setObjectName(QStringLiteral("native-account-picker-ok"));
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    return body;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickNativeAccountDate(QWidget *context, QDate start)
{
    CVBuilder content = [start](QWidget *parent) {
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("native-account-date-picker"));
        calendar->setDateRange(kNativeAccountFirstDate, kNativeAccountLastDate);
        calendar->setSelectedDate(std::clamp(start.isValid() ? start : QDate::currentDate(),
                                             kNativeAccountFirstDate, kNativeAccountLastDate));
        calendar->setGridVisible(false);
        return pickerBody(
            QStringLiteral("Choose a date"), calendar,
            [calendar] { return QVariant(calendar->selectedDate()); }, parent);
    };
    QCoro::Task<QVariant> shown = showCVDialog(context, std::move(content));
    const QVariant chosen = co_await std::move(shown);
    if (!chosen.canConvert<QDate>() || !chosen.toDate().isValid())
        co_return std::nullopt;
    co_return chosen.toDate();
}

QCoro::Task<std::optional<QTime>> pickNativeAccountTime(QWidget *context, QTime start)
{
    CVBuilder content = [start](QWidget *parent) {
        auto *edit = new QTimeEdit;
        edit->setObjectName(QStringLiteral("native-account-time-picker"));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        edit->setTime(start.isValid() ? QTime(start.hour(), start.minute()) : QTime(0, 0));
        return pickerBody(
            QStringLiteral("Choose a time"), edit, [edit] { return QVariant(edit->time()); },
            parent);
    };
    QCoro::Task<QVariant> shown = showCVDialog(context, std::move(content));
    const QVariant chosen = co_await std::move(shown);
    if (!chosen.canConvert<QTime>() || !chosen.toTime().isValid())
        co_return std::nullopt;
    co_return chosen.toTime();
}

/*
 * Builds a day picker, an hour and minute picker, and a dialog that edits the two ends of a
 * history range. The range dialog holds its ends as local times and shows them as button texts; a
 * click opens one of the pickers on top, whose callback sets that end and redraws the texts.
 * Loading runs both ends through HistoryRange::customRange(), which yields either the window to
 * close with or an error text that leaves the dialog open. Picker results arrive by callback,
 * after open() has already returned.
 */
#include "app/history/history_date_pickers.h"

#include "app/history/controls/history_dialog_look.h"
#include "app/history/controls/history_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/history_range.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The earliest day the range dialog's calendars offer.
QDate epochDay()
{
    return QDate(1970, 1, 1);
}

// The Cancel and accept pair both pickers share, wired straight to the dialog, so pressing accept
// closes it without a check. The range dialog builds its own box because its check may refuse.
QDialogButtonBox *buttons(QDialog *dialog, const QString &accept)
{
    auto *box = new QDialogButtonBox(dialog);
    box->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    box->addButton(accept, QDialogButtonBox::AcceptRole);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    return box;
}

} // namespace

HistoryDayPicker::HistoryDayPicker(QDate first, QDate initial, QDate last, const QString &help,
                                   QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(help);
    historyDialogLook(this);
    auto *column = new QVBoxLayout(this);
    auto *heading = new QLabel(help, this);
    // The heading comes from the caller, so it is shown literally and never read as markup.
    heading->setTextFormat(Qt::PlainText);
    column->addWidget(heading);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setLocale(HistoryRange::locale());
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(initial);
    // Set after the locale, because a change of locale brings that locale's own first weekday with
    // it.
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    column->addWidget(m_calendar);
    column->addWidget(buttons(this, u"OK"_s));
    // Activating a day, by double click or Enter, accepts it without a press on OK.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

// The dialog deletes itself once closed, so the returned pointer must not be kept past that.
// `picked` is moved into the connection because this function returns before the user answers; a
// cancelled dialog never calls it.
HistoryDayPicker *HistoryDayPicker::open(QWidget *parent, QDate first, QDate initial, QDate last,
                                         const QString &help, std::function<void(QDate)> picked)
{
    auto *dialog = new HistoryDayPicker(first, initial, last, help, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, dialog,
            [dialog, picked = std::move(picked)] { picked(dialog->calendar()->selectedDate()); });
    // Qualified because the static open() of this class hides QDialog::open().
    dialog->QDialog::open();
    return dialog;
}

HistoryTimePicker::HistoryTimePicker(QTime initial, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Select time"_s);
    historyDialogLook(this);
    auto *column = new QVBoxLayout(this);
    // Only the hour and minute are taken over: 15:04:09 starts the field at 15:04:00, so the time
    // handed back has no hidden seconds.
    m_field = new QTimeEdit(QTime(initial.hour(), initial.minute()), this);
    m_field->setDisplayFormat(u"HH:mm"_s);
    column->addWidget(m_field);
    column->addWidget(buttons(this, u"OK"_s));
}

HistoryTimePicker *HistoryTimePicker::open(QWidget *parent, QTime initial,
                                           std::function<void(QTime)> picked)
{
    auto *dialog = new HistoryTimePicker(initial, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, dialog,
            [dialog, picked = std::move(picked)] { picked(dialog->field()->time()); });
    dialog->QDialog::open();
    return dialog;
}

// Both ends start at the window's own times, seconds included; they lose their seconds only when
// one of the pickers replaces them.
HistoryRangeDialog::HistoryRangeDialog(const AssetHistoryWindow &window, QWidget *parent)
    : QDialog(parent)
    , m_start(HistoryRange::localTimeOf(window.start()))
    , m_end(HistoryRange::localTimeOf(window.end()))
{
    setWindowTitle(u"History date and time"_s);
    historyDialogLook(this);
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(u"History date and time"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    outer->addWidget(title);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *grid = new QGridLayout(content);
    // Makes one picker button with a predictable object name: the key "start-date" gives
    // "history-range-start-date". The text stays empty until refresh() fills it in.
    const auto button = [&](const QString &key, const QString &icon) {
        auto *made = new QPushButton(content);
        made->setObjectName(u"history-range-"_s + key);
        made->setIcon(historyThemedIcon(icon, 18));
        return made;
    };
    m_startDate = button(u"start-date"_s, u"calendar_today"_s);
    m_startTime = button(u"start-time"_s, u"schedule"_s);
    m_endDate = button(u"end-date"_s, u"calendar_today"_s);
    m_endTime = button(u"end-time"_s, u"schedule"_s);
    grid->addWidget(new QLabel(u"From"_s, content), 0, 0, 1, 2);
    grid->addWidget(m_startDate, 1, 0);
    grid->addWidget(m_startTime, 1, 1);
    grid->addWidget(new QLabel(u"To"_s, content), 2, 0, 1, 2);
    grid->addWidget(m_endDate, 3, 0);
    grid->addWidget(m_endTime, 3, 1);
    // The 92 days are written out here and in the error text, so both must change along with
    // HistoryRange::kMaxRangeSeconds.
    auto *note = new QLabel(u"Times are in your local time zone. Select up to 92 days."_s, content);
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 2);
    m_error = new QLabel(content);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(u"color: #e5484d;"_s);
    m_error->setWordWrap(true);
    m_error->hide();
    grid->addWidget(m_error, 5, 0, 1, 2);
    // The scroll area takes the content only after its layout is in place, as QScrollArea requires
    // for the content to show.
    scroll->setWidget(content);
    historyDialogFits(scroll);
    outer->addWidget(scroll);

    auto *box = new QDialogButtonBox(this);
    box->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    // An action role closes nothing by itself, which lets confirm() keep the dialog open when the
    // range is refused.
    QPushButton *load = box->addButton(u"Load history"_s, QDialogButtonBox::ActionRole);
    load->setObjectName(u"history-range-load"_s);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(load, &QPushButton::clicked, this, &HistoryRangeDialog::confirm);
    outer->addWidget(box);

    connect(m_startDate, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_endDate, &QPushButton::clicked, this, [this] { pickDate(false); });
    connect(m_startTime, &QPushButton::clicked, this, [this] { pickTime(true); });
    connect(m_endTime, &QPushButton::clicked, this, [this] { pickTime(false); });
    // Needs all four buttons to exist, so it comes after they are made.
    refresh();
}

QString HistoryRangeDialog::error() const
{
    // Asks for the label's own hidden flag rather than its visibility, so an error is reported
    // even while the dialog itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void HistoryRangeDialog::setStart(const QDateTime &start)
{
    m_start = start;
    // A message about the previous ends no longer applies once one of them changes. The new pair
    // is not checked until confirm().
    m_error->hide();
    refresh();
}

void HistoryRangeDialog::setEnd(const QDateTime &end)
{
    m_end = end;
    m_error->hide();
    refresh();
}

void HistoryRangeDialog::confirm()
{
    // The current time is read at each press, so an end is measured against the moment of loading,
    // not the moment the dialog opened.
    const auto checked = HistoryRange::customRange(m_start, m_end, QDateTime::currentDateTime());
    if (const QString *error = std::get_if<QString>(&checked)) {
        m_error->setText(*error);
        m_error->show();
        return;
    }
    // Stored before accept(), since handlers of the accepted signal run inside that call and may
    // read chosen().
    m_chosen = std::get<AssetHistoryWindow>(checked);
    accept();
}

void HistoryRangeDialog::refresh()
{
    const auto date = [](const QDateTime &time) { return HistoryRange::dayText(time.date()); };
    const auto clock = [](const QDateTime &time) { return time.time().toString(u"HH:mm:ss"_s); };
    m_startDate->setText(date(m_start));
    m_startTime->setText(clock(m_start));
    m_endDate->setText(date(m_end));
    m_endTime->setText(clock(m_end));
}

void HistoryRangeDialog::pickDate(bool start)
{
    const QDateTime current = start ? m_start : m_end;
    // The callback runs later, when this dialog may be gone or closed; the guarded pointer turns
    // null on deletion, and a pick for a hidden dialog is dropped.
    const QPointer<HistoryRangeDialog> self(this);
    HistoryDayPicker::open(this, epochDay(), current.date(), QDate::currentDate(), u"Select date"_s,
                           [self, start, current](QDate day) {
                               if (!self || !self->isVisible())
                                   return;
                               // The new day keeps the old hour and minute but drops the seconds:
                               // 5 March 15:04:09 moved to 7 March becomes 7 March 15:04:00.
                               const QDateTime value(
                                   day, QTime(current.time().hour(), current.time().minute()));
                               start ? self->setStart(value) : self->setEnd(value);
                           });
}

void HistoryRangeDialog::pickTime(bool start)
{
    const QDateTime current = start ? m_start : m_end;
    const QPointer<HistoryRangeDialog> self(this);
    HistoryTimePicker::open(this, current.time(), [self, start, current](QTime time) {
        if (!self || !self->isVisible())
            return;
        // The counterpart of pickDate(): the day stays and the clock time is replaced, again with
        // zero seconds.
        const QDateTime value(current.date(), QTime(time.hour(), time.minute()));
        start ? self->setStart(value) : self->setEnd(value);
    });
}

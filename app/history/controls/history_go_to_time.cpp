/*
 * Lets the user type a local time and choose a date, and turns the two into a moment inside the
 * replay interval. The form holds the values and the checks and knows no widgets; the dialog
 * copies each edit into it and, through showState(), copies its date and error back out. Go and
 * Enter both run the dialog's submit(), which closes it only when the form yields a moment.
 */
#include "app/history/controls/history_go_to_time.h"

#include "app/history/controls/history_dialog_look.h"
#include "app/history/controls/history_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/controls/history_time_format.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

const QString HistoryGoToTimeForm::kBadTime
    = QStringLiteral("Enter a time from 00:00:00 to 23:59:59.");
const QString HistoryGoToTimeForm::kOutsideInterval
    = QStringLiteral("Choose a time within the replay interval.");

HistoryGoToTimeForm::HistoryGoToTimeForm(HistoryInstant position, HistoryInstant intervalStart,
                                         HistoryInstant intervalEnd)
    : m_date(HistoryTimeFormat::localDate(position))
    , m_timeText(HistoryTimeFormat::_clock(position))
    , m_start(intervalStart)
    , m_end(intervalEnd)
{ }

QDate HistoryGoToTimeForm::firstDate() const
{
    return HistoryTimeFormat::localDate(m_start);
}

QDate HistoryGoToTimeForm::lastDate() const
{
    return HistoryTimeFormat::localDate(m_end);
}

void HistoryGoToTimeForm::setChosenDate(QDate date)
{
    m_date = date;
    // The error may have been about the old date, so it no longer holds.
    m_error.reset();
}

std::optional<HistoryInstant> HistoryGoToTimeForm::submit()
{
    // Seconds are optional and the hour may have one digit: "9:05" gives 9, 5 and, from the empty
    // third capture, 0 seconds.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = pattern.match(m_timeText.trimmed());
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.captured(3).toInt();
    // Without a match the captures are empty and convert to 0, so the numbers alone would pass as
    // 00:00:00; hasMatch() tells the two apart.
    if (!match.hasMatch() || hours > 23 || minutes > 59 || seconds > 59) {
        m_error = kBadTime;
        return std::nullopt;
    }
    const HistoryInstant moment = HistoryTimeFormat::instantAt(m_date, hours, minutes, seconds);
    // The calendar bounds only the date, so a valid time can still miss the interval. From 22:00
    // on one day to 02:00 on the next, "12:00" fails on both dates.
    if (moment < m_start || moment > m_end) {
        m_error = kOutsideInterval;
        return std::nullopt;
    }
    m_error.reset();
    return moment;
}

HistoryGoToTimeDialog::HistoryGoToTimeDialog(HistoryGoToTimeForm form, QWidget *parent)
    : QDialog(parent)
    , m_form(std::move(form))
{
    setWindowTitle(QStringLiteral("Go to replay time"));
    historyDialogLook(this);
    auto *content = new QWidget;
    content->setFixedWidth(360);
    auto *column = new QVBoxLayout(content);

    // The text stays empty here; showState() at the end of the constructor fills it from the form.
    m_dateButton = new QPushButton(historyThemedIcon(QStringLiteral("calendar_today"), 18), {});
    m_dateButton->setObjectName(QStringLiteral("history-replay-time-date"));
    connect(m_dateButton, &QPushButton::clicked, this, &HistoryGoToTimeDialog::pickDate);
    column->addWidget(m_dateButton);

    auto *fieldLabel = new QLabel(QStringLiteral("Local time (HH:mm:ss)"));
    column->addWidget(fieldLabel);
    m_time = new QTimeEdit;
    m_time->setObjectName(QStringLiteral("history-replay-time-input"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Set before timeChanged is connected, so filling the field does not write back into the form.
    m_time->setTime(QTime::fromString(m_form.timeText(), QStringLiteral("HH:mm:ss")));
    fieldLabel->setBuddy(m_time);
    connect(m_time, &QTimeEdit::timeChanged, this, [this] { m_form.setTimeText(m_time->text()); });
    // The signal comes from the line edit that the time edit builds inside itself, which is why it
    // is looked up as a child.
    connect(m_time->findChild<QLineEdit *>(), &QLineEdit::returnPressed, this,
            &HistoryGoToTimeDialog::submit);
    column->addWidget(m_time);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("history-replay-time-error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: #E5484D;"));
    column->addWidget(m_error);

    auto *interval = new QLabel(HistoryTimeFormat::_formatDateTime(m_form.intervalStart())
                                + QStringLiteral(" – ")
                                + HistoryTimeFormat::_formatDateTime(m_form.intervalEnd()));
    interval->setTextFormat(Qt::PlainText);
    QFont small = interval->font();
    small.setPointSizeF(small.pointSizeF() * 13 / 14);
    interval->setFont(small);
    column->addWidget(interval);
    auto *note
        = new QLabel(QStringLiteral("Event buttons jump between stops and ignition changes."));
    note->setWordWrap(true);
    column->addWidget(note);

    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    historyDialogFits(scroll);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *go = buttons->addButton(QStringLiteral("Go"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("history-replay-time-go"));
    go->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(go, &QPushButton::clicked, this, &HistoryGoToTimeDialog::submit);
    auto *layout = new QVBoxLayout(this);
    // The buttons stay outside the scroll area, so they remain in reach when the content has to
    // scroll.
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    showState();
    m_time->setFocus();
}

void HistoryGoToTimeDialog::submit()
{
    // A failed attempt also clears the moment of an earlier one. The state is shown before the
    // check, so that a refusal leaves the dialog open with its error visible.
    m_moment = m_form.submit();
    showState();
    if (m_moment)
        accept();
}

void HistoryGoToTimeDialog::pickDate()
{
    auto *picker = new QDialog(this);
    picker->setObjectName(QStringLiteral("history-replay-time-calendar"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    historyDialogLook(picker);
    auto *calendar = new QCalendarWidget;
    // The range comes first, since the calendar keeps its selection within it.
    calendar->setDateRange(m_form.firstDate(), m_form.lastDate());
    calendar->setSelectedDate(m_form.chosenDate());
    // A double click or Enter activates a date; a single click only moves the selection and leaves
    // the form alone. The picker is the connection's context, so the handler goes when the picker
    // is deleted.
    connect(calendar, &QCalendarWidget::activated, picker, [this, picker](QDate date) {
        m_form.setChosenDate(date);
        showState();
        picker->accept();
    });
    auto *layout = new QVBoxLayout(picker);
    layout->addWidget(calendar);
    // Returns at once while the picker is still open; the handler above does the rest, and closing
    // deletes the picker.
    picker->open();
}

void HistoryGoToTimeDialog::showState()
{
    m_dateButton->setText(HistoryTimeFormat::mediumDate(m_form.chosenDate()));
    m_error->setText(m_form.error().value_or(QString()));
    m_error->setVisible(m_form.error().has_value());
}

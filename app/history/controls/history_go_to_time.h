#pragma once

#include "app/history/records/asset_history_window.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QTimeEdit;

// What the go-to-time dialog holds while it is open: the chosen local date,
// the time text and the error under the field. Made afresh for each opening
// from the replay position and the replay interval.
class HistoryGoToTimeForm
{
public:
    static const QString kBadTime;
    static const QString kOutsideInterval;

    HistoryGoToTimeForm(HistoryInstant position, HistoryInstant intervalStart,
                        HistoryInstant intervalEnd);

    QDate chosenDate() const { return m_date; }
    QString timeText() const { return m_timeText; }
    const std::optional<QString> &error() const { return m_error; }
    // The dates the picker offers: those of the interval's ends.
    QDate firstDate() const;
    QDate lastDate() const;
    HistoryInstant intervalStart() const { return m_start; }
    HistoryInstant intervalEnd() const { return m_end; }

    // A picked date clears the error.
    void setChosenDate(QDate date);
    // The error stays until the next submit.
    void setTimeText(const QString &text) { m_timeText = text; }
    // The moment to seek to: the chosen date at the typed time, inside the
    // interval (both ends allowed); none sets the error instead.
    std::optional<HistoryInstant> submit();

private:
    QDate m_date;
    QString m_timeText;
    std::optional<QString> m_error;
    HistoryInstant m_start;
    HistoryInstant m_end;
};

// "Go to replay time": a date button with a bounded calendar, a time field,
// the interval, a note and "Cancel" / "Go". Accepted only with a moment.
class HistoryGoToTimeDialog : public QDialog
{
    Q_OBJECT
public:
    HistoryGoToTimeDialog(HistoryGoToTimeForm form, QWidget *parent = nullptr);

    const HistoryGoToTimeForm &form() const { return m_form; }
    std::optional<HistoryInstant> moment() const { return m_moment; }
    // What "Go" and Enter in the field do.
    void submit();
    // The date button's calendar, bounded to the interval's dates.
    void pickDate();

private:
    void showState();

    HistoryGoToTimeForm m_form;
    std::optional<HistoryInstant> m_moment;
    QPushButton *m_dateButton = nullptr;
    QTimeEdit *m_time = nullptr;
    QLabel *m_error = nullptr;
};

#pragma once

#include "app/history/records/asset_history_window.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QTime>

#include <functional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QTimeEdit;

// A day picked on a calendar bounded by `first` and `last`. Modal to its
// window, without a nested event loop: `picked` runs once the user chose.
class HistoryDayPicker : public QDialog
{
    Q_OBJECT

public:
    HistoryDayPicker(QDate first, QDate initial, QDate last, const QString &help,
                     QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return m_calendar; }

    static HistoryDayPicker *open(QWidget *parent, QDate first, QDate initial, QDate last,
                                  const QString &help, std::function<void(QDate)> picked);

private:
    QCalendarWidget *m_calendar = nullptr;
};

// An hour and minute picked with a time field.
class HistoryTimePicker : public QDialog
{
    Q_OBJECT

public:
    explicit HistoryTimePicker(QTime initial, QWidget *parent = nullptr);

    QTimeEdit *field() const { return m_field; }

    static HistoryTimePicker *open(QWidget *parent, QTime initial,
                                   std::function<void(QTime)> picked);

private:
    QTimeEdit *m_field = nullptr;
};

// "History date and time": a start and an end, each a date and a time, of
// at most 92 days. "Load history" closes it with the window (an end in the
// future becomes now) or says what is wrong.
class HistoryRangeDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryRangeDialog(const AssetHistoryWindow &window, QWidget *parent = nullptr);

    QDateTime start() const { return m_start; }
    QDateTime end() const { return m_end; }
    // The window chosen; valid once accepted.
    const std::optional<AssetHistoryWindow> &chosen() const { return m_chosen; }
    QString error() const;

    void setStart(const QDateTime &start);
    void setEnd(const QDateTime &end);
    // "Load history".
    void confirm();

private:
    void refresh();
    void pickDate(bool start);
    void pickTime(bool start);

    QDateTime m_start;
    QDateTime m_end;
    std::optional<AssetHistoryWindow> m_chosen;
    QPushButton *m_startDate = nullptr;
    QPushButton *m_startTime = nullptr;
    QPushButton *m_endDate = nullptr;
    QPushButton *m_endTime = nullptr;
    QLabel *m_error = nullptr;
};

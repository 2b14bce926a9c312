#pragma once

#include "app/history/records/asset_history_window.h"

#include <QList>
#include <QWidget>

#include <optional>

class QPainter;

// The ticks of the records that match the event filters, over the replay
// track: one 2 px line per record in time, 20 px high. A tap picks the
// record nearest in time to the tapped moment.
class HistoryEventStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 20;

    explicit HistoryEventStrip(QWidget *parent = nullptr);

    // `times` are the records' times, in order; the strip keeps those
    // within start..end (both included). Handing the same list and ends
    // again repaints nothing.
    void setRecords(const QList<HistoryInstant> &times, HistoryInstant start, HistoryInstant end);
    // Places in the given list of the kept records.
    const QList<int> &kept() const { return m_kept; }

    // The kept record nearest the moment at `fraction` (kept to 0..1) of
    // start..end: its place in `kept`, the earlier one on a tie; none
    // without records.
    static std::optional<int> pick(const QList<HistoryInstant> &kept, HistoryInstant start,
                                   HistoryInstant end, double fraction);
    // The ticks of `times` inside `rect`; nothing for a span under 1 µs.
    static void paintTicks(QPainter &painter, const QRectF &rect,
                           const QList<HistoryInstant> &times, HistoryInstant start,
                           HistoryInstant end);

Q_SIGNALS:
    // A place in the list given to setRecords().
    void picked(int record);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<HistoryInstant> m_source;
    QList<int> m_kept;
    QList<HistoryInstant> m_keptTimes;
    HistoryInstant m_start;
    HistoryInstant m_end;
};

#pragma once

#include "app/history/replay/history_events.h"

#include <QWidget>

#include <array>

class HistoryChip;
class QLabel;
class QPushButton;

// What the event controls show: the active filters, each filter's count,
// whether a history is loaded, and the matching records with how many of
// them lack a GPS fix.
struct HistoryEventControlsState
{
    HistoryEventFilters active;
    std::array<int, 4> counts {};
    bool historyLoaded = false;
    int matching = 0;
    int withoutGpsFix = 0;
};

// The event filter row: one chip per filter with its count, "Clear filters"
// while any is active, and one line of explanation. Compact: one row that
// scrolls sideways; otherwise the chips wrap and the line follows below.
class HistoryEventControls : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryEventControls(bool compact = false, QWidget *parent = nullptr);

    void setState(const HistoryEventControlsState &state);
    HistoryChip *chip(HistoryEventFilter filter) const;
    QString explanation() const;

    static QString chipLabel(HistoryEventFilter filter, int count);
    static QString explanationText(const HistoryEventControlsState &state);

Q_SIGNALS:
    // The user turned a chip on or off.
    void filterToggled(HistoryEventFilter filter, bool on);
    void clearRequested();

private:
    std::array<HistoryChip *, 4> m_chips {};
    QPushButton *m_clear = nullptr;
    QLabel *m_explanation = nullptr;
};

// The Material icon name of a filter's icon.
QString historyEventFilterIconName(HistoryEventFilter filter);

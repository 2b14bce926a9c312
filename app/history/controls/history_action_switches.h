#pragma once

#include "app/history/controls/history_chip.h"

#include <optional>

// The "Events" switch of the history actions: shows or hides the event
// controls, and names the records that match the active filters.
class HistoryEventsToggle : public HistoryChip
{
    Q_OBJECT
public:
    explicit HistoryEventsToggle(QWidget *parent = nullptr);

    // "Events", or "Events (n)" while filters are active.
    static QString label(std::optional<int> matching);
    // The matching records while any filter is active, else none.
    void setMatching(std::optional<int> matching);
};

// The "All icons" switch: on while the map draws every location.
class HistoryAllIconsSwitch : public HistoryChip
{
    Q_OBJECT
public:
    explicit HistoryAllIconsSwitch(QWidget *parent = nullptr);
};

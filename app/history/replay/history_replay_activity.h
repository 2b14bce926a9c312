#pragma once

#include "app/history/records/asset_history.h"

#include <QJsonObject>
#include <QRgb>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// What an asset was doing at a moment of its history, as the replay slider
// paints it. The order is the legend's.
enum class HistoryReplayActivityType { ignition, movement, stopped, stop, unknown };

inline constexpr HistoryReplayActivityType historyReplayActivityTypes[]
    = {HistoryReplayActivityType::ignition, HistoryReplayActivityType::movement,
       HistoryReplayActivityType::stopped, HistoryReplayActivityType::stop,
       HistoryReplayActivityType::unknown};

// The legend's and the spoken slider's words for a type.
QString historyReplayActivityLabel(HistoryReplayActivityType type);
// The band colour (ARGB) that the track and the legend share; `unknown` is
// the empty track's colour.
QRgb historyReplayActivityColour(HistoryReplayActivityType type);

// One stretch of the replay slider in one colour, in UTC.
struct HistoryReplayBand
{
    HistoryInstant start;
    HistoryInstant end;
    HistoryReplayActivityType type = HistoryReplayActivityType::unknown;

    friend bool operator==(const HistoryReplayBand &, const HistoryReplayBand &) = default;
};

// The activity bands of one history, from its first to its last record:
// in time order, each starting where the one before ends, no two
// neighbours of one type. Copies share the bands.
class HistoryReplayTimeline
{
public:
    // No start, no end, no bands.
    HistoryReplayTimeline();

    // Trips come from `analysis` (the platform's analysis sections by name)
    // when its "trips" section is ready, complete and wholly readable; else
    // from the history's own ignition and movement trips. Stops within
    // trips follow the history's stop rule.
    static HistoryReplayTimeline fromHistory(const AssetHistory &history,
                                             const QJsonObject &analysis = {});

    std::optional<HistoryInstant> start() const { return m_start; }
    std::optional<HistoryInstant> end() const { return m_end; }
    std::span<const HistoryReplayBand> bands() const { return *m_bands; }

    // The activity of the first band that ends after `instant` (the last
    // band's at the very end); `unknown` outside the timeline or without
    // bands.
    HistoryReplayActivityType activityAt(HistoryInstant instant) const;

private:
    HistoryReplayTimeline(std::optional<HistoryInstant> start, std::optional<HistoryInstant> end,
                          std::vector<HistoryReplayBand> bands);

    std::optional<HistoryInstant> m_start;
    std::optional<HistoryInstant> m_end;
    std::shared_ptr<const std::vector<HistoryReplayBand>> m_bands;
};

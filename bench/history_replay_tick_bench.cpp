// One replay tick over a week of reports every 3 s, with two event filters
// on: the controller advances, the selection follows it, the replay bar
// updates, and the history map repaints at 1600 x 1000 offscreen. Beside
// it, a plain QPainter drawing the same route at the same camera: what the
// map's repaint would cost without its caches.
#include "app/history/controls/history_event_filter_state.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/map/history_map_view.h"
#include "app/history/records/asset_history.h"
#include "app/history/replay/history_events.h"
#include "app/history/replay/history_replay.h"
#include "history_fixture.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/tile_map_widget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Ticks only when the benchmark says so.
class ManualClock : public HistoryReplayClock
{
public:
    void start(std::function<void()>) override { }
    void stop() override { }
    void resetStopwatch() override { }
    std::chrono::microseconds stopwatch() const override { return {}; }
};

const QSize kMapSize(1600, 1000);

// The screen's replay parts over the week, made once.
struct ReplayScreen
{
    ReplayScreen()
        : history(AssetHistory::fromJson(historyWeekReply()))
        , index(history)
        , controller(history, std::make_unique<ManualClock>())
        , view(selection)
        , bar(filters, [this] {
            return HistoryEventFilterInputs {&history, &index, std::nullopt};
        })
    {
        HistoryEventFilters on;
        on.insert(HistoryEventFilter::ignition);
        on.insert(HistoryEventFilter::stops);
        filters.setActive(on);
        selection.setHistory(history, &controller);
        view.resize(kMapSize);
        view.setHistory(history, &index, nullptr, std::nullopt);
        view.setEventFilters(on);
        view._fit();
        bar.resize(kMapSize.width(), 240);
        bar.setReplay(&controller, HistoryReplayTimeline::fromHistory(history));
        QObject::connect(&selection, &HistoryMapSelection::changed, &bar,
                         &HistoryReplayBar::refresh);
        controller.setLoop(true);
        controller.setSpeed(60);
        controller.play();
    }

    AssetHistory history;
    HistoryEventIndex index;
    HistoryReplayController controller;
    HistoryMapSelection selection;
    HistoryEventFilterState filters;
    HistoryMapView view;
    HistoryReplayBar bar;
};

// Made on first use and kept to the end of the process: its widgets must not
// outlive the application object, which main() destroys first.
ReplayScreen &screen()
{
    static ReplayScreen *made = new ReplayScreen;
    return *made;
}

void BM_HistoryReplayTick(benchmark::State &state)
{
    ReplayScreen &replay = screen();
    QImage frame(kMapSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        replay.controller.advance(100ms);
        QPainter painter(&frame);
        replay.view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["records"] = double(replay.history.records().size());
    state.counters["drawn"] = double(replay.view.model().mapRecords().size());
}
BENCHMARK(BM_HistoryReplayTick)->Unit(benchmark::kMillisecond);

void BM_PlainRouteDrawing(benchmark::State &state)
{
    ReplayScreen &replay = screen();
    const MapTransform transform = replay.view.map()->transform();
    QImage frame(kMapSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(QColor::fromRgba(0xFF00A2FF), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF route;
        route.reserve(qsizetype(replay.history.positionedRecords().size()));
        for (const AssetHistoryRecord *record : replay.history.positionedRecords())
            route.append(transform.toView({*record->latitude(), *record->longitude()}));
        painter.drawPolyline(route);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PlainRouteDrawing)->Unit(benchmark::kMillisecond);

const HistoryBenchRatios kRatios({
    {"BM_HistoryReplayTick", 8.0, "advance, listener, bar and map repaint; goal: under 1x (8 ms)"},
    {"BM_HistoryReplayTick", std::string("BM_PlainRouteDrawing"),
     "beside a plain QPainter drawing of the same route"},
});

} // namespace

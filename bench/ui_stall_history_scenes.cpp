/*
 * Builds one week of history data and a window on first use, then lets each scene show a view of
 * it and wait for a real paint. The opening scenes replace the previous panel, so each starts from
 * a new one; the drag instead goes on with the panel that is there, so the gauges must have been
 * opened just before. All scenes share the one week, and the first scene called also pays for
 * building it. After the release function has run, another scene would build it anew.
 */
#include "bench/ui_stall_history_scenes.h"

#include "app/history/panels/history_panel.h"
#include "app/history/panels/history_panel_formats.h"
#include "app/history/trips_stops/history_trips_stops_content.h"
#include "bench/history_fixture.h"
#include "tools/demo_platform/routes/history_fixture.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QEvent>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The window owns the widgets through Qt's parent links, and the guarded pointers turn null when a
// widget goes. Members are destroyed in reverse order, so the window and its children go before
// the history and asset.
struct HistoryWeek
{
    std::optional<AssetHistory> history;
    std::optional<LiveMapAsset> asset;
    QJsonObject analysis;
    std::unique_ptr<QWidget> window;
    QPointer<HistoryPanel> panel;
    QPointer<HistoryTripsStopsContent> tripsAndStops;
};

std::unique_ptr<HistoryWeek> &weekSlot()
{
    static std::unique_ptr<HistoryWeek> slot;
    return slot;
}

// The bench's week, with the platform's trip summaries of it, in a window
// as large as a desktop history tab's record column and map.
HistoryWeek &week()
{
    std::unique_ptr<HistoryWeek> &slot = weekSlot();
    if (slot)
        return *slot;
    slot = std::make_unique<HistoryWeek>();
    slot->history = AssetHistory::fromJson(historyWeekReply());
    slot->asset = LiveMapAsset::fromJson(u"7"_s, QJsonObject {{u"reference"_s, u"TRUCK-7"_s}});
    // The range runs from midnight UTC on 1 May to the last millisecond of 7 May: 7 * 86,400,000 -
    // 1 = 604,799,999 ms after the start.
    const qint64 start = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const QJsonArray items
        = demohistory::tripSummaries({-27.47, 153.02}, start, start + 7LL * 86'400'000 - 1);
    slot->analysis
        = {{u"trips"_s,
            QJsonObject {
                {u"state"_s, u"ready"_s}, {u"items"_s, items}, {u"total_items"_s, items.size()}}}};
    slot->window = std::make_unique<QWidget>();
    // Constructed with the window as parent, the layout installs itself there; freshPanel later
    // reaches it through layout().
    new QVBoxLayout(slot->window.get());
    slot->window->resize(1200, 800);
    slot->window->show();
    return *slot;
}

// Needs at least one record, since the time shown is the last record's. The trips content is
// whatever the week holds at this moment, so a scene that uses it must set it before calling this.
HistoryPanelInputs inputsOf(HistoryWeek &shown, HistoryPanelType type)
{
    HistoryPanelInputs inputs(*shown.asset);
    inputs.type = type;
    inputs.history = shown.history;
    inputs.time = shown.history->records().back().time();
    inputs.selectRecord = [](const AssetHistoryRecord *) {};
    inputs.tripsAndStopsContent = shown.tripsAndStops;
    return inputs;
}

// A fresh panel host in the window, as a history screen opens with.
HistoryPanel *freshPanel(HistoryWeek &shown)
{
    // Deleting a null pointer does nothing, which covers the first call. Afterwards both guarded
    // pointers are null, so no scene picks up the previous one's trips content.
    delete shown.panel;
    delete shown.tripsAndStops;
    auto *panel = new HistoryPanel(shown.window.get());
    shown.window->layout()->addWidget(panel);
    // Qualified because the panel's own show(), which takes inputs, hides the one of QWidget.
    panel->QWidget::show();
    shown.panel = panel;
    return panel;
}

// Counts the paints of a widget.
class Paints : public QObject
{
public:
    // The watched widget is also the parent, so the counter is deleted along with it.
    explicit Paints(QWidget *watched)
        : QObject(watched)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget, which still paints as usual.
        return false;
    }
};

// Waits until `find` gives a widget that `ready` accepts, and then until it
// has painted.
QCoro::Task<void> untilPainted(std::function<QWidget *()> find,
                               std::function<bool(QWidget *)> ready = {})
{
    QPointer<QWidget> found;
    // Looks again after each sleep, as the widget may be created late or replaced. The sleep gives
    // the event loop its turns; there is no time limit here, so the caller has to set one.
    while (!(found = find()) || (ready && !ready(found)))
        co_await QCoro::sleepFor(1ms);
    auto *paints = new Paints(found);
    // The widget may have painted before the counter was attached, so a new paint is requested;
    // otherwise the wait might not end.
    found->update();
    // The pointer is tested first: if the widget is gone, so is its counter, and the wait ends
    // without reading it.
    while (found && paints->count == 0)
        co_await QCoro::sleepFor(1ms);
}

template<typename Child> std::function<QWidget *()> child(QWidget *root, QString name)
{
    // Held weakly, so a search after the root's deletion gives null instead of touching a dead
    // widget.
    QPointer<QWidget> held(root);
    return [held, name]() -> QWidget * { return held ? held->findChild<Child *>(name) : nullptr; };
}

// Until the gauges have painted their readings at `at`.
QCoro::Task<void> untilReadingsShown(HistoryPanel *panel, HistoryInstant at)
{
    const QString text = u"Readings at "_s + historyPanelDateTime(at)
        + u". Move the replay timeline to inspect a different time."_s;
    // The cast holds because the finder below looks for a QLabel only. Comparing the whole
    // sentence keeps a paint of an earlier time from ending the wait.
    const auto shown
        = [text](QWidget *label) { return static_cast<QLabel *>(label)->text() == text; };
    QCoro::Task<void> painted = untilPainted(child<QLabel>(panel, u"history-gauges-time"_s), shown);
    co_await std::move(painted);
}

// The gauges' time of each step of the drag.
HistoryInstant dragged(const HistoryWeek &shown, int step)
{
    // Step 0 is the last record's time; step 20 lies 20 * 6 = 120 minutes before it.
    return shown.history->records().back().time() - std::chrono::minutes(6) * step;
}

constexpr int kDragSteps = 20;

} // namespace

QCoro::Task<void> openHistoryUsageGraph()
{
    HistoryWeek &shown = week();
    HistoryPanel *panel = freshPanel(shown);
    panel->show(inputsOf(shown, HistoryPanelType::usageGraph));
    QCoro::Task<void> painted = untilPainted(child<QWidget>(panel, u"history-usage-chart"_s));
    co_await std::move(painted);
}

QCoro::Task<void> openHistoryDataList()
{
    HistoryWeek &shown = week();
    HistoryPanel *panel = freshPanel(shown);
    panel->show(inputsOf(shown, HistoryPanelType::dataList));
    const auto table = child<QTableView>(panel, u"history-data-table"_s);
    // A table view paints its cells on its viewport, so paint events have to be counted there and
    // not on the view itself.
    const auto viewport = [table]() -> QWidget * {
        auto *view = static_cast<QTableView *>(table());
        return view ? view->viewport() : nullptr;
    };
    // The viewport's parent is the table view. Requiring a row keeps the paint of a still empty
    // table from ending the scene.
    const auto listed = [](QWidget *shown) {
        auto *view = static_cast<QTableView *>(shown->parentWidget());
        return view->isVisible() && view->model()->rowCount() > 0;
    };
    QCoro::Task<void> painted = untilPainted(viewport, listed);
    co_await std::move(painted);
}

QCoro::Task<void> openHistoryTripsAndStops()
{
    HistoryWeek &shown = week();
    HistoryPanel *panel = freshPanel(shown);
    auto *content = new HistoryTripsStopsContent(nullptr, {}, shown.window.get());
    content->hide();
    // Has to be set before inputsOf() below, which copies this pointer into the panel's inputs.
    shown.tripsAndStops = content;
    // As the screen hands the view its source, then the host shows it.
    content->setSource({.history = shown.history, .analysis = shown.analysis});
    panel->show(inputsOf(shown, HistoryPanelType::tripsAndStops));
    QCoro::Task<void> painted
        = untilPainted(child<QWidget>(content, u"history-trips-stops-row-0"_s));
    co_await std::move(painted);
}

QCoro::Task<void> showHistoryGaugesAtTheEnd()
{
    HistoryWeek &shown = week();
    HistoryPanel *panel = freshPanel(shown);
    panel->show(inputsOf(shown, HistoryPanelType::gauges));
    QCoro::Task<void> painted = untilReadingsShown(panel, dragged(shown, 0));
    co_await std::move(painted);
}

QCoro::Task<void> dragHistoryGaugesBackwards()
{
    // No fresh panel here: the one left by showHistoryGaugesAtTheEnd() is moved, and the pointer
    // is null if no scene has opened one.
    HistoryWeek &shown = week();
    HistoryPanelInputs inputs = inputsOf(shown, HistoryPanelType::gauges);
    for (int step = 1; step <= kDragSteps; ++step) {
        inputs.time = dragged(shown, step);
        shown.panel->show(inputs);
        // About one frame at 60 Hz, in which the loop can paint. The steps between are not waited
        // for; only the last one's reading is.
        co_await QCoro::sleepFor(16ms);
    }
    QCoro::Task<void> painted = untilReadingsShown(shown.panel, dragged(shown, kDragSteps));
    co_await std::move(painted);
}

void releaseHistoryStallScenes()
{
    weekSlot().reset();
}

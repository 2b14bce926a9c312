/*
 * Holds the graph's state: the history and its series, the labels of the graphs shown, the cursor,
 * the selection and the controller of the visible window. setHistory() has to come first, as it
 * creates the controller; before that the window is empty and zoom, pan and selection change
 * nothing. Pointer positions become instants in timeAt(), and window changes made here pass
 * through setWindow() to the controller. Graphs refer to series by label, so a choice can carry
 * over to the next history.
 */
#include "app/history/graph/history_usage_graph_model.h"

#include <algorithm>
#include <cmath>

using std::chrono::microseconds;

namespace {

// The length in microseconds, the unit of the one-second limit, 1'000'000, used below.
qint64 span(const AssetHistoryWindow &window)
{
    return (window.end() - window.start()).count();
}

} // namespace

// Labels that the new history also has are kept, so the user's comparison survives; if none is
// left, the first series is shown. History and series are assigned before fullWindow() is called,
// because it reads both. The overview cache goes too, as its keys point to the old series.
void HistoryUsageGraphModel::setHistory(const AssetHistory &history, HistoryChartSeriesList series)
{
    if (m_history && m_history->sameAs(history))
        return;
    m_history = history;
    m_series = std::move(series);
    m_labels.removeIf([this](const QString &label) {
        return std::none_of(m_series.begin(), m_series.end(),
                            [&](const auto &series) { return series->label() == label; });
    });
    if (m_labels.isEmpty() && !m_series.empty())
        m_labels << m_series.front()->label();
    m_controller.reset();
    m_overviews.clear();
    if (const std::optional<AssetHistoryWindow> full = fullWindow())
        m_controller = std::make_unique<HistoryGraphWindowController>(*full);
    m_hover.reset();
    m_pinned.reset();
    m_selection.reset();
}

// The same time again leaves the pin alone, so a repeated show() doesn't move the cursor; a new
// time overrides it.
void HistoryUsageGraphModel::setTime(std::optional<HistoryInstant> time)
{
    if (time == m_time)
        return;
    m_time = time;
    m_pinned.reset();
}

// Spans both points and records: points from 10:05 to 10:50 and records from 10:00 to 10:40 give
// 10:00 to 10:50. Only the first and last of each are looked at, which relies on their being in
// time order.
std::optional<AssetHistoryWindow> HistoryUsageGraphModel::fullWindow() const
{
    if (m_series.empty())
        return std::nullopt;
    std::optional<HistoryInstant> first;
    std::optional<HistoryInstant> last;
    const auto include = [&](HistoryInstant from, HistoryInstant to) {
        first = first ? std::min(*first, from) : from;
        last = last ? std::max(*last, to) : to;
    };
    for (const auto &series : m_series) {
        if (!series->points().empty())
            include(series->points().front().time, series->points().back().time);
    }
    if (!m_history->records().empty())
        include(m_history->records().front().time(), m_history->records().back().time());
    return AssetHistoryWindow::range(*first, *last);
}

const HistoryChartSeries *HistoryUsageGraphModel::graphSeries(int graph) const
{
    if (graph < 0 || graph >= m_labels.size() || m_series.empty())
        return nullptr;
    const QString &label = m_labels[graph];
    for (const auto &series : m_series) {
        if (series->label() == label)
            return series.get();
    }
    // The first graph falls back on the first series.
    return graph == 0 ? m_series.front().get() : nullptr;
}

AssetHistoryWindow HistoryUsageGraphModel::window() const
{
    if (!m_controller)
        return AssetHistoryWindow::range(HistoryInstant(), HistoryInstant());
    return m_controller->visibleWindow();
}

// The pointer comes before a pinned instant, and that before the time set from outside.
std::optional<HistoryInstant> HistoryUsageGraphModel::cursor() const
{
    if (m_hover)
        return m_hover;
    if (m_pinned)
        return m_pinned;
    return m_time;
}

HistoryGraphReading HistoryUsageGraphModel::reading(int graph) const
{
    const HistoryChartSeries *series = graphSeries(graph);
    if (!series)
        return {};
    const AssetHistoryWindow shown = window();
    return HistoryGraphReading::at(*series, shown.start(), shown.end(), cursor());
}

std::shared_ptr<const HistoryChartSeries::Points> HistoryUsageGraphModel::overviewSamples()
{
    const HistoryChartSeries *series = graphSeries(0);
    if (!series || !m_controller)
        return std::make_shared<const HistoryChartSeries::Points>();
    // Kept per series, so rebuilding the navigator doesn't sample again. The full window stays the
    // same until setHistory(), which clears the cache.
    auto &samples = m_overviews[series];
    if (!samples) {
        const AssetHistoryWindow &full = m_controller->fullWindow();
        // A history of a single instant has a span of 0; at least one microsecond is passed on.
        samples = series->drawingPoints(512, full.start(), std::max<qint64>(1, span(full)));
    }
    return samples;
}

// Returns the record nearest to the time, the earlier one on a tie: with records at 10, 20 and 30
// s, 15 gives 10, 16 gives 20, and 40 gives 30. The time is pinned even without records. The
// pointer leads into the stored history and ends with it.
const AssetHistoryRecord *HistoryUsageGraphModel::seek(HistoryInstant time)
{
    m_pinned = time;
    if (!m_history || m_history->records().empty())
        return nullptr;
    const std::vector<AssetHistoryRecord> &records = m_history->records();
    const auto later = std::lower_bound(
        records.begin(), records.end(), time,
        [](const AssetHistoryRecord &record, HistoryInstant at) { return record.time() < at; });
    if (later == records.begin())
        return &*later;
    const auto earlier = std::prev(later);
    if (later == records.end() || time - earlier->time() <= later->time() - time)
        return &*earlier;
    return &*later;
}

QStringList HistoryUsageGraphModel::choices(int graph) const
{
    QStringList labels;
    for (const auto &series : m_series) {
        const qsizetype shown = m_labels.indexOf(series->label());
        if (shown < 0 || shown == graph)
            labels << series->label();
    }
    return labels;
}

// A label that another graph shows isn't among the choices and is ignored, which keeps the labels
// distinct.
void HistoryUsageGraphModel::choose(int graph, const QString &label)
{
    if (graph >= 0 && graph < m_labels.size() && choices(graph).contains(label))
        m_labels[graph] = label;
}

bool HistoryUsageGraphModel::canCompare() const
{
    return m_labels.size() < maximumGraphs && std::size_t(m_labels.size()) < m_series.size();
}

void HistoryUsageGraphModel::addComparison()
{
    if (!canCompare())
        return;
    for (const auto &series : m_series) {
        if (!m_labels.contains(series->label())) {
            m_labels << series->label();
            return;
        }
    }
}

void HistoryUsageGraphModel::removeGraph(int graph)
{
    if (m_labels.size() > 1 && graph >= 0 && graph < m_labels.size())
        m_labels.removeAt(graph);
}

bool HistoryUsageGraphModel::canZoomIn() const
{
    return m_controller && span(window()) > 1'000'000;
}

bool HistoryUsageGraphModel::canZoomOut() const
{
    return m_controller
        && !HistoryGraphWindowController::same(window(), m_controller->fullWindow());
}

// Scales the span between one second and the full range. From 1.5 s, a factor of 0.5 would give
// 0.75 s and is raised to 1 s. If the full range is itself shorter, both limits equal it, which
// keeps the clamp's bounds in order. The new window is centred on the pin or set time if visible,
// otherwise on the middle; the hover plays no part.
void HistoryUsageGraphModel::zoom(double factor)
{
    if (!m_controller)
        return;
    const AssetHistoryWindow shown = window();
    const qint64 full = span(m_controller->fullWindow());
    const qint64 current = span(shown);
    const qint64 target = std::clamp<qint64>(std::llround(double(current) * factor),
                                             std::min<qint64>(full, 1'000'000), full);
    const std::optional<HistoryInstant> at = m_pinned ? m_pinned : m_time;
    const HistoryInstant middle
        = at && shown.contains(*at) ? *at : shown.start() + microseconds(current / 2);
    setWindow(middle - microseconds(target / 2), target);
}

bool HistoryUsageGraphModel::canPanEarlier() const
{
    return m_controller && window().start() > m_controller->fullWindow().start();
}

bool HistoryUsageGraphModel::canPanLater() const
{
    return m_controller && window().end() < m_controller->fullWindow().end();
}

// Moves by half the span, so half of the old view stays in sight: 10:00 to 10:10 becomes 10:05 to
// 10:15.
void HistoryUsageGraphModel::pan(int direction)
{
    if (!m_controller)
        return;
    const AssetHistoryWindow shown = window();
    const qint64 current = span(shown);
    setWindow(shown.start() + microseconds(direction * (current / 2)), current);
}

// Position 150 of 600 in a 60 s window is 15 s after its start. Positions outside the chart give
// the window's ends, and a chart without width gives the start.
HistoryInstant HistoryUsageGraphModel::timeAt(double x, double width) const
{
    const AssetHistoryWindow shown = window();
    const double fraction = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return shown.start() + microseconds(std::llround(double(span(shown)) * fraction));
}

// Keeps the anchor both as an instant, for the new window, and as a pixel, to tell a click from a
// drag later.
void HistoryUsageGraphModel::beginSelection(int graph, double x, double width)
{
    m_hover.reset();
    const HistoryInstant at = timeAt(x, width);
    const double clamped = std::clamp(x, 0.0, std::max(width, 0.0));
    m_selection = Selection {graph, at, clamped, clamped, at};
}

void HistoryUsageGraphModel::updateSelection(int graph, double x, double width)
{
    if (!m_selection || m_selection->graph != graph)
        return;
    m_selection->current = timeAt(x, width);
    m_selection->currentX = std::clamp(x, 0.0, std::max(width, 0.0));
}

// The selection is taken out first, so it is gone whichever way this ends.
void HistoryUsageGraphModel::finishSelection()
{
    const std::optional<Selection> selection = std::exchange(m_selection, std::nullopt);
    if (!selection || !m_controller)
        return;
    // A click, not a drag.
    if (std::abs(selection->currentX - selection->anchorX) < 8
        || selection->current == selection->anchor)
        return;
    const HistoryInstant low = std::min(selection->current, selection->anchor);
    const HistoryInstant high = std::max(selection->current, selection->anchor);
    const qint64 selected = (high - low).count();
    const qint64 minimum = std::min<qint64>(span(m_controller->fullWindow()), 1'000'000);
    const qint64 target = std::max(selected, minimum);
    // A selection that is too short is widened evenly: 0.4 s becomes 1 s, starting 0.3 s earlier.
    setWindow(low - microseconds((target - selected) / 2), target);
}

bool HistoryUsageGraphModel::cancelSelection()
{
    return std::exchange(m_selection, std::nullopt).has_value();
}

// Needs a controller; zoom(), pan() and finishSelection() check for one before calling.
void HistoryUsageGraphModel::setWindow(HistoryInstant start, qint64 span)
{
    m_controller->setWindow(AssetHistoryWindow::range(start, start + microseconds(span)));
}

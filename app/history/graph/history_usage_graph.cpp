/*
 * Shows a history's numeric readings as a stack of charts over one time window, with controls to
 * inspect, select, zoom, pan, undo and replay. show() has the series read in the background, and
 * prepare() hands them to the model and calls rebuild(), which lays out the widgets from the
 * model's state. Gestures and buttons change the model or its window controller, whose changed
 * signal leads to windowChanged() and refresh(), which rewrites texts and enabled states without
 * new widgets. The charts keep no data of their own and ask for it in paintEvent(). A rebuild
 * deletes the current widgets, so handlers inside them queue it instead of calling it.
 */
#include "app/history/graph/history_usage_graph.h"

#include "app/history/controls/history_replay_bar.h"
#include "app/history/graph/history_graph_interval.h"
#include "app/history/graph/history_graph_overview.h"
#include "app/history/panels/history_panel_formats.h"
#include "app/widgets/cv.h"
#include "toolkit/foundation/background_task.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// One graph's plot: paints what the graph hands it and passes the pointer
// back, so every chart shares one cursor and one selection.
class HistoryChartView : public QWidget
{
public:
    HistoryChartView(HistoryUsageGraph *graph, int index, QWidget *parent)
        : QWidget(parent)
        , m_graph(graph)
        , m_index(index)
    {
        // Without tracking, Qt sends moves only while a button is held, and the cursor would not
        // follow a plain hover.
        setMouseTracking(true);
        setMinimumHeight(140);
        // The height is not the layout's to choose: sizeCharts() fixes it, and its lower limit in
        // a shared layout is the same 140 px.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setMode(bool selecting)
    {
        setCursor(selecting ? Qt::CrossCursor : Qt::PointingHandCursor);
    }

protected:
    // Draws the chart first and the selection over it. The selection lives in the model, not in
    // the chart that was dragged, so the band appears on the other charts too.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintHistoryChart(painter, size(), m_graph->chartPaint(m_index));
        const auto &selection = m_graph->model().selection();
        if (!selection)
            return;
        const AssetHistoryWindow window = m_graph->model().window();
        const double span = double((window.end() - window.start()).count());
        // Maps an instant to a pixel of this chart: in a 60 s window on a 300 px chart, an instant
        // 15 s after the start lands at 75. Instants outside the window stop at the edges, and an
        // empty window gives 0 instead of a division by zero.
        const auto x = [&](HistoryInstant at) {
            return span > 0
                ? std::clamp(double((at - window.start()).count()) / span, 0.0, 1.0) * width()
                : 0.0;
        };
        // A drag to the left puts the current end before the anchor, so the ends are sorted to
        // keep the rectangle's width from going negative.
        const double left = std::min(x(selection->anchor), x(selection->current));
        const double right = std::max(x(selection->anchor), x(selection->current));
        QColor fill = CV::brandAccent();
        fill.setAlphaF(0.2f);
        painter.setPen(QPen(CV::brandAccent(), 1));
        painter.setBrush(fill);
        // One pixel less than the height, since the outline's bottom edge would otherwise fall
        // just below the widget and be cut off.
        painter.drawRect(QRectF(left, 0, right - left, height() - 1));
    }

    // Tells a drag from a hover by the held button. Qt keeps sending moves to the pressed widget
    // when the pointer leaves it, so x can be negative or beyond the width; the model clamps it.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const double x = event->position().x();
        if (event->buttons() & Qt::LeftButton) {
            m_graph->drag(m_index, x, width());
            return;
        }
        m_graph->hover(m_graph->model().timeAt(x, width()));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_graph->press(m_index, event->position().x(), width());
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_graph->release();
    }

    // With no hover, the shared cursor falls back on the pinned instant, then on the time given to
    // show().
    void leaveEvent(QEvent *) override { m_graph->hover(std::nullopt); }

private:
    HistoryUsageGraph *m_graph;
    int m_index;
};

namespace {

// QLabel guesses the format by default, and a series label or value that looks like markup would
// be rendered as rich text. Fixing the format shows the characters as they are.
QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A missing value becomes a dash, so an interval without readings doesn't read as a zero.
QString number(std::optional<double> value)
{
    return value ? historyPanelNumber(QJsonValue(*value)) : u"—"_s;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

// Creates no content yet: m_content and the part pointers stay null until the first show(), and
// the methods that use them check for that.
HistoryUsageGraph::HistoryUsageGraph(Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"history-usage-graph"_s);
    m_layout->setContentsMargins(8, 8, 8, 8);
}

// Takes one of three ways: the model already has this history and only the view is brought up to
// date, the history is already being read and nothing more starts, or a new read begins. The time
// is stored first, so it counts in all three.
void HistoryUsageGraph::show(const AssetHistory &history, std::optional<HistoryInstant> time)
{
    m_model.setTime(time);
    if (m_model.shows(history)) {
        // Back to the history shown before a new one came and went.
        if (std::exchange(m_preparing, std::nullopt)) {
            // Makes the read still under way stale. With A shown and B being read as generation 2,
            // a return to A makes it 3; when B's series arrive, prepare() finds 2 against 3 and
            // drops them. Without this, B would replace A.
            ++m_generation;
            rebuild();
        } else if (m_content) {
            // The widgets already match this history, so new texts are enough, and the scroll
            // position and open menus survive.
            refresh();
        } else {
            rebuild();
        }
        return;
    }
    // Repeated calls while the read runs must not start it over, which would make the earlier one
    // stale each time and put off the graph.
    if (m_preparing && m_preparing->sameAs(history))
        return;
    // Set before prepare() is called, since prepare() is what clears it once its series are
    // applied.
    m_preparing = history;
    showPreparing();
    prepare(history);
}

bool HistoryUsageGraph::preparing() const
{
    return m_preparing.has_value();
}

void HistoryUsageGraph::showPreparing()
{
    showPlaceholder(u"Preparing the usage graph…"_s, u"history-chart-preparing"_s);
}

// Deletes the old content with its child widgets and forgets the raw pointers to them in the same
// step, so that refresh() can't reach a deleted label. Must not run directly from a signal of a
// widget inside the content, which would be deleted while still emitting.
QVBoxLayout *HistoryUsageGraph::freshContent()
{
    delete m_content;
    clearParts();
    m_content = new QWidget(this);
    m_layout->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

void HistoryUsageGraph::showPlaceholder(const QString &text, const QString &key)
{
    QVBoxLayout *column = freshContent();
    auto *label = plain(text, m_content);
    label->setObjectName(key);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 1);
    m_content->show();
}

// A week of reports is hundreds of thousands of readings a series: they are
// read off the UI thread, and the graph comes when they are.
QCoro::Task<> HistoryUsageGraph::prepare(AssetHistory history)
{
    // Numbers this read. A later read, or a return to the shown history, moves m_generation on,
    // and only the read whose number still matches may apply its result.
    const int generation = ++m_generation;
    const QPointer<HistoryUsageGraph> self(this);
    // The lambda holds its own copy of the history, so the worker thread touches neither this
    // widget nor its model.
    QCoro::Task<HistoryChartSeriesList> reading
        = runInBackground(backgroundWorkers(), [history] { return historyChartSeries(history); });
    HistoryChartSeriesList series;
    try {
        series = co_await std::move(reading);
    } catch (const std::runtime_error &) {
        // Dropped with the pool at exit.
        co_return;
    }
    // The widget may have been destroyed during the wait. That is tested first, because
    // m_generation is a member and can't be read from a deleted object.
    if (!self || generation != m_generation)
        co_return;
    // Cleared before rebuild(), which would otherwise show the preparing placeholder again instead
    // of the charts.
    m_preparing.reset();
    m_model.setHistory(history, std::move(series));
    rebuild();
}

// The callback is replaced even when the state stays the same, since it also decides whether the
// button is enabled. The chart heights depend on the state alone, so they are redone only when it
// changes.
void HistoryUsageGraph::setExpanded(bool expanded, std::function<void()> toggle)
{
    const bool changed = expanded != m_expanded;
    m_expanded = expanded;
    m_toggleExpanded = std::move(toggle);
    refreshExpand();
    if (changed)
        sizeCharts();
}

// Forgets the pointers into deleted content. The zoom, undo and pan pointers aren't reset here; a
// null m_interval is what keeps refresh() away from them until toolbar() has assigned new ones.
void HistoryUsageGraph::clearParts()
{
    m_values.clear();
    m_statistics.clear();
    m_empties.clear();
    m_axes.clear();
    m_charts.clear();
    m_expand = nullptr;
    m_interval = nullptr;
}

// Brings the button in line with the expanded state. It does nothing while a placeholder shows, as
// no button exists then; header() calls it again when it makes the next one.
void HistoryUsageGraph::refreshExpand()
{
    if (!m_expand)
        return;
    const QString tip = m_expanded ? u"Restore graph layout"_s : u"Expand graph"_s;
    m_expand->setIcon(
        historyIcon(m_expanded ? u"close_fullscreen"_s : u"open_in_full"_s, CV::ink(this), 20));
    m_expand->setToolTip(tip);
    m_expand->setAccessibleName(tip);
    m_expand->setEnabled(bool(m_toggleExpanded));
}

// Makes the whole content anew from the model and the view's flags, for changes that refresh()
// can't show: another history, graphs added or removed, the mode, the navigator or the narrow
// layout.
void HistoryUsageGraph::rebuild()
{
    if (m_preparing) {
        showPreparing();
        return;
    }
    // The model makes a new controller for a new history, while most rebuilds keep the old one.
    // Connecting only on a change keeps windowChanged() from running several times per signal. As
    // a QPointer, m_connected turns null when the old controller is destroyed, so a new one at the
    // same address still counts as new.
    if (m_model.controller() != m_connected) {
        m_connected = m_model.controller();
        if (m_connected)
            connect(m_connected, &HistoryGraphWindowController::changed, this,
                    &HistoryUsageGraph::windowChanged);
    }
    if (m_model.series().empty()) {
        showPlaceholder(u"No numeric readings to graph in this range."_s, u"history-chart-empty"_s);
        return;
    }
    QVBoxLayout *column = freshContent();
    // The first graph's header stands above the toolbar, outside the scroll area, and stays in
    // view; the later graphs get theirs in block(). Made first, it also puts graph 0's label at
    // index 0 of m_values.
    column->addWidget(header(0));
    column->addWidget(toolbar());
    auto *scroll = new QScrollArea(m_content);
    scroll->setObjectName(u"history-chart-plots"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *plots = new QWidget(scroll);
    auto *list = new QVBoxLayout(plots);
    list->setContentsMargins(0, 0, 0, 0);
    // From here on m_interval is set, which is what refresh() takes as the sign that the charts
    // and not a placeholder are shown.
    m_interval = new QPushButton(plots);
    m_interval->setObjectName(u"history-chart-interval-button"_s);
    m_interval->setFlat(true);
    connect(m_interval, &QPushButton::clicked, this, &HistoryUsageGraph::editInterval);
    list->addWidget(m_interval, 0, Qt::AlignLeft);
    if (m_selectInterval)
        list->addWidget(plain(u"Drag across a graph to zoom all readings."_s, plots));
    // Dereferencing graph 0's series holds here: the series list isn't empty, and the model then
    // keeps at least one label, with the first series as the fallback for graph 0.
    if (m_showNavigator)
        list->addWidget(new HistoryGraphOverview(m_model.controller(), m_model.overviewSamples(),
                                                 m_model.graphSeries(0)->label(), plots));
    // The graphs are made in ascending order because header() and block() append their widgets to
    // lists that refresh() later indexes by graph number.
    for (int graph = 0; graph < m_model.selectedLabels().size(); ++graph) {
        if (graph > 0)
            list->addWidget(divider(plots));
        list->addWidget(block(graph));
    }
    // Takes up spare height, so that charts shorter than the view stay at the top instead of
    // spreading out.
    list->addStretch(1);
    // The scroll area needs the widget to have its layout before it is handed over.
    scroll->setWidget(plots);
    column->addWidget(scroll, 1);
    // The charts have no final height and the labels no text until these last calls; sizeCharts()
    // needs m_charts filled, and refresh() the labels, buttons and menu entries.
    sizeCharts();
    m_content->show();
    refresh();
}

// Returns a button without a parent: the caller has to put it in a layout, which gives it one.
// With only an icon to show, the tooltip doubles as the name a screen reader speaks.
QToolButton *HistoryUsageGraph::action(const QString &icon, const QString &key,
                                       const QString &tooltip, std::function<void()> run)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setIcon(historyIcon(icon, CV::ink(this), 20));
    button->setIconSize(QSize(20, 20));
    button->setMinimumSize(44, 44);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, std::move(run));
    return button;
}

// Builds one graph's title row: the series choice, the value at the cursor and, past one graph, a
// remove button. Graph 0 also carries Compare and the expand button, which concern the whole view.
QWidget *HistoryUsageGraph::header(int graph)
{
    auto *row = new QWidget;
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *line = new QHBoxLayout;
    stack->addLayout(line);
    auto *series = new QComboBox(row);
    series->setObjectName(graph == 0 ? u"history-chart-series"_s
                                     : u"history-chart-series-"_s + QString::number(graph));
    // The model leaves out the series that other graphs show, so the same one can't be picked
    // twice.
    series->addItems(m_model.choices(graph));
    const HistoryChartSeries *shown = m_model.graphSeries(graph);
    series->setCurrentText(shown ? shown->label() : QString());
    // The labels can be long CAN names: the drop-down elides rather than
    // widening the view.
    series->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    series->setMinimumContentsLength(12);
    series->setMaximumWidth(240);
    // textActivated comes only from the user's choice, so filling the box above doesn't set it
    // off. The rebuild is queued because it deletes this very box, which is still emitting when
    // the handler runs.
    connect(series, &QComboBox::textActivated, this, [this, graph](const QString &label) {
        m_model.choose(graph, label);
        QMetaObject::invokeMethod(this, &HistoryUsageGraph::rebuild, Qt::QueuedConnection);
    });
    line->addWidget(series);
    auto *value = plain(QString(), row);
    value->setObjectName(u"history-chart-cursor-"_s + QString::number(graph));
    // refresh() finds this label by its position, which has to equal the graph number.
    m_values << value;
    // Narrow, the value takes a line of its own.
    if (m_narrow) {
        value->setWordWrap(true);
        stack->addWidget(value);
        line->addStretch(1);
    } else {
        line->addWidget(value, 1);
    }
    if (graph == 0 && m_model.canCompare()) {
        auto *compare
            = new QPushButton(historyIcon(u"add"_s, CV::ink(this), 18), u"Compare"_s, row);
        compare->setObjectName(u"history-chart-add-comparison"_s);
        connect(compare, &QPushButton::clicked, this, [this] {
            m_model.addComparison();
            QMetaObject::invokeMethod(this, &HistoryUsageGraph::rebuild, Qt::QueuedConnection);
        });
        line->addWidget(compare);
    }
    if (graph == 0) {
        // The callback is looked up at the click, not captured, so one that setExpanded() sets
        // later is the one called.
        m_expand = action(u"open_in_full"_s, u"history-expand-graph"_s, u"Expand graph"_s, [this] {
            if (m_toggleExpanded)
                m_toggleExpanded();
        });
        line->addWidget(m_expand);
        refreshExpand();
    }
    // The last graph can't be removed, which matches the check in removeGraph(). The captured
    // number stays right because a removal is followed by a rebuild that numbers the buttons
    // afresh.
    if (m_model.selectedLabels().size() > 1) {
        const QString label = m_model.selectedLabels()[graph];
        line->addWidget(action(u"close"_s, u"history-chart-remove-"_s + QString::number(graph),
                               u"Remove "_s + label + u" graph"_s, [this, graph] {
                                   m_model.removeGraph(graph);
                                   QMetaObject::invokeMethod(this, &HistoryUsageGraph::rebuild,
                                                             Qt::QueuedConnection);
                               }));
    }
    return row;
}

// Builds the buttons and menus once per rebuild. They ask the model for its controller when
// clicked rather than keeping it, since a new history replaces it. Apart from replay, the window
// buttons get their enabled state from refresh().
QWidget *HistoryUsageGraph::toolbar()
{
    auto *row = new QWidget;
    row->setObjectName(u"history-chart-toolbar"_s);
    auto *rows = new QVBoxLayout(row);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    rows->addLayout(line);
    auto *mode = new QToolButton(row);
    mode->setObjectName(u"history-chart-mode"_s);
    mode->setToolTip(u"Graph interaction mode"_s);
    mode->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mode->setPopupMode(QToolButton::InstantPopup);
    mode->setAutoRaise(true);
    mode->setText(m_selectInterval ? u"Select interval"_s : u"Inspect"_s);
    mode->setIcon(historyIcon(m_selectInterval ? u"zoom_in"_s : u"ads_click"_s, CV::ink(this), 20));
    auto *modes = new QMenu(mode);
    // The two entries are checked from m_selectInterval at build time only; setSelectInterval()
    // has the toolbar rebuilt, which moves the check mark.
    for (const bool selecting : {false, true}) {
        QAction *item = modes->addAction(selecting ? u"Select interval"_s : u"Inspect"_s);
        item->setObjectName(selecting ? u"history-chart-select-zoom"_s
                                      : u"history-chart-inspect"_s);
        item->setCheckable(true);
        item->setChecked(selecting == m_selectInterval);
        connect(item, &QAction::triggered, this,
                [this, selecting] { setSelectInterval(selecting); });
    }
    mode->setMenu(modes);
    line->addWidget(mode);
    // The factor multiplies the visible span: from ten minutes, 2 leads to twenty and 0.5 to five,
    // within the limits that zoom() sets.
    m_zoomOut = action(u"zoom_out"_s, u"history-chart-zoom-out"_s, u"Zoom out"_s,
                       [this] { m_model.zoom(2); });
    m_zoomIn = action(u"zoom_in"_s, u"history-chart-zoom-in"_s, u"Zoom in"_s,
                      [this] { m_model.zoom(0.5); });
    m_reset = action(u"fit_screen"_s, u"history-chart-reset"_s, u"Full range"_s, [this] {
        if (m_model.controller())
            m_model.controller()->reset();
    });
    m_back = action(u"undo"_s, u"history-chart-back"_s, u"Undo interval change"_s, [this] {
        if (m_model.controller())
            m_model.controller()->back();
    });
    m_forward = action(u"redo"_s, u"history-chart-forward"_s, u"Redo interval change"_s, [this] {
        if (m_model.controller())
            m_model.controller()->forward();
    });
    QToolButton *replay = action(u"play_circle"_s, u"history-chart-replay-range"_s,
                                 u"Replay visible interval"_s, [this] {
                                     if (m_callbacks.replayRange)
                                         m_callbacks.replayRange(m_model.window());
                                 });
    // Settled here for the life of the toolbar; refresh() doesn't touch it.
    replay->setEnabled(m_callbacks.replayRange && m_model.hasRecords());
    for (QToolButton *button : {m_zoomOut, m_zoomIn, m_reset})
        line->addWidget(button);
    // Narrow, the history and replay actions wrap onto a second row.
    if (m_narrow) {
        line->addStretch(1);
        // The variable now points to the second row, so the loops below fill that one without
        // knowing about the narrow case.
        line = new QHBoxLayout;
        line->setSpacing(0);
        rows->addLayout(line);
    }
    for (QToolButton *button : {m_back, m_forward, replay})
        line->addWidget(button);
    QToolButton *more
        = action(u"more_vert"_s, u"history-chart-more"_s, u"More graph options"_s, {});
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    menu->setMinimumWidth(200);
    // Returns the item so that the two pan entries can be kept and enabled or disabled by
    // refresh().
    const auto entry = [&](const QString &text, const QString &key, auto run) {
        QAction *item = menu->addAction(text);
        item->setObjectName(key);
        connect(item, &QAction::triggered, this, run);
        return item;
    };
    // The flag changes at once, but the rebuild waits for the event loop, because this menu
    // belongs to the toolbar it deletes.
    entry(m_showNavigator ? u"Hide navigator"_s : u"Show navigator"_s,
          u"history-chart-toggle-navigator"_s, [this] {
              m_showNavigator = !m_showNavigator;
              QMetaObject::invokeMethod(this, &HistoryUsageGraph::rebuild, Qt::QueuedConnection);
          });
    entry(u"Set precise interval"_s, u"history-chart-edit-interval"_s, [this] { editInterval(); });
    m_earlier
        = entry(u"Earlier interval"_s, u"history-chart-earlier"_s, [this] { m_model.pan(-1); });
    m_later = entry(u"Later interval"_s, u"history-chart-later"_s, [this] { m_model.pan(1); });
    entry(u"Graph help"_s, u"history-chart-help"_s, [this] { showHelp(); });
    more->setMenu(menu);
    line->addWidget(more);
    line->addStretch(1);
    return row;
}

// Builds one graph's chart, axis, empty notice and statistics line, and adds one item to each of
// four lists. Those must stay equally long and in graph order, since refresh() uses one index for
// them.
QWidget *HistoryUsageGraph::block(int graph)
{
    auto *block = new QWidget;
    block->setObjectName(u"history-chart-reading-"_s + QString::number(graph));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    if (graph > 0)
        column->addWidget(header(graph));
    auto *chart = new HistoryChartView(this, graph, block);
    chart->setObjectName(graph == 0 ? u"history-usage-chart"_s
                                    : u"history-usage-chart-"_s + QString::number(graph));
    chart->setMode(m_selectInterval);
    m_charts << chart;
    column->addWidget(chart);
    auto *axis = new QHBoxLayout;
    QLabel *from = plain(QString(), block);
    QLabel *to = plain(QString(), block);
    to->setAlignment(Qt::AlignRight);
    axis->addWidget(from);
    axis->addWidget(to);
    m_axes << qMakePair(from, to);
    column->addLayout(axis);
    // Made for each graph from the start and only hidden or shown by refresh(), so an interval
    // that empties on a zoom needs no rebuild.
    QLabel *empty = plain(u"No readings in this interval."_s, block);
    m_empties << empty;
    column->addWidget(empty);
    QLabel *statistics = plain(QString(), block);
    statistics->setObjectName(u"history-chart-statistics-"_s + QString::number(graph));
    statistics->setToolTip(u"Minimum, sample average and maximum of recorded readings in the "
                           "visible interval. Missing readings are left blank."_s);
    statistics->setWordWrap(true);
    m_statistics << statistics;
    column->addWidget(statistics);
    return block;
}

// Brings texts, enabled states and charts up to date with the model, without creating or deleting
// widgets. It is therefore the one to call from pointer events, which arrive often and from inside
// a chart.
void HistoryUsageGraph::refresh()
{
    // Nothing to refresh while the placeholder shows.
    if (!m_model.controller() || !m_interval)
        return;
    const AssetHistoryWindow window = m_model.window();
    for (int graph = 0; graph < m_values.size(); ++graph) {
        const HistoryGraphReading reading = m_model.reading(graph);
        m_values[graph]->setText(reading.sampleTime ? historyPanelDateTime(*reading.sampleTime)
                                         + u" · "_s + reading.formattedValue()
                                                    : reading.formattedValue());
    }
    for (int graph = 0; graph < m_statistics.size(); ++graph) {
        const HistoryChartSeries *series = m_model.graphSeries(graph);
        // A graph just removed still has its labels until the queued rebuild runs. Its number no
        // longer leads to a series, so the labels are left as they are.
        if (!series)
            continue;
        const HistoryChartStatistics statistics = series->statistics(window.start(), window.end());
        m_statistics[graph]->setText(u"Min "_s + number(statistics.minimum) + u" · Sample avg "_s
                                     + number(statistics.average) + u" · Max "_s
                                     + number(statistics.maximum) + u' ' + series->unit() + u" · "_s
                                     + QString::number(statistics.count) + u" readings"_s);
        m_empties[graph]->setVisible(statistics.count == 0);
        m_axes[graph].first->setText(historyPanelClock(window.start()));
        m_axes[graph].second->setText(historyPanelClock(window.end()));
    }
    m_interval->setText(historyPanelDateTime(window.start()) + u" – "_s
                        + historyPanelDateTime(window.end()));
    m_zoomOut->setEnabled(m_model.canZoomOut());
    m_zoomIn->setEnabled(m_model.canZoomIn());
    m_reset->setEnabled(!m_model.controller()->isFullRange());
    m_back->setEnabled(m_model.controller()->canGoBack());
    m_forward->setEnabled(m_model.controller()->canGoForward());
    m_earlier->setEnabled(m_model.canPanEarlier());
    m_later->setEnabled(m_model.canPanLater());
    // Only asks for a repaint. The charts fetch their data when Qt paints them, so several
    // refreshes in a row can end in one painting.
    for (HistoryChartView *chart : m_charts)
        chart->update();
}

void HistoryUsageGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing 680 px needs other widgets: from 700 to 650 the rows are rebuilt, from 650 to
    // 600 the charts are just resized. The rebuild sizes the charts itself, hence the early
    // return, and is queued so as not to delete children in the middle of a resize.
    if (const bool narrow = width() < 680; narrow != m_narrow) {
        m_narrow = narrow;
        QMetaObject::invokeMethod(this, &HistoryUsageGraph::rebuild, Qt::QueuedConnection);
        return;
    }
    sizeCharts();
}

// Wide enough, the graphs share the height; else each keeps 180 px.
void HistoryUsageGraph::sizeCharts()
{
    const auto count = int(m_charts.size());
    if (count == 0)
        return;
    const double scale = CV::textScale(font());
    const bool wide = width() >= 640 * scale && height() >= 280 * scale;
    int each = wide ? std::clamp((height() - 176 - (count - 1) * 64) / count, 140, 320) : 180;
    // Expanded, the height follows the top-level window instead and ignores the number of charts:
    // 900 px gives 432 each, 1200 px would give 576 and stops at 560.
    if (m_expanded)
        each = std::clamp(int(window()->height() * 0.48), 220, 560);
    for (HistoryChartView *chart : m_charts)
        chart->setFixedHeight(each);
}

// Reached through the controller's signal, so buttons, navigator, dialog and selection need no
// refresh of their own for a new window. The model is told first, because refresh() reads from it.
void HistoryUsageGraph::windowChanged()
{
    m_model.windowChanged();
    refresh();
}

// Collects what one chart needs for a single painting. A number without a series gives an empty
// paint, as can happen between a removal and the rebuild.
HistoryChartPaint HistoryUsageGraph::chartPaint(int graph) const
{
    HistoryChartPaint paint;
    const HistoryChartSeries *series = m_model.graphSeries(graph);
    if (!series)
        return paint;
    // graphSeries() gives a plain pointer. The loop finds the shared pointer to the same series,
    // so that the paint holds it alive by itself.
    for (const auto &shared : m_model.series()) {
        if (shared.get() == series)
            paint.series = shared;
    }
    const AssetHistoryWindow window = m_model.window();
    const HistoryChartStatistics statistics = series->statistics(window.start(), window.end());
    paint.start = window.start();
    paint.end = window.end();
    paint.cursor = m_model.cursor();
    // The vertical scale follows the readings in the visible interval and so changes with zoom and
    // pan. Without readings it runs from 0 to 1, which keeps the range from being empty.
    paint.minimum = statistics.minimum.value_or(0);
    paint.maximum = statistics.maximum.value_or(1);
    paint.line = graphColour(graph);
    paint.grid = CV::border(this);
    return paint;
}

QColor HistoryUsageGraph::graphColour(int graph) const
{
    switch (graph) {
    case 0:
        return CV::brandAccent();
    case 1:
        return QColor(0xDF, 0x96, 0x33);
    default:
        return QColor(0x9D, 0x7B, 0xE8);
    }
}

void HistoryUsageGraph::hover(std::optional<HistoryInstant> time)
{
    m_model.setHover(time);
    refresh();
}

// When inspecting, a press counts as a drag that hasn't moved yet, so a single click already
// selects a record.
void HistoryUsageGraph::press(int graph, double x, double width)
{
    if (m_selectInterval) {
        m_model.beginSelection(graph, x, width);
        refresh();
        return;
    }
    drag(graph, x, width);
}

// Either widens the selection or, when inspecting, picks the record nearest to the pointer and
// reports it. The charts don't need to know the mode; it is decided here.
void HistoryUsageGraph::drag(int graph, double x, double width)
{
    if (m_selectInterval) {
        m_model.updateSelection(graph, x, width);
        refresh();
        return;
    }
    const HistoryInstant at = m_model.timeAt(x, width);
    const AssetHistoryRecord *record = m_model.seek(at);
    if (record && m_callbacks.selectRecord)
        m_callbacks.selectRecord(record);
    // seek() has pinned this instant already, but the callback may lead back to show(), where a
    // changed time drops the pin. Pinning again afterwards keeps the cursor at the pointer rather
    // than at the record's time.
    m_model.pin(at);
    refresh();
}

void HistoryUsageGraph::release()
{
    if (!m_selectInterval)
        return;
    m_model.finishSelection();
    // A completed selection already refreshes through the controller's signal. A mere click
    // changes no window, and this call is what removes its band.
    refresh();
}

// Drops a selection begun in the old mode and the hover, so neither lingers on the new charts. The
// rebuild is queued, as the call comes from a menu of the toolbar.
void HistoryUsageGraph::setSelectInterval(bool on)
{
    m_selectInterval = on;
    m_model.cancelSelection();
    m_model.setHover(std::nullopt);
    QMetaObject::invokeMethod(this, &HistoryUsageGraph::rebuild, Qt::QueuedConnection);
}

void HistoryUsageGraph::editInterval()
{
    HistoryGraphWindowController *controller = m_model.controller();
    if (!controller)
        return;
    // The dialog's parent is this widget and not m_content, so a rebuild underneath doesn't close
    // it.
    auto *dialog
        = new HistoryGraphIntervalDialog(controller->visibleWindow(), controller->fullWindow(),
                                         controller->minimumSpanMicroseconds(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and the user may answer much later. The guarded pointer turns null
    // if this controller is destroyed meanwhile.
    const QPointer<HistoryGraphWindowController> asked(controller);
    connect(dialog, &QDialog::accepted, this, [this, dialog, asked] {
        // Another history replaced the controller while the dialog was open.
        if (!asked || asked != m_model.controller() || !dialog->window())
            return;
        // Set on the controller directly; its signal brings the charts up to date.
        asked->setWindow(*dialog->window());
    });
    dialog->open();
}

void HistoryUsageGraph::showHelp()
{
    // Also a child of this widget, so it outlasts a rebuild, and it deletes itself when closed.
    auto *box
        = new QMessageBox(QMessageBox::NoIcon, u"Using the graph"_s,
                          u"Inspect: hover to see recorded values, or tap and drag to select a "
                          "tracker location on the map.\n\n"
                          "Select interval: drag across a graph to zoom every comparison to "
                          "that interval. Full range restores all loaded readings.\n\n"
                          "All graphs share the same time window and cursor. The navigator "
                          "also supports dragging, keyboard and screen-reader adjustment.\n\n"
                          "Missing readings are left blank. Sample average is the mean of "
                          "the recorded readings in the visible interval; values are not "
                          "estimated between tracker messages."_s,
                          QMessageBox::NoButton, this);
    box->setObjectName(u"history-chart-help-dialog"_s);
    box->setTextFormat(Qt::PlainText);
    box->addButton(u"Done"_s, QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

/*
 * Drives the usage graph as a user would, through its buttons, actions and raw mouse events, and
 * reads the result from its labels, its model and two recorded callbacks. A history that is new to
 * the graph is prepared asynchronously, so tests wait for that before they look; one it already
 * knows is shown at once with its zoom kept. Charts, toolbar and navigator all act on one window
 * controller, whose index tells a preview from a committed zoom. Widgets are found by object name,
 * which makes those names part of what is tested.
 */
#include "app/history/graph/history_graph_overview.h"
#include "app/history/graph/history_usage_graph.h"
#include "app/history/panels/history_panel.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/support/async.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// An hour of records a minute apart: a speed wave and a falling voltage.
AssetHistory hour()
{
    std::vector<RecordShape> shapes;
    for (int i = 0; i <= 60; ++i) {
        shapes.push_back({localTime(10, 0) + minutes(i), -27.47 + i * 0.001, 153.02,
                          QJsonObject {{u"speed"_s, (i * 7) % 50},
                                       {u"external_voltage"_s, 13800 - i * 10},
                                       {u"temperature"_s, 20 + i % 5}}});
    }
    return history(shapes);
}

QToolButton *button(QWidget &root, const QString &key)
{
    return root.findChild<QToolButton *>(key);
}

// A missing label reads as an empty string, so a wrong name shows up as a failed comparison and
// not as a crash.
QString text(QWidget &root, const QString &key)
{
    const QLabel *label = root.findChild<QLabel *>(key);
    return label ? label->text() : QString();
}

// Delivers the event synchronously at half the target's height. `buttons` is the state after the
// event, so a release passes NoButton while a press or drag passes the left button.
void mouse(QWidget *target, QEvent::Type type, double x, Qt::MouseButtons buttons)
{
    const QPointF at(x, target->height() / 2.0);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A window with a graph in it and a record of what the graph reported. The window owns the graph,
// and the callbacks capture `this`, so the object has to stay where it was built. `selected` holds
// plain pointers into the history's records, so that history must outlive their use.
struct Shown
{
    QWidget window;
    HistoryUsageGraph *graph = nullptr;
    std::vector<const AssetHistoryRecord *> selected;
    std::vector<AssetHistoryWindow> replayed;

    explicit Shown(const AssetHistory &loaded, CVTheme theme = CVTheme::light)
    {
        CVThemeScope::attach(&window, CVThemeScopeData {.theme = theme});
        if (theme == CVTheme::dark) {
            QPalette dark = window.palette();
            dark.setColor(QPalette::Window, QColor(0x1B, 0x1F, 0x24));
            dark.setColor(QPalette::WindowText, Qt::white);
            dark.setColor(QPalette::Text, Qt::white);
            dark.setColor(QPalette::ButtonText, Qt::white);
            dark.setColor(QPalette::Button, QColor(0x24, 0x29, 0x30));
            window.setPalette(dark);
            window.setAutoFillBackground(true);
        }
        graph = new HistoryUsageGraph(
            {[this](const AssetHistoryRecord *record) { selected.push_back(record); },
             [this](const AssetHistoryWindow &window) { replayed.push_back(window); }},
            &window);
        window.resize(900, 700);
        graph->setGeometry(0, 0, 900, 700);
        window.show();
        show(loaded, std::nullopt);
    }

    // Shows `loaded`, and waits for its series when they are new.
    void show(const AssetHistory &loaded, std::optional<HistoryInstant> time)
    {
        graph->show(loaded, time);
        // Spins the event loop until the series are ready. The extra pass afterwards handles
        // events still queued, so that lookups and screenshots see the finished widgets.
        EXPECT_TRUE(awaitCondition([this] { return !graph->preparing(); }));
        QApplication::processEvents();
    }

    // The first chart's name has no number; later ones end in -1 and -2. Gives null when there is
    // no such chart.
    QWidget *chart(int index = 0)
    {
        return window.findChild<QWidget *>(index == 0 ? u"history-usage-chart"_s
                                                      : u"history-usage-chart-"_s
                                                   + QString::number(index));
    }
};

} // namespace

TEST(HistoryUsageGraph, ZoomsUndoesAndReplaysTheVisibleInterval)
{
    const AssetHistory loaded = hour();
    Shown shown(loaded);
    QWidget &w = shown.window;
    EXPECT_EQ(text(w, u"history-chart-statistics-0"_s),
              u"Min 0 · Sample avg 23.9 · Max 49 km/h · 61 readings"_s);
    EXPECT_FALSE(button(w, u"history-chart-zoom-out"_s)->isEnabled());
    EXPECT_FALSE(button(w, u"history-chart-back"_s)->isEnabled());

    // The graph is called directly, without the waiting helper, because this history's series are
    // ready and only the panel time changes.
    shown.graph->show(loaded, localTime(10, 10));
    button(w, u"history-chart-zoom-in"_s)->click();
    // Half the hour, centred on the panel time, slid back inside.
    AssetHistoryWindow window = shown.graph->model().window();
    EXPECT_EQ(window.start(), localTime(10, 0));
    EXPECT_EQ(window.end(), localTime(10, 30));
    EXPECT_TRUE(button(w, u"history-chart-back"_s)->isEnabled());
    EXPECT_EQ(text(w, u"history-chart-statistics-0"_s).right(11), u"31 readings"_s);

    button(w, u"history-chart-replay-range"_s)->click();
    ASSERT_EQ(shown.replayed.size(), 1u);
    EXPECT_EQ(shown.replayed[0].end(), localTime(10, 30));

    button(w, u"history-chart-back"_s)->click();
    EXPECT_TRUE(shown.graph->model().controller()->isFullRange());
    button(w, u"history-chart-forward"_s)->click();
    EXPECT_EQ(shown.graph->model().window().end(), localTime(10, 30));

    // The same history keeps the zoom; another one starts at its full range.
    shown.graph->show(loaded, localTime(10, 20));
    EXPECT_FALSE(shown.graph->preparing());
    EXPECT_FALSE(shown.graph->model().controller()->isFullRange());
    // Meanwhile the placeholder shows; a history shown again before its
    // series came keeps what it had.
    const AssetHistory other = hour();
    shown.graph->show(other, localTime(10, 20));
    EXPECT_TRUE(shown.graph->preparing());
    EXPECT_TRUE(w.findChild<QLabel *>(u"history-chart-preparing"_s));
    shown.graph->show(loaded, localTime(10, 20));
    EXPECT_FALSE(shown.graph->preparing());
    EXPECT_FALSE(shown.graph->model().controller()->isFullRange());
    // This time the wait lets the series arrive, and only then does the model switch to the other
    // history and its full range.
    shown.show(other, localTime(10, 20));
    EXPECT_TRUE(shown.graph->model().shows(other));
    EXPECT_TRUE(shown.graph->model().controller()->isFullRange());
}

TEST(HistoryUsageGraph, InspectPicksTheNearestRecordAndSelectionZooms)
{
    const AssetHistory loaded = hour();
    Shown shown(loaded);
    QWidget *chart = shown.chart();
    ASSERT_TRUE(chart);
    // 10:00:20 at a twelve-hundredth of the width: the 10:00 record.
    const double width = chart->width();
    // The chart maps its whole width to the hour's 3600 seconds. A press at 20 s is 20 s from the
    // first record and 40 s from the second, so the first is picked.
    mouse(chart, QEvent::MouseButtonPress, width * 20 / 3600.0, Qt::LeftButton);
    ASSERT_EQ(shown.selected.size(), 1u);
    // Addresses are compared, so the graph has to hand back the history's own record and not a
    // copy.
    EXPECT_EQ(shown.selected[0], &loaded.records()[0]);
    EXPECT_TRUE(text(shown.window, u"history-chart-cursor-0"_s).endsWith(u" · 0 km/h"_s));

    shown.window.findChild<QAction *>(u"history-chart-select-zoom"_s)->trigger();
    QApplication::processEvents();
    // Looked up again after the mode change, since a pointer from before would dangle if the chart
    // had been rebuilt.
    chart = shown.chart();
    // A click selects nothing; a drag over a quarter zooms to it.
    mouse(chart, QEvent::MouseButtonPress, 100, Qt::LeftButton);
    mouse(chart, QEvent::MouseButtonRelease, 104, Qt::NoButton);
    EXPECT_TRUE(shown.graph->model().controller()->isFullRange());
    mouse(chart, QEvent::MouseButtonPress, 0, Qt::LeftButton);
    mouse(chart, QEvent::MouseMove, chart->width() / 4.0, Qt::LeftButton);
    QApplication::processEvents();
    saveScreenshot(&shown.window, u"history-usage-graph-selecting"_s);
    mouse(chart, QEvent::MouseButtonRelease, chart->width() / 4.0, Qt::NoButton);
    const AssetHistoryWindow zoomed = shown.graph->model().window();
    EXPECT_EQ(zoomed.start(), localTime(10, 0));
    EXPECT_EQ(zoomed.end(), localTime(10, 15));
}

TEST(HistoryUsageGraph, ComparesUpToThreeGraphsAndRemovesThem)
{
    Shown shown(hour());
    QWidget &w = shown.window;
    // Tells whether the button was there to press. It is gone once three graphs show, so the third
    // call returns false.
    const auto compare = [&] {
        auto *add = w.findChild<QPushButton *>(u"history-chart-add-comparison"_s);
        if (add)
            add->click();
        QApplication::processEvents();
        return add != nullptr;
    };
    EXPECT_TRUE(compare());
    EXPECT_TRUE(compare());
    EXPECT_FALSE(compare());
    EXPECT_EQ(shown.graph->model().selectedLabels(),
              (QStringList {u"GPS speed"_s, u"External voltage"_s, u"Device temperature"_s}));
    // Each graph offers its own label and those no other graph shows.
    EXPECT_EQ(w.findChild<QComboBox *>(u"history-chart-series-1"_s)->count(), 1);
    QApplication::processEvents();
    saveScreenshot(&w, u"history-usage-graph-light"_s);
    // The graphs after the removed one move up and are renumbered: voltage becomes the first, and
    // no chart keeps index 2.
    button(w, u"history-chart-remove-0"_s)->click();
    QApplication::processEvents();
    EXPECT_EQ(shown.graph->model().selectedLabels().front(), u"External voltage"_s);
    EXPECT_TRUE(shown.chart());
    EXPECT_FALSE(shown.chart(2));
}

TEST(HistoryUsageGraph, HostShowsThePlaceholderOrTheGraphInBothThemes)
{
    HistoryPanel panel;
    HistoryPanelInputs inputs(LiveMapAsset::fromJson(u"1"_s, {}));
    inputs.type = HistoryPanelType::usageGraph;
    // A single record without any readings has nothing to plot, so the panel shows its
    // placeholder.
    inputs.history = history({{localTime(9, 0), 1, 1, {}}});
    panel.show(inputs);
    EXPECT_TRUE(
        awaitCondition([&] { return panel.findChild<QLabel *>(u"history-chart-empty"_s); }));

    Shown dark(hour(), CVTheme::dark);
    auto *add = dark.window.findChild<QPushButton *>(u"history-chart-add-comparison"_s);
    ASSERT_TRUE(add);
    add->click();
    QApplication::processEvents();
    dark.show(hour(), localTime(10, 25));
    saveScreenshot(&dark.window, u"history-usage-graph-dark"_s);
}

TEST(HistoryUsageGraph, TheNavigatorDragsTheSharedWindow)
{
    const AssetHistory loaded = hour();
    Shown shown(loaded);
    shown.graph->show(loaded, localTime(10, 10));
    button(shown.window, u"history-chart-zoom-in"_s)->click();
    shown.window.findChild<QAction *>(u"history-chart-toggle-navigator"_s)->trigger();
    QApplication::processEvents();
    auto *overview = shown.window.findChild<HistoryGraphOverview *>();
    ASSERT_TRUE(overview);
    // The band spans the first half; drag it a quarter of the track later.
    const double track = overview->width() - 48;
    mouse(overview, QEvent::MouseButtonPress, 24 + track / 4, Qt::LeftButton);
    mouse(overview, QEvent::MouseMove, 24 + track / 2, Qt::LeftButton);
    // Still 1 during the drag: moves only preview. The release commits the drag as a single undo
    // step, index 2.
    EXPECT_EQ(shown.graph->model().controller()->index(), 1u);
    mouse(overview, QEvent::MouseButtonRelease, 24 + track / 2, Qt::NoButton);
    const AssetHistoryWindow moved = shown.graph->model().window();
    EXPECT_EQ(moved.start(), localTime(10, 15));
    EXPECT_EQ(moved.end(), localTime(10, 45));
    EXPECT_EQ(shown.graph->model().controller()->index(), 2u);
}

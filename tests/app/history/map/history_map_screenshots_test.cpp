/*
 * Sets up the history map with its event controls and replay bar over a fixture drive, checks what
 * showing a speeding trip does, and saves pictures on request. Composition holds the drive, the
 * replay controller, the selection and the widgets, and connects them so that a selection change
 * refreshes the bar. speedingSection() supplies the report from which the speeding overlay is
 * made, and the tests set that overlay on the selection before they show a trip or stretch. The
 * theme is a shared value that a Composition sets and the picture test clears at its end.
 */
#include "app/history/controls/history_event_controls.h"
#include "app/history/controls/history_event_filter_state.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/controls/history_time_format.h"
#include "app/history/map/history_map_overlay.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/map/history_map_view.h"
#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_speeding.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QJsonArray>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace historyfixture;

QString localIso(HistoryInstant time)
{
    return HistoryTimeFormat::localDateTime(time).toString(Qt::ISODate);
}

// A "speeding" section with one trip and two stretches of the drive: the
// first over 10:02-10:04, the second over 10:06-10:07, equally far over the
// limit.
QJsonObject speedingSection()
{
    const auto stretch = [](int from, int to, const char *colour, double peak) {
        // The drive's positions, as the fixture lays them out.
        const double at = (from + to) / 2.0;
        // The position moves 0.001 degrees a minute in both directions, so the stretch from 2 to 4
        // peaks at minute 3: latitude -27.467, longitude 153.023. peak_over is 17.46 for both
        // stretches, which makes the choice between them a tie.
        return QJsonObject {{QStringLiteral("start"), localIso(localTime(10, from))},
                            {QStringLiteral("peak_lat"), -27.47 + at * 0.001},
                            {QStringLiteral("peak_lon"), 153.02 + at * 0.001},
                            {QStringLiteral("end"), localIso(localTime(10, to))},
                            {QStringLiteral("colour"), QString::fromLatin1(colour)},
                            {QStringLiteral("band"), QStringLiteral("10-20 km/h over")},
                            {QStringLiteral("peak_speed"), peak},
                            {QStringLiteral("peak_over"), 17.46},
                            {QStringLiteral("duration_s"), 125},
                            {QStringLiteral("distance_km"), 2.4}};
    };
    // The angle brackets in the driver's name would be taken for a tag if the text were shown as
    // rich text. One stretch peaks at 87.46 and the other at 87, so a fractional and a whole speed
    // both occur.
    const QJsonObject trip {
        {QStringLiteral("trip_type"), QStringLiteral("movement")},
        {QStringLiteral("start"), localIso(localTime(10, 0))},
        {QStringLiteral("end"), localIso(localTime(10, 10))},
        {QStringLiteral("label"), QStringLiteral("Trip 1")},
        {QStringLiteral("driver"), QStringLiteral("Sam <Driver>")},
        {QStringLiteral("stretches"),
         QJsonArray {stretch(2, 4, "#E74C3C", 87.46), stretch(6, 7, "#F39C12", 87)}}};
    return {{QStringLiteral("state"), QStringLiteral("ready")},
            {QStringLiteral("trips"), QJsonArray {trip}}};
}

// The map over the replay bar with the event controls above, as the
// screen lays them out, in a theme host.
struct Composition
{
    explicit Composition(CVTheme theme)
        : history(drive(11))
        , index(history)
        , controller(history)
    {
        // Set before the widgets are made, so they are built under the requested theme.
        platformTheme().setValue(theme);
        // The layout makes this column the parent of the controls, view and bar, which is why they
        // are held as plain pointers.
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        controls = new HistoryEventControls;
        controls->setContentsMargins(12, 8, 12, 8);
        view = new HistoryMapView(selection);
        // The callback captures this, so a Composition must stay at its address while the bar
        // exists.
        bar = new HistoryReplayBar(filters, [this] { return inputs(); });
        layout->addWidget(controls);
        // The stretch factor of 1 gives the spare height to the map.
        layout->addWidget(view, 1);
        layout->addWidget(bar);
        host = std::make_unique<CVThemeHost>(column, false);
        host->resize(960, 820);
        selection.setHistory(history, &controller);
        view->setHistory(history, &index, nullptr, std::nullopt);
        bar->setReplay(&controller, HistoryReplayTimeline::fromHistory(history));
        QObject::connect(&selection, &HistoryMapSelection::changed, bar,
                         &HistoryReplayBar::refresh);
        showFilters();
        host->show();
        QApplication::processEvents();
    }

    // Points into this object's own history and index, so the result must not outlive it.
    HistoryEventFilterInputs inputs() { return {&history, &index, std::nullopt}; }

    // Replaces the active set with one filter instead of adding to it. The bar is refreshed last,
    // once the filter state it was built with has changed. The local set shadows the member, hence
    // this->filters.
    void filter(HistoryEventFilter only)
    {
        HistoryEventFilters filters;
        filters.insert(only);
        this->filters.setActive(filters);
        view->setEventFilters(filters);
        showFilters();
        bar->refresh();
    }

    // Builds the state of the controls afresh from the filter state and the history, so nothing
    // lingers from an earlier call.
    void showFilters()
    {
        HistoryEventControlsState state;
        state.active = filters.active();
        state.historyLoaded = true;
        // Counts are stored by enum value, so each listed filter's value must be a valid index
        // into counts.
        for (const HistoryEventFilter each : historyEventFilters)
            state.counts[std::size_t(each)] = HistoryEventFilterState::_eventCount(each, inputs());
        state.matching = int(filters._matchingRecords(inputs()).size());
        state.withoutGpsFix = filters.withoutGpsFix(inputs());
        controls->setState(state);
    }

    // The order matters: index and controller are built from history, so it comes first. The host
    // is declared after the controller, selection and filters and is therefore destroyed before
    // them.
    AssetHistory history;
    HistoryEventIndex index;
    HistoryReplayController controller;
    HistoryMapSelection selection;
    HistoryEventFilterState filters;
    std::unique_ptr<CVThemeHost> host;
    HistoryEventControls *controls = nullptr;
    HistoryMapView *view = nullptr;
    HistoryReplayBar *bar = nullptr;
};

TEST(HistoryMapSpeeding, aTripsStretchesWithEqualPeaksFocusTheFirstAndItsCardShows)
{
    Composition screen(CVTheme::light);
    const QJsonObject section = speedingSection();
    screen.selection.setSpeedingOverlay(std::make_shared<HistorySpeedingOverlay>(
        HistorySpeedingOverlay::fromReport(screen.history, section)));
    // front() below needs a list that is not empty, so a report that gave no stretches stops the
    // test here.
    ASSERT_EQ(screen.selection.speedingOverlay()->stretches().size(), 2u);
    screen.view->setSpeedingOnly(true);
    // Started so that the check below can show that showing a trip pauses the replay.
    screen.controller.play();
    screen.selection._showSpeedingTrip(
        section[QStringLiteral("trips")].toArray().first().toObject());
    EXPECT_FALSE(screen.controller.playing());
    // With both stretches equally far over the limit, the focus goes to the one that comes first.
    EXPECT_EQ(screen.selection.focusedSpeedingKey(),
              screen.selection.speedingOverlay()->stretches().front().key);
    ASSERT_NE(screen.view->card(), nullptr);
    EXPECT_NE(screen.view->card()->findChild<QWidget *>(QStringLiteral("history-speeding-details")),
              nullptr);
    // The focus does not narrow the drawing: both stretches keep their line and their peak.
    EXPECT_EQ(screen.view->overlay().scene().speedingLines.size(), 2);
    EXPECT_EQ(screen.view->overlay().scene().peaks.size(), 2);
}

// Pictures for a person to look at (CORVESSEN_SHOTS_DIR): a selected
// record, the filters on, and the speeding view, light and dark.
TEST(HistoryMapScreenshots, selectedRecordFiltersAndSpeedingInBothThemes)
{
    // Skipping leaves the test at once, so a run without the variable builds no widgets and writes
    // no pictures here.
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        const QString suffix
            = theme == CVTheme::light ? QStringLiteral("light") : QStringLiteral("dark");
        {
            // Each picture gets a new Composition in its own scope, so a selection, filter or
            // overlay does not carry over into the next.
            Composition screen(theme);
            screen.view->setAllIcons(true);
            screen.selection._select(&screen.history.records()[4]);
            // Pending layout and paint events run before the picture is taken.
            QApplication::processEvents();
            saveScreenshot(screen.host.get(), QStringLiteral("history_map_selected_") + suffix);
        }
        {
            Composition screen(theme);
            screen.filter(HistoryEventFilter::ignition);
            screen.controller.seek(localTime(10, 3));
            QApplication::processEvents();
            saveScreenshot(screen.host.get(), QStringLiteral("history_map_filters_") + suffix);
        }
        {
            Composition screen(theme);
            screen.selection.setSpeedingOverlay(std::make_shared<HistorySpeedingOverlay>(
                HistorySpeedingOverlay::fromReport(screen.history, speedingSection())));
            screen.view->setSpeedingOnly(true);
            // speedingSection() gives equal contents on each call, so this stretch corresponds to
            // the first one in the overlay, made from a separate call.
            screen.selection._showSpeedingStretch(speedingSection()[QStringLiteral("trips")]
                                                      .toArray()
                                                      .first()[QStringLiteral("stretches")]
                                                      .toArray()
                                                      .first()
                                                      .toObject());
            QApplication::processEvents();
            saveScreenshot(screen.host.get(), QStringLiteral("history_map_speeding_") + suffix);
        }
    }
    // Puts the shared theme back to unset for tests that run later in the same process.
    platformTheme().setValue(std::nullopt);
}

} // namespace

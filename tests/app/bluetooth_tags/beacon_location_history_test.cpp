/*
 * Checks the view of an asset's past Bluetooth sightings: which window of time it asks the demo
 * platform for, how further pages join the list and what stays on screen when one fails. The view
 * loads by itself once made; chooseWindow then asks for a new first page and load adds the next
 * one by its cursor. Its callbacks write into the fixture, where expired sessions and changed
 * windows are counted.
 */
#include "app/bluetooth_tags/beacon_location_history.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/beacon_routes.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Asset 1025 carries only a tag.
const QString kAsset = u"1025"_s;

class BeaconLocationHistoryTest : public EndpointsPlatformTest
{
protected:
    static DemoBeacons &beacons() { return demo().state().feature<DemoBeacons>(); }

    // The inputs borrow the api as a plain pointer and their callbacks write through this fixture,
    // so both have to outlive the view made from them.
    BeaconLocationHistoryInputs inputs(const std::unique_ptr<LiveMapApi> &api)
    {
        BeaconLocationHistoryInputs made(LiveMapAsset::fromJson(kAsset, fleet().asset(kAsset)));
        made.api = api.get();
        made.mapboxOrigin = demo().origin();
        made.onSessionExpired = [this] { ++m_expired; };
        made.onWindowChanged
            = [this](const AssetHistoryWindow &window) { m_windows.append(window); };
        return made;
    }

    int m_expired = 0;
    QList<AssetHistoryWindow> m_windows;
};

// A missing value becomes an invalid time, which equals no midnight, so a request without that
// bound fails the comparison instead of throwing.
QDateTime utc(const std::optional<QString> &text)
{
    return QDateTime::fromString(text.value_or(QString()), Qt::ISODateWithMs);
}

} // namespace

TEST_F(BeaconLocationHistoryTest, aWindowOfDaysAsksUpToTheNextLocalMidnight)
{
    auto api = signedInApi();
    BeaconLocationHistory view(inputs(api));
    ASSERT_TRUE(awaitCondition([&] { return !view.loading(); }));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(view.windowLabel(),
              QLocale(QLocale::English, QLocale::Australia).toString(today, QLocale::ShortFormat));
    // Three whole days. If today is the 10th, the window runs from the start of the 7th to the
    // last millisecond of the 9th, and the request asks for the 7th 00:00 up to the 10th 00:00.
    const QDate from = today.addDays(-3);
    const QDate to = today.addDays(-1);
    awaitTask(view.chooseWindow(AssetHistoryWindow::range(AssetHistoryWindow::forDay(from).start(),
                                                          AssetHistoryWindow::forDay(to).end())));
    EXPECT_EQ(m_windows.size(), 1);
    EXPECT_TRUE(view.windowLabel().contains(u" – "_s));
    const DemoRequest &asked = beacons().historyRequests.last();
    EXPECT_EQ(utc(asked.queryValue(u"start"_s)), from.startOfDay());
    EXPECT_EQ(utc(asked.queryValue(u"end"_s)), today.startOfDay()) << "the end plus a millisecond";
    // A first page goes without a cursor; the one in its answer is kept for the next load.
    EXPECT_FALSE(asked.queryValue(u"cursor"_s));
    EXPECT_EQ(view.sightings().size(), 25);
    ASSERT_TRUE(view.cursor());
}

TEST_F(BeaconLocationHistoryTest, aRepeatedCursorKeepsThePagesLoadedBefore)
{
    auto api = signedInApi();
    BeaconLocationHistory view(inputs(api));
    const QDate today = QDate::currentDate();
    awaitTask(view.chooseWindow(
        AssetHistoryWindow::range(AssetHistoryWindow::forDay(today.addDays(-2)).start(),
                                  AssetHistoryWindow::forDay(today).end())));
    // chooseWindow brought sightings 1 to 25 and this brings 26 to 50, so the next cursor is 50.
    awaitTask(view.load());
    ASSERT_EQ(view.sightings().size(), 50);
    // The third page now repeats a cursor. Following it would load the same page again and again,
    // so it is refused and the 50 rows stay.
    beacons().stuckPages = true;
    awaitTask(view.load());
    EXPECT_EQ(view.message(), u"Could not load Bluetooth sightings.");
    EXPECT_EQ(view.sightings().size(), 50);
    EXPECT_EQ(beacons().historyRequests.last().queryValue(u"cursor"_s), u"50");
    beacons().stuckPages = false;
    beacons().expired = true;
    awaitTask(view.load());
    EXPECT_EQ(m_expired, 1) << "an expired session is reported";
    EXPECT_EQ(view.sightings().size(), 50);
}

TEST_F(BeaconLocationHistoryTest, sightingsListAndPinTheWindowLightAndDark)
{
    auto api = signedInApi();
    for (const bool dark : {false, true}) {
        // A new window for each theme, with the view as its child, so both go at the end of the
        // turn while the api is still there.
        QWidget window;
        CVThemeScopeData theme;
        theme.theme = dark ? CVTheme::dark : CVTheme::light;
        CVThemeScope::attach(&window, theme);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window,
                         dark ? QColor(0x23, 0x23, 0x23) : QColor(0xF4, 0xF6, 0xF8));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : QColor(0x1C, 0x27, 0x33));
        window.setPalette(palette);
        BeaconLocationHistoryInputs made = inputs(api);
        made.dark = dark;
        auto *layout = new QVBoxLayout(&window);
        auto *shown = new BeaconLocationHistory(made, &window);
        layout->addWidget(shown);
        BeaconLocationHistory &view = *shown;
        window.resize(1100, 640);
        window.show();
        ASSERT_TRUE(awaitCondition([&] { return !view.loading() && !view.sightings().isEmpty(); }));
        const QString first = view.sightings().first().id;
        view.select(first);
        EXPECT_EQ(view.selectedId(), first);
        awaitCondition([] { return false; }, std::chrono::milliseconds(300));
        saveScreenshot(&window, dark ? u"bluetooth-history-dark"_s : u"bluetooth-history-light"_s);
    }
    // A style holding .. and ? is not taken and dark-v11 is used in its place; a plain owner and
    // name pass unchanged.
    EXPECT_EQ(BeaconLocationHistory::mapboxStyleFor(u"mapbox/../x?"_s, false, true), u"dark-v11");
    EXPECT_EQ(BeaconLocationHistory::mapboxStyleFor(u"user/style.1"_s, true, true),
              u"user/style.1");
}

// A further page, a selection and a closed card patch the list: its rows
// stay the same widgets and the list stays where the user scrolled it.
TEST_F(BeaconLocationHistoryTest, theListKeepsItsRowsAndPlaceAcrossPagesAndSelections)
{
    auto api = signedInApi();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new BeaconLocationHistory(inputs(api), &window);
    layout->addWidget(view);
    window.resize(1100, 640);
    window.show();
    const QDate today = QDate::currentDate();
    awaitTask(view->chooseWindow(
        AssetHistoryWindow::range(AssetHistoryWindow::forDay(today.addDays(-2)).start(),
                                  AssetHistoryWindow::forDay(today).end())));
    ASSERT_EQ(view->sightings().size(), 25);
    const QString first = view->sightings().first().id;
    // QPointer turns null if the row is deleted, so a rebuilt list, whose row has the same name
    // but is another widget, fails the comparison further down.
    const QPointer<QWidget> firstRow
        = view->findChild<QWidget *>(u"beacon-location-sighting-"_s + first);
    ASSERT_TRUE(firstRow);
    auto *scroll = view->findChild<QScrollArea *>(u"beacon-location-rows"_s);
    // The rows get their height only once laid out; before that the bar has no range and could not
    // be moved off the top.
    ASSERT_TRUE(awaitCondition([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const int scrolled = scroll->verticalScrollBar()->value();

    awaitTask(view->load());
    ASSERT_EQ(view->sightings().size(), 50);
    view->select(view->sightings().at(30).id);
    auto *close = view->findChild<QToolButton *>(u"beacon-location-close-sighting"_s);
    ASSERT_TRUE(close);
    close->click();
    ASSERT_TRUE(awaitCondition([&] { return !view->selectedId(); }));
    EXPECT_EQ(view->findChild<QWidget *>(u"beacon-location-sighting-"_s + first), firstRow.data());
    EXPECT_EQ(scroll, view->findChild<QScrollArea *>(u"beacon-location-rows"_s));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << "no jump to the top";
    int rows = 0;
    // Counts rows by name prefix over the whole view; a page drawn twice would give more than 50.
    for (QWidget *row : view->findChildren<QWidget *>())
        rows += row->objectName().startsWith(u"beacon-location-sighting-"_s);
    EXPECT_EQ(rows, 50);
}

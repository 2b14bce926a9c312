/*
 * Drives the asset activity panel through its page state and widgets, against the demo platform.
 * The fixture puts the panel in a window with its tab muted; a test unmutes it, waits for a feed
 * to be shown and then inspects the state, the timeline and the visible notices. Counting the
 * journal requests shows when the panel really loads and when it shows rows it has kept. Failures
 * are provoked through the platform's knobs before the load that should meet them. The tests cover
 * date ranges, trip summaries still being prepared, addresses, the kind filter, the compact and
 * dark looks, and sessions that change while the tab is hidden.
 */
#include "app/asset_inspector/activity/asset_activity_timeline_view.h"
#include "app/asset_inspector/activity/native_asset_activity_panel.h"
#include "app/asset_inspector/activity/native_asset_activity_panel_state.h"
#include "app/platform_data/native_history_session.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tests/support/mouse.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/history_routes.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Keys both the request counter and the table of failures, so it has to match the path the
// platform registers.
const QString kJournal = u"/map-view/native-asset-activity/"_s;

// One asset's activity page on the demo platform, in a window of its own
// theme, its tab not yet shown.
class ActivityPanelTest : public EndpointsPlatformTest
{
protected:
    void SetUp() override
    {
        EndpointsPlatformTest::SetUp();
        api = signedInApi();
        // Owned by the window through its parent. Nothing loads yet, as the page state starts out
        // muted; each test decides when the tab is shown.
        pageState = new AssetInspectorPageState(&window);
        const QString assetId = assetOf(DemoFleet::kManagerClientId);
        AssetInspectorPageContext context {
            .api = api.get(),
            .asset = LiveMapAsset::fromJson(assetId, fleet().asset(assetId)),
            .expectedWebsiteUserId = QString::number(DemoPlatformFixture::kDemoManagerId),
            .onError = [this](const LiveMapException &error) { errors.append(error.message()); },
            .pinnedSession = nullptr,
            .state = pageState,
        };
        theme = CVThemeScope::attach(&window, CVThemeScopeData {});
        window.setPalette(CV::materialTheme(CVTheme::light).palette());
        window.setAutoFillBackground(true);
        window.resize(420, 900);
        // As the inspector's page area: the page is as tall as its content.
        auto *pages = new QScrollArea(&window);
        pages->setWidgetResizable(true);
        pages->setFrameShape(QFrame::NoFrame);
        pages->setGeometry(10, 10, 400, 880);
        panel = new NativeAssetActivityPanel(context);
        // Sends address lookups to the demo platform; it is set before the panel can load
        // anything.
        panel->setMapServiceOrigin(demo().origin());
        // setWidget() takes ownership of the panel and also turns its automatic background on. The
        // two calls below must therefore come after it, or the panel would cover the host's
        // surface.
        pages->setWidget(panel);
        pages->viewport()->setAutoFillBackground(false);
        panel->setAutoFillBackground(false);
        // The style sheet in showDark() selects the window by this name.
        window.setObjectName(u"host"_s);
        window.show();
    }

    // As the live map's dark asset panel: the theme turns dark and the host
    // paints its own surface and colours its labels, while the palette stays
    // the application's.
    void showDark()
    {
        // The theme scope and the style sheet are changed together and the palette is left alone,
        // so a widget that fills itself from the palette stands out against the dark surface.
        CVThemeScopeData dark;
        dark.theme = CVTheme::dark;
        theme->setData(dark);
        window.setStyleSheet(
            u"#host { background: %1; } QLabel { color: #f4f6f8; }"_s.arg(kDarkSurface.name()));
        // Lets the event loop apply the new style and repaint before a test grabs the window.
        awaitTask(QCoro::sleepFor(200ms));
    }

    static inline const QColor kDarkSurface {0x23, 0x23, 0x23};

    NativeAssetActivityPanelState &state() { return panel->state(); }
    int journalReads() { return knobs().requestCounts.value(kJournal); }
    // The state gives a null feed while there are no rows to show, so tests wait for this before
    // they dereference shownFeed().
    bool shown() { return state().shownFeed() != nullptr; }
    // Several labels can carry the same object name, and hidden ones may still hold old text.
    // isVisibleTo() leaves those out without depending on whether the window itself is on screen.
    QStringList notices()
    {
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>(u"asset-activity-notice"_s))
            if (label->isVisibleTo(panel))
                texts.append(label->text());
        return texts;
    }

    QWidget window;
    std::unique_ptr<LiveMapApi> api;
    AssetInspectorPageState *pageState = nullptr;
    CVThemeScope *theme = nullptr;
    NativeAssetActivityPanel *panel = nullptr;
    QStringList errors;
};

} // namespace

TEST_F(ActivityPanelTest, loadsWhenItsTabIsShownAndDropsItsRowsWhenHidden)
{
    // Gives an unwanted load time to start, so the zero below means something.
    awaitTask(QCoro::sleepFor(300ms));
    EXPECT_EQ(journalReads(), 0) << "a hidden tab loads nothing";
    EXPECT_FALSE(state().loading());

    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s))
        << state().error().value_or(u""_s).toStdString();
    EXPECT_EQ(journalReads(), 1);
    EXPECT_EQ(state().presetDays(), 1);
    EXPECT_FALSE(state().shownFeed()->items.isEmpty());
    EXPECT_TRUE(panel->timeline().isVisible());
    EXPECT_FALSE(panel->timeline().identifiers().isEmpty());

    // Dates: 31 calendar days counting both ends load; 32 say so and keep
    // the window and the rows.
    const QDate today = QDate::currentDate();
    // Kept to prove that the refused range leaves the window as it was.
    const HistoryInstant dayStart = state().window().start();
    // Both ends count: 31 days back to today makes 32 calendar days and is refused, while 30 days
    // back makes 31 and loads.
    state().chooseDates(state().generation(), today.addDays(-31), today);
    EXPECT_EQ(state().error(), u"Choose a range of up to 31 calendar days."_s);
    EXPECT_EQ(state().window().start(), dayStart);
    EXPECT_TRUE(shown());
    state().chooseDates(state().generation(), today.addDays(-30), today);
    // A range chosen by dates replaces the preset, so no number of preset days is left.
    EXPECT_FALSE(state().presetDays().has_value());
    EXPECT_EQ(state().window().start(), AssetHistoryWindow::forDay(today.addDays(-30)).start());
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    EXPECT_FALSE(state().error().has_value());

    // A trip opens the history at its start; a recorded pre-start opens
    // itself (the range holds whole days of both, where today has only
    // what has happened by now).
    QList<QDateTime> histories;
    QStringList prestarts;
    QObject::connect(panel, &NativeAssetActivityPanel::openHistoryRequested, panel,
                     [&](const QDateTime &at) { histories.append(at); });
    QObject::connect(panel, &NativeAssetActivityPanel::openPrestartRequested, panel,
                     [&](const QString &id) { prestarts.append(id); });
    // The click goes to the timeline itself, at the centre of the rectangle it reports for the
    // card. A failed ASSERT leaves only this lambda; the test goes on and the signal counts below
    // then fail as well.
    auto press = [&](const AssetActivityItem &item) {
        const QRect card = panel->timeline().rectOf(u"asset-activity-item-"_s + item.id);
        ASSERT_FALSE(card.isEmpty()) << item.id.toStdString();
        sendLeftMouse(&panel->timeline(), QEvent::MouseButtonPress, card.center());
        sendLeftMouse(&panel->timeline(), QEvent::MouseButtonRelease, card.center());
    };
    // This reference and the iterators below point into the shown feed, so they may be used only
    // until the tab is hidden again.
    const QList<AssetActivityItem> &items = state().shownFeed()->items;
    const auto trip = std::find_if(items.begin(), items.end(), [](const AssetActivityItem &item) {
        return item.kind == AssetActivityKind::trip;
    });
    // Searches by the recorded pre-start's id and not by kind, since that id is what the click has
    // to hand over.
    const auto prestart
        = std::find_if(items.begin(), items.end(),
                       [](const AssetActivityItem &item) { return item.prestartId().has_value(); });
    ASSERT_NE(trip, items.end());
    ASSERT_NE(prestart, items.end());
    press(*trip);
    press(*prestart);
    ASSERT_EQ(histories.size(), 1);
    // The signal carries milliseconds and occurredAt counts microseconds, so 1,500 ms must match
    // 1,500,000.
    EXPECT_EQ(histories.first().toMSecsSinceEpoch() * 1000,
              trip->occurredAt.time_since_epoch().count());
    EXPECT_EQ(prestarts, QStringList {*prestart->prestartId()});

    pageState->setMuted(true);
    EXPECT_FALSE(shown()) << "on the live map a hidden tab drops its rows";
    // A hidden tab must not go on polling for trip summaries either.
    EXPECT_FALSE(state().tripPollPending());
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    // One read for the first day, one for the 31-day range and one for showing the tab again. The
    // refused range caused none.
    EXPECT_EQ(journalReads(), 3) << "showing the tab again loads afresh";
    EXPECT_EQ(state().window().start(), AssetHistoryWindow::forDay(today.addDays(-30)).start())
        << "a chosen range stays";
    // The refused range was reported through state().error() alone and did not reach the host.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ActivityPanelTest, pendingTripSummariesAreReadAgainUntilTheyAreReady)
{
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    // Yesterday's trips too: today has only those that have ended.
    demo().state().feature<DemoHistory>().pendingTrips
        = demo().state().feature<DemoHistory>().tripsRequests + 1;
    const QDate today = QDate::currentDate();
    state().chooseDates(state().generation(), today.addDays(-1), today);
    // Checks the start of the window as well as the rows, so the wait cannot end while the page
    // still stands on its first, one-day window.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return shown()
                && state().window().start()
                == AssetHistoryWindow::forDay(today.addDays(-1)).start();
        },
        20s));
    EXPECT_TRUE(state().shownFeed()->tripSummariesPending);
    EXPECT_TRUE(notices().contains(u"Preparing trip summaries…"_s));
    EXPECT_TRUE(state().tripPollPending());
    // Reads through shownFeed() without a null check, so it relies on the rows staying on screen
    // while the summaries are read again.
    ASSERT_TRUE(awaitCondition([&] { return !state().shownFeed()->tripSummariesPending; }, 10s));
    EXPECT_FALSE(notices().contains(u"Preparing trip summaries…"_s));
    EXPECT_FALSE(state().tripPollPending()) << "a ready answer ends the re-reads";
    const QList<AssetActivityItem> &items = state().shownFeed()->items;
    // Pending could also end with no trips at all, so at least one row has to come from a summary.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const AssetActivityItem &item) {
        return item.source == AssetActivitySource::tripSummary;
    }));
}

TEST_F(ActivityPanelTest, addressesResolveWhenAskedForAndTheFilterNarrowsThem)
{
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    // Gathers the texts of the address entries only; an empty list means the timeline shows no
    // address lines.
    auto addressTexts = [&] {
        QStringList texts;
        for (const QString &id : panel->timeline().identifiers())
            if (id.startsWith(u"asset-activity-address-"_s))
                texts += panel->timeline().textsOf(id);
        return texts;
    };
    EXPECT_TRUE(addressTexts().isEmpty()) << "addresses are off at first";

    panel->findChild<QPushButton *>(u"asset-activity-show-addresses"_s)->click();
    ASSERT_TRUE(state().showAddresses());
    // Checked straight after the click: the lines appear at once with their loading text, before
    // an answer can have arrived.
    ASSERT_FALSE(addressTexts().isEmpty());
    ASSERT_TRUE(awaitCondition(
        [&] {
            const QStringList texts = addressTexts();
            // Also true for an empty list, so the check after the wait matters: it needs at least
            // one text that is a real address.
            return std::none_of(texts.begin(), texts.end(), [](const QString &text) {
                return text.endsWith(u"Loading address…"_s);
            });
        },
        30s));
    const QStringList texts = addressTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return !text.endsWith(u"Address unavailable"_s);
    })) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(panel->findChild<QLabel *>(u"asset-activity-attribution"_s)->isVisible());
    if (screenshotsWanted()) {
        saveScreenshot(&window, u"asset-activity-addresses-light"_s);
        // The window stays dark from here on, which the compact screenshot further down relies on.
        // Both are taken under the same condition.
        showDark();
        saveScreenshot(&window, u"asset-activity-addresses-dark"_s);
    }

    // A kind filter shows only its rows and resolves only theirs.
    panel->findChild<QPushButton *>(u"asset-activity-type-stop"_s)->click();
    ASSERT_EQ(state().kindFilter(), AssetActivityKind::stop);
    for (const QString &id : panel->timeline().identifiers()) {
        // Row ids carry the kind before the colon, so the prefix alone shows whether a card
        // belongs to the filter.
        if (id.startsWith(u"asset-activity-item-"_s)) {
            EXPECT_TRUE(id.startsWith(u"asset-activity-item-stop:"_s)) << id.toStdString();
        }
    }
    for (const AssetActivityItem &item : state().shownFeed()->items) {
        if (item.kind != AssetActivityKind::stop) {
            // A row outside the filter has no lookup state at all, which is different from having
            // one that is still loading.
            EXPECT_EQ(state().locationState(item.id), nullptr) << item.id.toStdString();
        }
    }

    // The compact toolbar says the filter on its period line and keeps the
    // long text as the tooltip.
    panel->setCompact(true);
    auto *period = panel->findChild<QLabel *>(u"asset-activity-period-line"_s);
    EXPECT_TRUE(period->text().endsWith(u" · Local time · Stops"_s))
        << period->text().toStdString();
    EXPECT_TRUE(period->toolTip().endsWith(u" · Chronological · Times shown in your local time"_s));
    // The row of kind pills is hidden in the compact layout, so the period line has to name the
    // active filter.
    EXPECT_FALSE(panel->findChild<QScrollArea *>(u"asset-activity-type"_s)->isVisible());
    if (screenshotsWanted()) {
        awaitTask(QCoro::sleepFor(200ms));
        saveScreenshot(&window, u"asset-activity-compact-dark"_s);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ActivityPanelTest, theKindPillsSitOnTheHostsOwnSurface)
{
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    showDark();
    auto *all = panel->findChild<QPushButton *>(u"asset-activity-type-all"_s);
    ASSERT_TRUE(all && all->isVisible());
    // Between the first two pills the row shows what lies under it.
    const QPoint gap = all->mapTo(&window, QPoint(all->width() + 3, all->height() / 2));
    // An exact match means that the viewport, the panel and the row of pills all leave the host's
    // surface uncovered; one filled background among them would change the pixel.
    EXPECT_EQ(window.grab().toImage().pixelColor(gap), kDarkSurface);
}

TEST_F(ActivityPanelTest, aJournalThatIsNotThereLeavesTheDerivedRowsWithItsNotice)
{
    // Set before the tab is shown, so the very first load meets the missing journal.
    knobs().failures.insert(kJournal, 404);
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    EXPECT_TRUE(notices().contains(u"Pre-starts, defects, work orders, service, driver ID and "
                                   "alerts need the asset activity server update."_s));
    EXPECT_TRUE(panel->findChild<QPushButton *>(u"asset-activity-notice-retry"_s)->isVisible());
    // The rows still shown are derived from other sources; those of the journal have the platform
    // source.
    for (const AssetActivityItem &item : state().shownFeed()->items)
        EXPECT_NE(item.source, AssetActivitySource::platform);

    // Retrying after the platform is back brings the journal's rows.
    knobs().failures.remove(kJournal);
    panel->findChild<QPushButton *>(u"asset-activity-notice-retry"_s)->click();
    // Both conditions are needed, as the notices may also be gone while no rows are shown.
    ASSERT_TRUE(awaitCondition([&] { return shown() && notices().isEmpty(); }, 20s));
}

TEST_F(ActivityPanelTest, aPinnedPageShowsItsKeptRowsAgainOnlyUnderTheSameSession)
{
    // The slot is shared: the reader lambda below holds the same one, so writing to it later
    // changes the session that the pinned page sees.
    SessionSlot slot = session();
    auto pinned = std::make_shared<NativeHistorySession>([slot] { return readSessionSlot(slot); },
                                                         [] { return true; });
    const QString assetId = assetOf(DemoFleet::kManagerClientId);
    // Replaces the context from SetUp() with one that differs in its pinned session, which is what
    // makes the panel keep its rows while hidden.
    panel->setContext({
        .api = api.get(),
        .asset = LiveMapAsset::fromJson(assetId, fleet().asset(assetId)),
        .expectedWebsiteUserId = QString::number(DemoPlatformFixture::kDemoManagerId),
        .onError = [this](const LiveMapException &error) { errors.append(error.message()); },
        .pinnedSession = pinned,
        .state = pageState,
    });
    // Must succeed before the first load, since kept rows are later compared with the session
    // pinned here.
    ASSERT_TRUE(state().pinSession());
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));

    pageState->setMuted(true);
    EXPECT_FALSE(shown()) << "kept, not shown, while hidden";
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 5s));
    // The kept rows come back while the new read is still running, so shown and loading hold at
    // the same time.
    EXPECT_TRUE(state().loading()) << "shown at once after the check, then read again quietly";
    ASSERT_TRUE(awaitCondition([&] { return !state().loading(); }, 20s));
    // One read for the first load and one for the quiet refresh after the tab came back.
    EXPECT_EQ(journalReads(), 2);

    pageState->setMuted(true);
    *slot = u"another-session"_s;
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return state().error().has_value(); }, 5s));
    EXPECT_FALSE(shown()) << "rows of another session are never shown";
    EXPECT_EQ(state().error(), u"Your account changed. Reopen this history tab."_s);
    // The whole list is compared, so the host must be told exactly once.
    EXPECT_EQ(errors, QStringList {u"Your account changed. Reopen this history tab."_s});
    // Still two: the changed session is noticed before the journal is asked again.
    EXPECT_EQ(journalReads(), 2);
}

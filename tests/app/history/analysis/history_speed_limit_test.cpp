// The speeding view's limit against the demo platform: the context's default
// fills the field, a refused text asks nothing, an applied one asks for the
// speeding analysis at that limit and keeps it over the default.
#include "app/history/asset_history_screen.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/native_history_workspace.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace live_map_screen_fixture;
using namespace Qt::StringLiterals;

namespace {

const QString kAnalysis = u"/map-view/native-analysis/"_s;

// Returns the demo server's own state by reference, so the request counts read through it are
// live.
DemoMapEndpoints &endpoints()
{
    return DemoPlatformFixture::instance().state().feature<DemoMapEndpoints>();
}

} // namespace

class HistorySpeedLimitTest : public LiveMapTabTest
{
protected:
    void TearDown() override
    {
        // The workspace goes before the fixture it takes its context from is torn down. If the
        // host is already gone the pointer is null, and deleting null does nothing.
        delete host.data();
        LiveMapTabTest::TearDown();
    }

    QPointer<QWidget> host;
};

TEST_F(HistorySpeedLimitTest, anAppliedLimitAsksForTheSpeedingAnalysisAtThatLimit)
{
    const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    host = new QWidget;
    host->resize(1280, 800);
    auto *column = new QVBoxLayout(host);
    // Asks for yesterday, a day that is already complete.
    const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, DemoFleet::kManagerClientId,
                                          QDate::currentDate().addDays(-1), {});
    auto *workspace = qobject_cast<NativeHistoryWorkspace *>(
        historyTabBuilder([this] { return context(); })(host, request));
    column->addWidget(workspace);
    host->show();
    // The history alone is not enough: the default limit comes with the context, and the field is
    // compared with it below.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return workspace->screen() && workspace->screen()->controller()->history()
                && workspace->screen()->controller()->context();
        },
        15s));
    AssetHistoryScreen *screen = workspace->screen();
    HistoryScreenController *state = screen->controller();
    screen->choosePanel(HistoryPanelType::speeding);
    ASSERT_TRUE(awaitCondition([&] { return !state->analysisLoading(); }, 15s));
    auto *field = screen->findChild<QLineEdit *>(u"history-speed-limit"_s);
    auto *apply = screen->findChild<QPushButton *>(u"history-speed-limit-apply"_s);
    ASSERT_TRUE(field && apply);
    EXPECT_TRUE(field->isVisible());
    // Checked first because the next line dereferences it.
    ASSERT_TRUE(state->speedLimit());
    EXPECT_EQ(field->text(), QString::number(*state->speedLimit()));

    ASSERT_TRUE(awaitCondition([&] { return apply->isEnabled(); }, 15s))
        << "disabled while the analysis loads";
    // Taken after the panel's own analysis has finished, so that request is not mistaken for one
    // caused by Apply.
    const int asked = endpoints().requestCounts.value(kAnalysis);
    // 80.5 lies between 1 and 300, so it is refused only for not being a whole number.
    field->setText(u"80.5"_s);
    apply->click();
    auto *message = screen->findChild<QLabel *>(u"history-message"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), u"Enter a whole-number limit from 1 to 300 km/h."_s);
    EXPECT_EQ(endpoints().requestCounts.value(kAnalysis), asked);

    // setText does not emit textEdited, while a typed key does, so one real keystroke is needed to
    // mark the field as edited. The stray x is gone once the text becomes 95.
    QTest::keyClicks(field, u"x"_s); // an edit: the default no longer applies
    field->setText(u"95"_s);
    apply->click();
    // The limit changes with the click itself; only the analysis for it has to be waited for.
    EXPECT_EQ(state->speedLimit(), 95.0);
    ASSERT_TRUE(awaitCondition(
        [&] { return endpoints().requestCounts.value(kAnalysis) == asked + 1; }, 15s));
    ASSERT_TRUE(awaitCondition([&] { return !state->analysisLoading(); }, 15s));
    EXPECT_TRUE(state->analysis()->value(u"speeding"_s).isObject());
    EXPECT_TRUE(state->speedLimitEdited());
    // The finished analysis must not put the default back over the applied 95.
    EXPECT_EQ(field->text(), u"95"_s);
    saveScreenshot(host, u"history-speeding-limit"_s);

    // The record views beside it, on the selected record.
    screen->selection()->_select(
        &state->history()->records()[state->history()->records().size() / 2]);
    for (const auto &[view, name] : {std::pair {HistoryPanelType::assetDetails, "asset-details"},
                                     std::pair {HistoryPanelType::dataPoint, "data-point"}}) {
        screen->choosePanel(view);
        // Lets the newly chosen panel fill and paint before its picture is taken.
        awaitTask(QCoro::sleepFor(300ms), 5s);
        saveScreenshot(host, u"history-"_s + QString::fromLatin1(name));
    }
}

#include "app/desktop/macos_app_bar.h"
#include "app/desktop/macos_chrome_channel.h"
#include "app/desktop/macos_chrome_metrics.h"
#include "app/desktop/macos_hit_region.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/desktop/macos_window_content.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// Both insets differ from the defaults of 96 and 12, so a test can tell the host's answer from the
// fallback. The height equals the default.
const QVariantMap kHostMetrics {
    {QStringLiteral("height"), 52.0},
    {QStringLiteral("leadingInset"), 140.0},
    {QStringLiteral("trailingInset"), 110.0},
    {QStringLiteral("fullScreen"), false},
};

// The host's end of one window's chrome channel: answers "getMetrics" with
// `metrics`, everything else with null, and records every call.
class HostEnd
{
public:
    HostEnd(const QString &name, UiEngine &engine, QVariant metrics = kHostMetrics)
        : m_channel(name, MethodChannel::Side::Host, &engine)
        , m_calls(std::make_shared<QList<MethodCall>>())
    {
        m_channel.setMethodCallHandler(
            [calls = m_calls, metrics = std::move(metrics)](MethodCall call) {
                return answer(calls, metrics, std::move(call));
            });
    }

    QVariantList regionCalls() const
    {
        QVariantList found;
        for (const MethodCall &call : *m_calls) {
            if (call.method == u"setHitRegions")
                found.append(call.arguments);
        }
        return found;
    }
    QVariantMap lastRegions() const
    {
        // With no calls yet the index is -1, for which value() returns an empty variant, and the
        // result is an empty map.
        return regionCalls().value(regionCalls().size() - 1).toMap();
    }
    bool askedForMetrics() const
    {
        return std::any_of(m_calls->cbegin(), m_calls->cend(),
                           [](const MethodCall &call) { return call.method == u"getMetrics"; });
    }

    void send(const QString &method, const QVariant &arguments) const
    {
        // The task starts running as soon as it is created, so the message goes out although
        // nobody waits for the reply.
        auto sent = m_channel.invokeMethod(method, arguments);
        Q_UNUSED(sent);
    }

private:
    // Static and with parameters by value: the coroutine keeps its own copies and depends on
    // neither the HostEnd nor the handler's captures.
    static QCoro::Task<QVariant> answer(std::shared_ptr<QList<MethodCall>> calls, QVariant metrics,
                                        MethodCall call)
    {
        calls->append(call);
        if (call.method == u"getMetrics")
            co_return metrics;
        co_return QVariant();
    }

    MethodChannel m_channel;
    std::shared_ptr<QList<MethodCall>> m_calls;
};

QVariantMap encoded(const QRectF &rect)
{
    return {{QStringLiteral("left"), rect.left()},
            {QStringLiteral("top"), rect.top()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

QVariantList encodedList(const QList<QRectF> &rects)
{
    QVariantList list;
    for (const QRectF &rect : rects)
        list.append(encoded(rect));
    return list;
}

QRectF rectIn(const QWidget *widget, const QWidget *root)
{
    return {QPointF(widget->mapTo(root, QPoint(0, 0))), QSizeF(widget->size())};
}

// Equal but for the order within each list: regions go out in the order
// they joined the chrome, which follows the order widgets were put together.
bool sameRegions(QVariantMap sent, QVariantMap expected)
{
    for (const QString &key : {QStringLiteral("drag"), QStringLiteral("interactive")}) {
        const QVariantList list = sent.take(key).toList();
        const QVariantList wanted = expected.take(key).toList();
        const bool same = list.size() == wanted.size()
            && std::all_of(list.cbegin(), list.cend(),
                           [&](const QVariant &rect) { return wanted.contains(rect); });
        if (!same)
            return false;
    }
    return sent == expected;
}

// Lets the event loop run for 50 milliseconds. It is for checks that nothing more is sent, where
// there is no condition to wait for.
void settle()
{
    awaitTask(QCoro::sleepFor(std::chrono::milliseconds(50)));
}

// One engine view holding a window chrome around `content`, shown.
class ChromeFixture : public ::testing::Test
{
protected:
    // Destroys the view, with the chrome in it, while the host's end and the engine still exist.
    // Left to the members' own order, the host's end would go first.
    void TearDown() override { view.reset(); }

    // Uses the fixture's view unless another one is passed. The fixed size of 900 by 600 is what
    // the expected rectangles and contentWidth in the tests rest on.
    MacosWindowChrome *show(QWidget *content, EngineView *in = nullptr)
    {
        EngineView *target = in ? in : view.get();
        auto *chrome = new MacosWindowChrome(content, nullptr, &engine);
        target->resize(900, 600);
        target->setContent(chrome);
        target->show();
        return chrome;
    }

    // A page with a header bar whose actions hold one button.
    QWidget *pageWithBar(const QString &title = QStringLiteral("Vehicles"))
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new MacosAppBar(title);
        action = new QPushButton(QStringLiteral("Filter"));
        action->setFixedSize(60, 30);
        bar->setActions({action});
        layout->addWidget(bar);
        layout->addStretch();
        return page;
    }

    QVariantMap expectedBarRegions() const
    {
        // Built from the widgets' present geometry at each call, with the same encoder the
        // chrome's messages are compared to elsewhere, so it follows layout changes.
        return MacosChromeChannel::hitRegionsArguments(
            {rectIn(bar->titleRegion(), view.get()), rectIn(bar->trailingRegion(), view.get())},
            {rectIn(bar->actionsRegion(), view.get())}, QSizeF(view->size()));
    }

    bool hostHasBarRegions() const
    {
        return awaitCondition(
            [this] { return sameRegions(host.lastRegions(), expectedBarRegions()); });
    }

    // Declared before the view and the host's end, which both use it, so it is created first and
    // destroyed last.
    UiEngine engine;
    std::unique_ptr<EngineView> view {engine.createView()};
    HostEnd host {QStringLiteral("corvessen/window_chrome"), engine};
    MacosAppBar *bar = nullptr;
    QPushButton *action = nullptr;
};

} // namespace

struct MetricsCase
{
    const char *name;
    QVariantMap map;
    double height;
    double leadingInset;
    double trailingInset;
    bool fullScreen;
};

class MetricsFromMapTest : public testing::TestWithParam<MetricsCase>
{
};

TEST_P(MetricsFromMapTest, takesNumbersAndKeepsDefaultsForMissingOnes)
{
    const MetricsCase &c = GetParam();
    const MacosChromeMetrics metrics = MacosChromeMetrics::fromMap(c.map);
    EXPECT_TRUE(metrics.active());
    EXPECT_EQ(metrics.height(), c.height);
    EXPECT_EQ(metrics.leadingInset(), c.leadingInset);
    EXPECT_EQ(metrics.trailingInset(), c.trailingInset);
    EXPECT_EQ(metrics.fullScreen(), c.fullScreen);
}

// Integers of either width are accepted like doubles, and absent or null entries fall back to 52,
// 96 and 12. fullScreen must be a real boolean, so the number 1 leaves it false. The case names
// become part of the test names, so they must be unique and contain only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Maps, MetricsFromMapTest,
    testing::Values(
        MetricsCase {"hostAnswer", kHostMetrics, 52, 140, 110, false},
        MetricsCase {"wholeNumbersAndFullScreen",
                     {{QStringLiteral("height"), 40},
                      {QStringLiteral("leadingInset"), qint64(12)},
                      {QStringLiteral("trailingInset"), 12},
                      {QStringLiteral("fullScreen"), true}},
                     40,
                     12,
                     12,
                     true},
        MetricsCase {
            "withoutLeadingInset", {{QStringLiteral("trailingInset"), 20.0}}, 52, 96, 20, false},
        MetricsCase {"nullsKeepDefaults",
                     {{QStringLiteral("height"), QVariant()},
                      {QStringLiteral("leadingInset"), QVariant::fromValue(nullptr)}},
                     52,
                     96,
                     12,
                     false},
        MetricsCase {
            "fullScreenOneIsNotTrue", {{QStringLiteral("fullScreen"), 1}}, 52, 96, 12, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A wrong type is refused, not converted: text that reads as a number, a boolean given as an
// inset, and a list in place of the map all throw. Only missing or null entries get defaults.
TEST(MacosChromeMetricsTest, aValueThatIsNotANumberIsAnError)
{
    EXPECT_THROW(MacosChromeMetrics::fromMap(QVariantMap {{QStringLiteral("height"), "52"}}),
                 std::invalid_argument);
    EXPECT_THROW(MacosChromeMetrics::fromMap(QVariantMap {{QStringLiteral("leadingInset"), true}}),
                 std::invalid_argument);
    EXPECT_THROW(MacosChromeMetrics::fromMap(QVariantList {}), std::invalid_argument);
}

TEST(MacosChromeMetricsTest, withoutAChromeAboveTheDefaultsHold)
{
    const QWidget loose;
    const MacosChromeMetrics metrics = MacosChromeMetrics::of(&loose);
    // Default metrics are active, so a header without a chrome still leaves room for the window
    // controls. Content inside a MacosWindowContent is different and gets inactive ones.
    EXPECT_TRUE(metrics.active());
    EXPECT_EQ(metrics, MacosChromeMetrics());
    EXPECT_EQ(metrics.leadingInset(), 96);
    EXPECT_EQ(metrics.trailingInset(), 12);
    EXPECT_EQ(metrics.height(), 52);
}

TEST(MacosChromeChannelTest, eachWindowHasItsOwnChannel)
{
    // View 0 has the plain name; other views append their number.
    EXPECT_EQ(MacosChromeChannel::channelName(0), QStringLiteral("corvessen/window_chrome"));
    EXPECT_EQ(MacosChromeChannel::channelName(3), QStringLiteral("corvessen/window_chrome/3"));
}

TEST(MacosChromeFallbackTest, anUnansweredChannelLeavesTheDefaultsInForce)
{
    UiEngine engine; // no host on the other side
    std::unique_ptr<EngineView> view(engine.createView());
    auto *bar = new MacosAppBar(QStringLiteral("Vehicles"));
    auto *chrome = new MacosWindowChrome(bar, nullptr, &engine);
    view->resize(900, 600);
    view->setContent(chrome);
    view->show();
    settle(); // the failed "getMetrics" and "setHitRegions" have come back

    EXPECT_EQ(chrome->metrics(), MacosChromeMetrics());
    EXPECT_EQ(bar->height(), 52);
    EXPECT_EQ(bar->titleRegion()->x(), 96);
    EXPECT_EQ(bar->trailingRegion()->width(), 12);
    // QRect's right() is the last pixel inside. In a bar 900 wide the 12 pixel strip spans 888 to
    // 899, and adding 1 gives 900.
    EXPECT_EQ(bar->trailingRegion()->geometry().right() + 1, bar->width());
}

TEST_F(ChromeFixture, aHeaderTakesTheHostsMetricsAndSendsItsRegions)
{
    MacosWindowChrome *chrome = show(pageWithBar());

    ASSERT_TRUE(awaitCondition([&] { return chrome->metrics().leadingInset() == 140; }));
    // A separate wait, because the bar lays itself out again only after the metrics have arrived.
    ASSERT_TRUE(awaitCondition([&] { return bar->titleRegion()->x() == 140; }));
    EXPECT_EQ(bar->trailingRegion()->width(), 110);
    ASSERT_TRUE(hostHasBarRegions());
    const QVariantMap sent = host.lastRegions();
    EXPECT_EQ(sent.value(QStringLiteral("contentWidth")).toDouble(), 900);
    EXPECT_EQ(sent.value(QStringLiteral("interactive")).toList().size(), 1);
}

TEST_F(ChromeFixture, unchangedRegionsAreSentOnceAndAMovedActionAgain)
{
    MacosWindowChrome *chrome = show(pageWithBar());
    ASSERT_TRUE(hostHasBarRegions());
    // Any send still pending from the first layout has to be over before the count is taken as a
    // baseline.
    settle();
    const qsizetype sends = host.regionCalls().size();

    // Two syncs with time to run in between: each finds the same regions as last sent and must
    // stay silent.
    chrome->scheduleSync();
    settle();
    chrome->scheduleSync();
    settle();
    EXPECT_EQ(host.regionCalls().size(), sends);

    // One pixel is enough: the button grows from 60 to 61, which changes the actions region and
    // the title region beside it.
    action->setFixedWidth(61);
    ASSERT_TRUE(awaitCondition([&] { return host.regionCalls().size() > sends; }));
    EXPECT_TRUE(hostHasBarRegions());
}

TEST_F(ChromeFixture, afterMetricsChangeTheRegionsAreSentAgain)
{
    MacosWindowChrome *chrome = show(pageWithBar());
    ASSERT_TRUE(hostHasBarRegions());
    settle();
    const qsizetype sends = host.regionCalls().size();

    // The constant map is copied, so only the two changed entries differ from the first answer.
    QVariantMap fullScreen = kHostMetrics;
    fullScreen[QStringLiteral("leadingInset")] = 12.0;
    fullScreen[QStringLiteral("fullScreen")] = true;
    host.send(QStringLiteral("metricsChanged"), fullScreen);

    ASSERT_TRUE(awaitCondition([&] { return chrome->metrics().fullScreen(); }));
    EXPECT_EQ(chrome->metrics().leadingInset(), 12);
    // The smaller inset shifts the title region from 140 to 12, so the rectangles the host holds
    // are outdated until this send.
    ASSERT_TRUE(awaitCondition([&] { return host.regionCalls().size() > sends; }));
    EXPECT_TRUE(hostHasBarRegions());
    EXPECT_EQ(bar->titleRegion()->x(), 12);
}

TEST_F(ChromeFixture, aRegionUnderADialogIsLeftOutUntilTheDialogCloses)
{
    auto *navigator = new Navigator;
    auto pushedPage = navigator->push(new Route(QStringLiteral("/vehicles"), pageWithBar()));
    show(navigator);
    ASSERT_TRUE(hostHasBarRegions());

    auto pushedDialog = navigator->push(new PopupRoute(QStringLiteral("dialog")));
    ASSERT_TRUE(awaitCondition([&] {
        // The lists go out empty but the message still carries the content width. This clears the
        // host's regions instead of leaving the covered ones in place.
        return host.lastRegions()
            == MacosChromeChannel::hitRegionsArguments({}, {}, QSizeF(900, 600));
    }));

    navigator->pop();
    EXPECT_TRUE(hostHasBarRegions());
}

TEST_F(ChromeFixture, aRegionOnAPageTheStackDoesNotShowIsLeftOut)
{
    auto *stack = new QStackedWidget;
    stack->addWidget(pageWithBar());
    stack->addWidget(new QWidget);
    show(stack);
    ASSERT_TRUE(hostHasBarRegions());

    // The header's page still exists and keeps its geometry; only its visibility changes, and that
    // alone has to trigger a new message.
    stack->setCurrentIndex(1);
    EXPECT_TRUE(awaitCondition([&] {
        return host.lastRegions()
            == MacosChromeChannel::hitRegionsArguments({}, {}, QSizeF(900, 600));
    }));
}

TEST_F(ChromeFixture, aRegionPartlyScrolledAwayIsSentClippedAndFullyAwayNotAtAll)
{
    auto *page = new QWidget;
    auto *clip = new QWidget(page);
    clip->setGeometry(200, 0, 300, 52);
    auto *region = new MacosDragRegion(nullptr, clip);
    // In page coordinates the region spans x from 100 to 350 and its parent from 200 to 500. The
    // visible part runs from 200 to 350, which gives the 150 wide rectangle below.
    region->setGeometry(-100, 10, 250, 30);
    show(page);

    const QVariantList clipped = encodedList({QRectF(200, 10, 150, 30)});
    ASSERT_TRUE(awaitCondition(
        [&] { return host.lastRegions().value(QStringLiteral("drag")) == clipped; }));

    // Now it spans -200 to 50 in the page, entirely to the left of its parent's edge at 200, so
    // nothing is left to send.
    region->move(-400, 10);
    EXPECT_TRUE(awaitCondition(
        [&] { return host.lastRegions().value(QStringLiteral("drag")) == QVariantList(); }));
}

TEST_F(ChromeFixture, aTransparentSubtreeSendsNothing)
{
    auto *page = new QWidget;
    auto *faded = new QWidget(page);
    faded->setGeometry(200, 0, 300, 52);
    auto *region = new MacosDragRegion(nullptr, faded);
    region->setGeometry(0, 0, 100, 52);
    auto *effect = new QGraphicsOpacityEffect(faded);
    // The region is still visible as far as Qt's widget state goes; only the effect on its parent
    // makes it transparent, so ancestors' effects have to be examined too.
    effect->setOpacity(0);
    faded->setGraphicsEffect(effect);
    show(page);

    // Waiting for a first message matters: without one there would be no drag entry at all, which
    // isn't equal to an empty list.
    ASSERT_TRUE(awaitCondition([&] { return !host.regionCalls().isEmpty(); }));
    settle();
    EXPECT_EQ(host.lastRegions().value(QStringLiteral("drag")), QVariantList());
}

TEST_F(ChromeFixture, insideWindowContentNothingIsSentAndTheHeaderIsOrdinary)
{
    auto *content = new MacosWindowContent(pageWithBar());
    show(content);
    ASSERT_TRUE(awaitCondition([&] { return !host.regionCalls().isEmpty(); }));
    settle();

    EXPECT_EQ(host.lastRegions(),
              MacosChromeChannel::hitRegionsArguments({}, {}, QSizeF(900, 600)));
    EXPECT_FALSE(MacosChromeMetrics::of(bar).active());
    EXPECT_EQ(bar->height(), 52);
    EXPECT_EQ(bar->titleRegion()->x(), 0);
    // The region finds no chrome although one encloses the whole page, because the window content
    // in between cuts it off. The title then starts at 0, with no inset for window controls.
    EXPECT_EQ(bar->titleRegion()->chrome(), nullptr);
}

TEST_F(ChromeFixture, aBackgroundDragsAcrossTheBandBetweenTheInsets)
{
    auto *background = new MacosWindowBackground(new QWidget);
    MacosWindowChrome *chrome = show(background);
    ASSERT_TRUE(awaitCondition([&] { return chrome->metrics().leadingInset() == 140; }));

    // The width is 900 - 140 - 110 = 650, so the band stops short of the controls on both sides.
    const QVariantList band = encodedList({QRectF(140, 0, 900 - 140 - 110, 52)});
    EXPECT_TRUE(
        awaitCondition([&] { return host.lastRegions().value(QStringLiteral("drag")) == band; }));
}

TEST_F(ChromeFixture, disposingTheChromeClearsTheHostsRegions)
{
    show(pageWithBar());
    ASSERT_TRUE(hostHasBarRegions());

    view->setContent(nullptr);
    ASSERT_TRUE(awaitCondition([&] {
        // Without a content size the message has no contentWidth entry, unlike the empty messages
        // sent while the chrome is still there.
        return host.lastRegions() == MacosChromeChannel::hitRegionsArguments({}, {}, std::nullopt);
    }));
    EXPECT_FALSE(host.lastRegions().contains(QStringLiteral("contentWidth")));
}

TEST_F(ChromeFixture, anotherViewTalksOverItsNumberedChannel)
{
    std::vector<std::unique_ptr<EngineView>> others;
    for (int i = 0; i < 3; ++i)
        others.emplace_back(engine.createView());
    // The fixture's view has number 0, so three more get 1, 2 and 3. The channel name below
    // depends on this.
    ASSERT_EQ(others.back()->viewId(), 3);
    // Must exist before the chrome is shown, otherwise its request for metrics would find nobody
    // listening on this channel.
    const HostEnd third(QStringLiteral("corvessen/window_chrome/3"), engine);

    show(pageWithBar(), others.back().get());
    EXPECT_TRUE(awaitCondition([&] { return !third.regionCalls().isEmpty(); }));
    EXPECT_TRUE(third.askedForMetrics());
    // The fixture's own view got no chrome in this test, so a request on the plain channel would
    // mean the wrong name was used.
    EXPECT_FALSE(host.askedForMetrics());
}

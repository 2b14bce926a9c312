// The notifications inbox holding 1,000 alerts: a selection toggle and an
// appended page, each until the window has repainted, beside a plain
// QPainter drawing the texts of the cards in view.
#include "app/native_hub/screens/native_inbox_cards.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_theme_host.h"
#include "bench/bench_demo_platform.h"
#include "bench/bench_ratios.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype kAlerts = 1000;

// The key is taken by value, so the coroutine's frame holds its own copy and does not depend on
// the caller's string.
QCoro::Task<std::optional<QString>> sessionOf(QString key)
{
    std::optional<QString> value = key;
    co_return value;
}

// One inbox of 1,000 loaded alerts for the whole program.
struct LoadedInbox
{
    // Members are destroyed in reverse order, so the host goes before the hub, and the hub before
    // the platform it was built on. The screen is a plain pointer that this struct does not
    // delete.
    std::unique_ptr<LiveMapApi> platform;
    std::unique_ptr<NativeHubApi> hub;
    std::unique_ptr<CVThemeHost> host;
    NativeInboxScreen *screen = nullptr;
};

// The first call signs in, fills the inbox and shows the window; later calls return the same one.
// It creates widgets, so the QApplication must exist by then. The benchmarks share its state, and
// what one changes the next one sees.
LoadedInbox &inbox()
{
    static LoadedInbox loaded = [] {
        LoadedInbox made;
        DemoPlatformFixture &demo = DemoPlatformFixture::instance();
        const QString key = demo.signIn().key;
        made.platform
            = std::make_unique<LiveMapApi>(demo.origin(), [key] { return sessionOf(key); });
        made.hub = std::make_unique<NativeHubApi>(
            *made.platform, QString::number(DemoPlatformFixture::kDemoManagerId));
        awaitTask(made.hub->inbox({.limit = 1}), 20s);
        DemoNativeHub &knobs = demo.state().feature<DemoNativeHub>();
        // 50 alerts more than needed, so that the feed does not run out before it holds 1,000.
        while (knobs.alerts.size() < kAlerts + 50)
            knobs.addAlert(QStringLiteral("Door open"));
        made.screen = new NativeInboxScreen({.api = *made.hub});
        made.host = std::make_unique<CVThemeHost>(made.screen);
        made.host->resize(1000, 1100);
        made.host->show();
        NativeInboxFeed &feed = made.screen->feed();
        // Not loading is also true before a load has begun, so the wait asks for items as well.
        awaitCondition([&] { return !feed.loading() && !feed.items().isEmpty(); }, 20s);
        // Each page must have arrived before the next is asked for. The loop also ends when the
        // feed has no more, so the count reached is reported as the "alerts" counter.
        while (feed.items().size() < kAlerts && feed.hasMore()) {
            feed.loadMore();
            awaitCondition([&] { return !feed.loadingMore(); }, 20s);
        }
        feed.toggleSelection();
        return made;
    }();
    return loaded;
}

// The baseline draws into an image, with no widgets or layout. With texts starting at 120 and 190
// pixels between cards, a height of 1100 takes six cards, at 120, 310, 500, 690, 880 and 1070.
void BM_PaintVisibleCardTexts(benchmark::State &state)
{
    LoadedInbox &loaded = inbox();
    QImage canvas(loaded.host->size(), QImage::Format_ARGB32_Premultiplied);
    const QList<NativeInboxItem> &items = loaded.screen->feed().items();
    for (auto _ : state) {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        int y = 120;
        for (qsizetype index = 0; index < items.size() && y < canvas.height(); ++index) {
            const NativeInboxItem &item = items.at(index);
            painter.drawText(QPointF(40, y), item.title);
            painter.drawText(QPointF(40, y + 20), item.assetName);
            painter.drawText(QRectF(40, y + 30, 900, 40), item.body);
            y += 190;
        }
    }
}
BENCHMARK(BM_PaintVisibleCardTexts)->Unit(benchmark::kMillisecond);

void BM_ToggleSelectionOf1000Alerts(benchmark::State &state)
{
    LoadedInbox &loaded = inbox();
    NativeInboxFeed &feed = loaded.screen->feed();
    const QString id = feed.items().at(1).id;
    state.counters["alerts"] = double(feed.items().size());
    for (auto _ : state) {
        // Setting the opposite of the present state makes every iteration a real change, selecting
        // and deselecting in turn. repaint() paints before it returns, whereas update() would only
        // queue the painting and leave it out of the time.
        feed.setSelected(id, !feed.selectedIds().contains(id));
        loaded.host->repaint();
    }
}
BENCHMARK(BM_ToggleSelectionOf1000Alerts)->Unit(benchmark::kMillisecond);

void BM_RebuildAfterAppendedPageOf1000Alerts(benchmark::State &state)
{
    LoadedInbox &loaded = inbox();
    NativeInboxFeed &feed = loaded.screen->feed();
    for (auto _ : state) {
        // What a page arriving does to the list: the feed tells the screen.
        Q_EMIT feed.changed();
        loaded.host->repaint();
        state.PauseTiming();
        // No event loop runs between iterations, so widgets given to deleteLater() would pile up.
        // They are freed here, with the clock stopped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RebuildAfterAppendedPageOf1000Alerts)->Iterations(5)->Unit(benchmark::kMillisecond);

// The cards' share of a page that brings fifty alerts never shown before,
// with the list scrolled to them: their layout and first painting.
void BM_FiftyNewAlertsAfter950(benchmark::State &state)
{
    LoadedInbox &loaded = inbox();
    auto *cards = loaded.screen->findChild<NativeInboxCards *>();
    auto *scroll = loaded.screen->findChild<QScrollArea *>();
    // A copy, so the new ids below do not touch the feed's own items.
    NativeInboxCards::Content content = cards->content();
    int page = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++page;
        // The page number makes the ids new in every iteration: with 1,000 items the first renamed
        // one is new-1-950, then new-2-950. Without it, later iterations would bring alerts
        // already shown.
        for (qsizetype index = content.items.size() - 50; index < content.items.size(); ++index)
            content.items[index].id = QStringLiteral("new-%1-%2").arg(page).arg(index);
        state.ResumeTiming();
        cards->setContent(content);
        // Pending layout requests are delivered by hand, as no event loop does it here. This comes
        // before the scrolling, because the scroll bar's maximum depends on the new layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() - 600);
        loaded.host->repaint();
    }
    // Back to the top, since the window is shared with the other benchmarks.
    scroll->verticalScrollBar()->setValue(0);
}
BENCHMARK(BM_FiftyNewAlertsAfter950)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The private HOME is entered before the application is created, and being declared first it
    // also outlives it.
    BenchHome home;
    if (!home.entered())
        return benchFailure("native_inbox_bench", QStringLiteral("cannot make a private HOME"));
    QApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_ToggleSelectionOf1000Alerts", std::string("BM_PaintVisibleCardTexts"),
          "for the reader"},
         {"BM_ToggleSelectionOf1000Alerts", 16.0, "goal: under 16 ms"},
         {"BM_RebuildAfterAppendedPageOf1000Alerts/iterations:5",
          std::string("BM_PaintVisibleCardTexts"), "for the reader"},
         {"BM_RebuildAfterAppendedPageOf1000Alerts/iterations:5", 16.0, "goal: under 16 ms"},
         {"BM_FiftyNewAlertsAfter950", std::string("BM_PaintVisibleCardTexts"), "for the reader"},
         {"BM_FiftyNewAlertsAfter950", 16.0, "goal: under 16 ms"}});
    // The inbox is static and would outlive main, but widgets must be destroyed while the
    // QApplication exists. The window therefore goes first, then the demo platform it was loaded
    // from.
    inbox().host.reset();
    detail::releaseDemoPlatformFixture();
    return 0;
}

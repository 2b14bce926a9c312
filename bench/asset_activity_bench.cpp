// The activity page's timeline with a 31-day feed of 2,000 rows: from the
// feed to the first painted frame (400 x 900, the inspector's page area),
// and switching the kind filter to trips, against a bare QPainter drawing
// the same texts of the rows in that frame.

#include "app/asset_inspector/activity/asset_activity_timeline.h"
#include "app/asset_inspector/activity/asset_activity_timeline_view.h"
#include "bench_ratios.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>

namespace {

constexpr int kRows = 2000;
const QSize kFrame(400, 900);

QList<AssetActivityItem> monthOfActivity()
{
    const QList<AssetActivityKind> &kinds = assetActivityKinds();
    const qint64 end = QDateTime::currentDateTime().toMSecsSinceEpoch();
    // The qint64 cast comes first because 31 days are 2,678,400,000 ms, more than a 32-bit int
    // holds. Divided by 2,000 rows, a step is 1,339,200 ms, or 22 min 19.2 s.
    const qint64 step = qint64(31) * 24 * 3600 * 1000 / kRows;
    QList<AssetActivityItem> items;
    items.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        AssetActivityItem item;
        // Each third row takes the first kind and the others go by i modulo the number of kinds,
        // so the first kind has at least a third of the feed.
        item.kind = kinds[i % 3 == 0 ? 0 : i % int(kinds.size())];
        item.id = assetActivityKindName(item.kind) + u':' + QString::number(i);
        item.title = assetActivityKindLabel(item.kind) + u' ' + QString::number(i);
        item.subtitle = QStringLiteral("Ignition trip · 12.5 km · 24m 10s · Maximum 88 km/h");
        // Oldest first: row 0 lies 2,000 steps (31 days) before now and row 1,999 one step before
        // it. Trips and stops last 20 minutes, less than a step, so each ends before the next row
        // begins and none ends in the future.
        item.occurredAt = HistoryInstant(std::chrono::milliseconds(end - (kRows - i) * step));
        if (item.kind == AssetActivityKind::trip || item.kind == AssetActivityKind::stop)
            item.endedAt = item.occurredAt + std::chrono::minutes(20);
        if (item.kind == AssetActivityKind::prestart)
            item.status = QStringLiteral("Passed");
        items.append(item);
    }
    return items;
}

// The texts the view draws for the rows that fit in the frame.
QStringList frameTexts(const AssetActivityTimeline &timeline)
{
    QStringList texts;
    // 900 / 60 + 1 gives 16 rows. At four texts a row the loop below stops at 64, and as it checks
    // before adding a row, a row's texts are never split.
    const int rowsInFrame = kFrame.height() / 60 + 1;
    for (const AssetActivityTimeline::Row &row : timeline.rows()) {
        if (texts.size() >= rowsInFrame * 4)
            break;
        const AssetActivityItem &item = timeline.item(row.index);
        // Four texts per row in this order: bareTexts places each one by its index modulo 4.
        texts << AssetActivityTimeline::clock(item.occurredAt) << item.title
              << AssetActivityTimeline::timestamp(item.occurredAt) << item.subtitle;
    }
    return texts;
}

void paintFrame(AssetActivityTimelineView &view, QImage &image)
{
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(QRect(QPoint(), kFrame)));
}

// The timeline and its texts are made before the loop, so the reference times only the fill and
// the drawing. An empty filter keeps all kinds.
void bareTexts(benchmark::State &state, std::optional<AssetActivityKind> filter)
{
    const AssetActivityTimeline timeline(monthOfActivity(), filter, QDate::currentDate());
    const QStringList texts = frameTexts(timeline);
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        int y = 0;
        for (int i = 0; i < texts.size(); ++i) {
            // The clock (i % 4 == 0) goes at x = 0 and leaves y alone, so the title shares its
            // line. The other three texts move y on by 18 each, 54 px a row, and 16 rows end at
            // 864, within the 900 px frame.
            painter.drawText(QRect(i % 4 == 0 ? 0 : 90, y, 300, 18), Qt::AlignLeft, texts[i]);
            if (i % 4 != 0)
                y += 18;
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_BareTextsFrame(benchmark::State &state)
{
    bareTexts(state, std::nullopt);
}
BENCHMARK(BM_BareTextsFrame)->Unit(benchmark::kMillisecond);

void BM_BareTextsTripsFrame(benchmark::State &state)
{
    bareTexts(state, AssetActivityKind::trip);
}
BENCHMARK(BM_BareTextsTripsFrame)->Unit(benchmark::kMillisecond);

// From the loaded feed to the first frame: rows, groups and counts, the
// layout of every card, and the painting of the visible ones.
void BM_FeedToFirstFrame(benchmark::State &state)
{
    const QList<AssetActivityItem> items = monthOfActivity();
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new view in each pass, so that its construction and first layout are part of the time;
        // the feed itself is made once, outside the loop.
        AssetActivityTimelineView view;
        view.resize(kFrame.width(), kFrame.height());
        const AssetActivityTimeline timeline(items, std::nullopt, QDate::currentDate());
        view.setContent(&timeline, false, {}, false);
        paintFrame(view, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FeedToFirstFrame)->Unit(benchmark::kMillisecond);

// A shown month switched to trips only, and painted.
void BM_KindFilterSwitch(benchmark::State &state)
{
    const QList<AssetActivityItem> items = monthOfActivity();
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    AssetActivityTimelineView view;
    view.resize(kFrame.width(), kFrame.height());
    auto all = std::make_unique<AssetActivityTimeline>(items, std::nullopt, QDate::currentDate());
    for (auto _ : state) {
        // Bringing the whole month back and painting it is not timed: each pass starts from a view
        // that already shows all kinds.
        state.PauseTiming();
        view.setContent(all.get(), false, {}, false);
        paintFrame(view, image);
        state.ResumeTiming();
        const AssetActivityTimeline trips(items, AssetActivityKind::trip, QDate::currentDate());
        view.setContent(&trips, false, {}, false);
        paintFrame(view, image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        // The view was given a pointer to trips, which ends with this pass, so the content is
        // taken away first.
        view.setContent(nullptr, false, {}, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KindFilterSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    runBenchmarksWithRatios(&argc, argv,
                            {{"BM_FeedToFirstFrame", std::string("BM_BareTextsFrame"),
                              "2,000 rows against the frame's texts alone"},
                             {"BM_FeedToFirstFrame", 100.0, "goal: under 1x (100 ms)"},
                             {"BM_KindFilterSwitch", std::string("BM_BareTextsTripsFrame"),
                              "the switch against the trips frame's texts alone"},
                             {"BM_KindFilterSwitch", 100.0, "goal: under 1x (100 ms)"}});
}

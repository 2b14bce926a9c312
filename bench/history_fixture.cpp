/*
 * Builds the shared week of demo JSON and holds the ratio list, both as function-local statics, so
 * registrars in other source files can add ratios during static initialization, whatever order
 * those files initialize in.
 */
#include "history_fixture.h"

#include "tools/demo_platform/routes/history_fixture.h"

#include <simdjson.h>

#include <QDateTime>

namespace {

constexpr int kReportsPerDay = 86'400 / 3;

} // namespace

const QByteArray &historyWeekReply()
{
    static const QByteArray reply = [] {
        const qint64 start = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // One millisecond before the eighth midnight, so the range spans seven whole days.
        const qint64 end = start + 7LL * 86'400'000 - 1;
        const QByteArray json
            = demohistory::tripsReply({-27.47, 153.02}, start, end, kReportsPerDay);
        QByteArray body;
        // append() fills this reserved block, leaving the padding as capacity beyond size().
        body.reserve(json.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        body.append(json);
        return body;
    }();
    return reply;
}

std::vector<BenchRatio> &historyBenchRatios()
{
    static std::vector<BenchRatio> ratios;
    return ratios;
}

HistoryBenchRatios::HistoryBenchRatios(std::vector<BenchRatio> ratios)
{
    std::vector<BenchRatio> &all = historyBenchRatios();
    all.insert(all.end(), ratios.begin(), ratios.end());
}

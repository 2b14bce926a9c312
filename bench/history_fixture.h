#pragma once

#include "bench_ratios.h"

#include <QByteArray>

#include <vector>

// What the programs of history_bench share: the week of reports they read,
// and the ratios each source file adds to the program's report.

// A week of reports every 3 s (about 200,000 records) with the demo
// platform's days (trips, stops, speeding, refuels, CAN fuel levels,
// operators and a logbook), as "/map-view/trips/" sends it, with room behind
// it for simdjson as the request frame reads replies. Made once.
const QByteArray &historyWeekReply();

// The ratios the program prints; a source file adds its own with a static
// HistoryBenchRatios, so that a new file needs no change to the others.
std::vector<BenchRatio> &historyBenchRatios();

struct HistoryBenchRatios
{
    explicit HistoryBenchRatios(std::vector<BenchRatio> ratios);
};

#pragma once

// The event loop's longest gap while a piece of work runs: a 1 ms precise
// timer on the UI thread notes every turn, and the longest time between two
// of them (or between the start and the first, the last and the end) is how
// long the UI thread could not answer. Each subject's gaps are kept for the
// program's table of medians against the idle loop's.
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <string>

// Runs `work` to its end (at most `limit`) on the event loop with the timer
// going; the longest gap in milliseconds. Fails the benchmark when the work
// failed or ran out of time.
double longestGapWhile(benchmark::State &state, const std::function<QCoro::Task<void>()> &work,
                       std::chrono::milliseconds limit);

// Measures `work` once per iteration and keeps the gap under `subject`.
void measureGaps(benchmark::State &state, const std::string &subject,
                 const std::function<QCoro::Task<void>()> &work,
                 std::chrono::milliseconds limit = std::chrono::seconds(120));
// The same, with `prepare` run to its end before each measurement: what
// sets the scene is not the subject's.
void measureGaps(benchmark::State &state, const std::string &subject,
                 const std::function<QCoro::Task<void>()> &prepare,
                 const std::function<QCoro::Task<void>()> &work,
                 std::chrono::milliseconds limit = std::chrono::seconds(120));

// The idle loop's subject name; its median is every other subject's
// reference.
inline constexpr const char *kIdleSubject = "idle event loop";

// Prints, after the benchmarks, each subject's median longest gap, the idle
// loop's, the difference and whether it is within one 60 Hz frame.
void printGapTable();

#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <variant>
#include <vector>

// Each figure of a benchmark program means little on a shared machine, its
// ratio to a reference measured in the same run much more: the reporter
// prints, after the usual table, every subject's real time divided by its
// reference's, or compared with a fixed goal.
struct BenchRatio
{
    std::string subject;
    // Another benchmark's full name, or a goal in milliseconds.
    std::variant<std::string, double> reference;
    // What the ratio should stay under, for the reader.
    std::string goal;
};

class BenchRatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit BenchRatioReporter(std::vector<BenchRatio> ratios)
        : m_ratios(std::move(ratios))
    { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Aggregates of repeated runs count under their own names
            // ("..._median").
            if (run.error_occurred == false)
                m_milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime()
                    * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond)
                    / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const BenchRatio &ratio : m_ratios) {
            const auto subject = m_milliseconds.find(ratio.subject);
            if (subject == m_milliseconds.end())
                continue;
            if (const double *goal = std::get_if<double>(&ratio.reference)) {
                std::printf("ratio %s: %.3f ms against a goal of %.3f ms = %.2fx (%s)\n",
                            ratio.subject.c_str(), subject->second, *goal, subject->second / *goal,
                            ratio.goal.c_str());
                continue;
            }
            const std::string &name = std::get<std::string>(ratio.reference);
            const auto reference = m_milliseconds.find(name);
            if (reference == m_milliseconds.end())
                continue;
            std::printf("ratio %s / %s: %.3f ms / %.3f ms = %.2fx (%s)\n", ratio.subject.c_str(),
                        name.c_str(), subject->second, reference->second,
                        subject->second / reference->second, ratio.goal.c_str());
        }
        std::fflush(stdout);
    }

private:
    std::vector<BenchRatio> m_ratios;
    std::map<std::string, double> m_milliseconds;
};

// Runs the registered benchmarks with the ratio reporter.
inline void runBenchmarksWithRatios(int *argc, char **argv, std::vector<BenchRatio> ratios)
{
    benchmark::Initialize(argc, argv);
    BenchRatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

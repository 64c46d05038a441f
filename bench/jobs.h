#pragma once
// Shared by the jobs, gzip and database benchmarks: after the run, print for
// each pair "ours / baseline" how many times faster ours was.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchratio {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (!run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Each pair is {ours, baseline}, by benchmark name.
    void PrintRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const {
        std::printf("\n%-48s %-40s %s\n", "ours", "baseline", "speed-up (baseline time / ours)");
        for (const auto& [ours, base] : pairs) {
            auto o = times_.find(ours), b = times_.find(base);
            if (o == times_.end() || b == times_.end() || o->second <= 0) continue;
            std::printf("%-48s %-40s %.2fx\n", ours.c_str(), base.c_str(), b->second / o->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(pairs);
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchratio

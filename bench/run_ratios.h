#pragma once
// Prints, after a benchmark program's table, the ratios of two rows' times
// that the program's goals are written in, so one run gives the figure to
// compare on a busy machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace oxel::bench {

// One ratio: the time per iteration of the row named `over` divided by that
// of the row named `under` (names as registered, without the suffixes the
// options add; a row with a size argument also answers to "name/size"), and
// the goal it is held to.
struct time_ratio {
  std::string label;
  std::string over;
  std::string under;
  std::string goal;
};

// The console table, then one line per ratio whose two rows both ran.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  explicit ratio_reporter(std::vector<time_ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
        if (!run.run_name.args.empty())
          seconds_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    for (const time_ratio& r : ratios_) {
      const auto over = seconds_.find(r.over);
      const auto under = seconds_.find(r.under);
      if (over == seconds_.end() || under == seconds_.end() || under->second <= 0) continue;
      std::printf("%s: %.2f (goal %s)\n", r.label.c_str(), over->second / under->second, r.goal.c_str());
    }
  }

 private:
  std::vector<time_ratio> ratios_;
  std::map<std::string, double> seconds_;
};

// The benchmark program's main: runs the rows asked for, then prints the ratios.
inline int run_with_ratios(int argc, char** argv, std::vector<time_ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace oxel::bench

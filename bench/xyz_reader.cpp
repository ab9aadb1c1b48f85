// Points per second of the XYZ point-cloud reader on a generated file of
// 1,000,000 points ("x y z r g b" per line), against a plain loop that reads
// the same numbers from the same file with strtod, in the same run.
// Goal: the reader at least 0.5x the loop's rate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_serializers.h"

namespace {

constexpr int point_count = 1000000;

// The cloud, written once per run and removed at exit.
const std::string& cloud_path() {
  static const std::string path = [] {
    const std::string made =
        (std::filesystem::temp_directory_path() / ("bench_xyz_" + std::to_string(::getpid()) + ".xyz")).string();
    std::mt19937 random(20261228);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::uniform_int_distribution<int> colour(0, 255);
    std::ofstream out(made);
    char line[160];
    for (int i = 0; i < point_count; ++i) {
      std::snprintf(line, sizeof line, "%.6f %.6f %.6f %d %d %d\n", coordinate(random), coordinate(random),
                    coordinate(random), colour(random), colour(random), colour(random));
      out << line;
    }
    std::atexit([] { std::remove(cloud_path().c_str()); });
    return made;
  }();
  return path;
}

void read_xyz(benchmark::State& state) {
  const std::string& path = cloud_path();
  for (auto _ : state) {
    oxel::sg::mesh_model model;
    oxel::sg::model_serializers::read_xyz(path, model);
    benchmark::DoNotOptimize(model.get_element_count());
  }
  state.SetItemsProcessed(state.iterations() * point_count);
}
BENCHMARK(read_xyz)->Unit(benchmark::kMillisecond);

// The floor: the whole file in memory, six strtod calls per line, the sums kept.
void strtod_loop(benchmark::State& state) {
  const std::string& path = cloud_path();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double sum = 0.0;
    const char* at = text.c_str();
    char* end = nullptr;
    while (*at != '\0') {
      for (int k = 0; k < 6; ++k) {
        sum += std::strtod(at, &end);
        if (end == at) break;
        at = end;
      }
      while (*at == '\n') ++at;
      if (end == nullptr) break;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * point_count);
}
BENCHMARK(strtod_loop)->Unit(benchmark::kMillisecond);

}  // namespace

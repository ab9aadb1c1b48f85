// Fuzz entry point of the particle modules' saved records. An input is a
// module type id on its first line, then the text read as that module's
// record: any text must read without a crash into a module made as the
// graph makes it, and what the module then writes must read into a fresh
// one and write back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::unique_ptr<oxel::graph::graph_module> made(int type) {
  std::unique_ptr<oxel::graph::graph_module> module = oxel::physics::particle::create_particle_module(type);
  if (module == nullptr) return nullptr;
  module->rebuild_auto_parameters();
  module->rebuild_slots();
  return module;
}

std::string saved(const oxel::graph::graph_module& module) {
  std::ostringstream out;
  module.write(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(particle_module_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream in(input);
  std::string first_line;
  std::getline(in, first_line);
  int type = 0;
  try {
    type = std::stoi(first_line);
  } catch (...) {
    return 0;
  }
  std::unique_ptr<oxel::graph::graph_module> first = made(type);
  if (first == nullptr) return 0;
  first->read(in);
  first->update_all_parameters();
  const std::string written = saved(*first);
  std::unique_ptr<oxel::graph::graph_module> second = made(type);
  std::istringstream again(written);
  second->read(again);
  second->update_all_parameters();
  if (saved(*second) != written) {
    std::fprintf(stderr, "particle_module_records_fuzz: module %d read back differently from\n%s\n", type,
                 written.c_str());
    std::abort();
  }
  return 0;
}

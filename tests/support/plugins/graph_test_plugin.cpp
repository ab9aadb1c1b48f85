// A graph-module plug-in for the tests: two Numeric inputs (0 and 1), one
// Numeric output (2) carrying their sum plus the float parameter 0 (the gain;
// a negative one reports the type "Any"),
// and, as records the host must skip, a slot of id -1 and a parameter of an
// unknown kind. Variants (GRAPH_TEST_PLUGIN_VARIANT): 0 complete, 1 without
// "set_auto_parameter_data". graph_test_plugin_live_instances tells how many
// instances exist.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "oxel/graph/plugin/graph_plugin_interface.h"

#ifndef GRAPH_TEST_PLUGIN_VARIANT
#define GRAPH_TEST_PLUGIN_VARIANT 0
#endif

namespace {

using slot_record = oxel::graph::plugin_slot_record;
using parameter_record = oxel::graph::plugin_parameter_record;

constexpr std::int32_t numeric = 1000002000;

int live = 0;

struct instance {
  float inputs[2] = {0.0f, 0.0f};
  float gain = 1.0f;
  float sum = 0.0f;
};

// The number after the first "<value>" of a text, else `fallback`.
float value_in(const char* text, std::uint64_t size, float fallback) {
  const std::string s(text, static_cast<std::size_t>(size));
  const std::size_t at = s.find("<value>");
  if (at == std::string::npos) return fallback;
  return std::strtof(s.c_str() + at + 7, nullptr);
}

// Writes `text` into the host's buffer, at most its capacity.
bool give(const std::string& text, char* buffer, std::uint64_t* size) {
  const std::uint64_t n = text.size() < *size ? text.size() : *size;
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
  *size = n;
  return true;
}

}  // namespace

#define EXPORTED extern "C" __attribute__((visibility("default")))

EXPORTED int graph_test_plugin_live_instances() { return live; }

EXPORTED void* create_instance() {
  ++live;
  return new instance;
}

EXPORTED void destroy_instance(void* p) {
  --live;
  delete static_cast<instance*>(p);
}

EXPORTED std::int32_t get_slot_count(void*) { return 4; }

EXPORTED slot_record get_slot_info(void*, std::int32_t index) {
  slot_record r{};
  r.data_type = numeric;
  r.visibility = 1;
  switch (index) {
    case 0:
    case 1:
      r.direction = 0;
      r.slot_id = index;
      std::snprintf(r.name, sizeof(r.name), "Numeric");
      std::snprintf(r.label, sizeof(r.label), "(term %d)", index + 1);
      break;
    case 2:
      // Skipped; the description after it is still taken.
      r.direction = 1;
      r.slot_id = -1;
      break;
    case 3:
      r.direction = 2;  // any direction but 0 is an output
      r.slot_id = 2;
      std::snprintf(r.name, sizeof(r.name), "Numeric");
      // A label filling its whole field, without a terminating NUL.
      std::memset(r.label, 'x', sizeof(r.label));
      r.multiple_links = 1;
      break;
    default:
      r.slot_id = -1;
      break;
  }
  return r;
}

EXPORTED bool get_slot_data(void* p, std::int32_t slot_id, std::int32_t* data_type, char* buffer, std::uint64_t* size) {
  if (slot_id != 2) return false;
  // A negative gain reports the "Any" type, which carries no value.
  *data_type = static_cast<instance*>(p)->gain < 0.0f ? 1000009000 : numeric;
  char text[128];
  std::snprintf(text, sizeof(text), "<graph_numeric_data>\n<value>\n%g\n</value>\n\n</graph_numeric_data>\n",
                static_cast<double>(static_cast<instance*>(p)->sum));
  return give(text, buffer, size);
}

EXPORTED void set_slot_data(void* p, std::int32_t slot_id, std::int32_t, const char* text, std::uint64_t size) {
  if (slot_id == 0 || slot_id == 1) static_cast<instance*>(p)->inputs[slot_id] = value_in(text, size, 0.0f);
}

EXPORTED std::int32_t get_auto_parameter_count(void*) { return 2; }

EXPORTED parameter_record get_auto_parameter_info(void*, std::int32_t index) {
  parameter_record r{};
  std::snprintf(r.type_name, sizeof(r.type_name), index == 0 ? "auto_parameter_float" : "no_such_kind");
  r.parameter_id = index == 0 ? 0 : 5;
  return r;
}

EXPORTED bool get_auto_parameter_data(void* p, std::int32_t id, char* buffer, std::uint64_t* size) {
  if (id != 0) return false;
  char text[256];
  std::snprintf(text, sizeof(text), "<auto_parameter_float>\n<value>\n%g 1 0 10\n</value>\n</auto_parameter_float>\n",
                static_cast<double>(static_cast<instance*>(p)->gain));
  return give(text, buffer, size);
}

#if GRAPH_TEST_PLUGIN_VARIANT != 1
EXPORTED void set_auto_parameter_data(void* p, std::int32_t id, const char* text, std::uint64_t size) {
  if (id == 0) static_cast<instance*>(p)->gain = value_in(text, size, 1.0f);
}
#endif

EXPORTED void process(void* p, float) {
  auto* i = static_cast<instance*>(p);
  i->sum = i->inputs[0] + i->inputs[1] + i->gain;
}

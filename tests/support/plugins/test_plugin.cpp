// An effect plug-in for the tests, built in several variants (TEST_PLUGIN_VARIANT):
// 0 complete, 1 without "render", 2 failing its second parameter, 3 reporting
// a text longer than the host's buffer, 4 making no instance. It keeps a
// journal of the host's calls that the tests read through test_plugin_journal.
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "oxel/media/fx/plugin_interface.h"

#ifndef TEST_PLUGIN_VARIANT
#define TEST_PLUGIN_VARIANT 0
#endif

namespace {

using oxel::media::fx::plugin_texture_source;

std::string& journal() {
  static std::string text;
  return text;
}

void note(const std::string& line) { journal() += line + "\n"; }

struct instance {
  double gain = 0.5;
};

// The parameter blocks the plug-in reports.
const char* const parameter_texts[3] = {
    ("<fx_parameter>\n<name>\ngain\n</name>\n<tooltip>\nOutput level\n</tooltip>\n<id>\n10\n</id>\n<type>\n2\n</type>\n"
     "<value>\n0.5\n</value>\n<min_value>\n0\n</min_value>\n<max_value>\n1\n</max_value>\n"
     "<default_value>\n0.5\n</default_value>\n</fx_parameter>\n"),
    ("<fx_parameter>\n<name>\nmode\n</name>\n<id>\n11\n</id>\n<type>\n1\n</type>\n<value>\n1\n</value>\n"
     "<combo_item>\n<name>\nsoft\n</name>\n<id>\n0\n</id>\n</combo_item>\n"
     "<combo_item>\n<name>\nhard\n</name>\n<id>\n1\n</id>\n</combo_item>\n</fx_parameter>\n"),
    ("<fx_parameter>\n<name>\ncaption\n</name>\n<id>\n12\n</id>\n<type>\n3\n</type>\n<s_value>\nhello\n</s_value>\n"
     "</fx_parameter>\n"),
};

// The number after "<value>" in a parameter block.
double value_of(const char* text, std::uint64_t size) {
  const std::string block(text, static_cast<std::size_t>(size));
  const std::size_t at = block.find("<value>");
  if (at == std::string::npos) return 0.0;
  return std::strtod(block.c_str() + at + 7, nullptr);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* test_plugin_journal() { return journal().c_str(); }
__attribute__((visibility("default"))) void test_plugin_clear_journal() { journal().clear(); }

__attribute__((visibility("default"))) void* create_instance() {
  note("create_instance");
  if (TEST_PLUGIN_VARIANT == 4) return nullptr;
  return new instance;
}

__attribute__((visibility("default"))) void destroy_instance(void* p) {
  note("destroy_instance");
  delete static_cast<instance*>(p);
}

__attribute__((visibility("default"))) std::int32_t get_fx_param_count(void*) { return 3; }

__attribute__((visibility("default"))) bool get_fx_param(void*, std::int32_t index, char* text, std::uint64_t* size) {
  if (index < 0 || index > 2 || text == nullptr || size == nullptr) return false;
  if (TEST_PLUGIN_VARIANT == 2 && index == 1) return false;
  const std::uint64_t length = std::strlen(parameter_texts[index]);
  if (length > *size) return false;
  std::memcpy(text, parameter_texts[index], static_cast<std::size_t>(length));
  // A wrong length beyond the buffer: the host must not read past it.
  *size = TEST_PLUGIN_VARIANT == 3 && index == 0 ? 100000 : length;
  return true;
}

__attribute__((visibility("default"))) void set_fx_param(void* p, std::int32_t index, const char* text,
                                                         std::uint64_t size) {
  const double value = value_of(text, size);
  note("set_fx_param " + std::to_string(index) + " " + std::to_string(value));
  if (index == 0) static_cast<instance*>(p)->gain = value;
}

__attribute__((visibility("default"))) void on_button_param_event(void*, std::int32_t id) {
  note("on_button_param_event " + std::to_string(id));
}

__attribute__((visibility("default"))) void initialize(void*) { note("initialize"); }
__attribute__((visibility("default"))) void release(void*) { note("release"); }

__attribute__((visibility("default"))) void set_tex_source(void*, std::int32_t index,
                                                           const plugin_texture_source* source) {
  note("set_tex_source " + std::to_string(index) + " " + std::to_string(source->texture_name) + " " +
       std::to_string(source->width) + "x" + std::to_string(source->height) + "x" + std::to_string(source->depth));
}

#if TEST_PLUGIN_VARIANT != 1
// Clears the bound target to the grey of "gain".
__attribute__((visibility("default"))) void render(void* p, std::int32_t width, std::int32_t height) {
  note("render " + std::to_string(width) + "x" + std::to_string(height));
  const float g = static_cast<float>(static_cast<instance*>(p)->gain);
  glClearColor(g, g, g, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}
#endif

}  // extern "C"

// A block library for the tests: fixed properties and three layers, a
// journal of the calls it gets, and a known gradient as its picture. Built
// three times: in full, (TEST_BLOCK_BARE) without document switching, the
// float setter and the layer activity query, and (TEST_BLOCK_SCENE) in full
// with a pose and a camera property as well.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/notch/simulated_device.h"

namespace {

struct property {
  const char* id;
  const char* name;
  const char* type;
  const char* value;
  const char* enums;  // null: no entry list
};

const property properties[] = {
    {"position", "Position", "float3", "1,2,3", nullptr},
    {"many", "Many", "float", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", nullptr},
    {"tint", "Tint", "colour4", "1,0.5,0.25,1", nullptr},
    {"mode", "Mode", "enum", "1", ""},
    {"layerlayerlayer", "Layer", "enum", "0", "Intro, Main, Outro"},
    {"input", "Input", "image", "", nullptr},
    {"title", "Title", "string", "hello", nullptr},
    {"odd", "Odd", "matrix", "", nullptr},
#ifdef TEST_BLOCK_SCENE
    {"pose", "Pose", "posquat", "0,0,0,0,0,0,1", nullptr},
    {"view", "View", "cameraparams", "0,0,0,0,0,0,1,0,0,0,0,0,0", nullptr},
#endif
};
constexpr int property_count = sizeof(properties) / sizeof(properties[0]);

std::string journal;
std::map<std::string, std::string> values;
std::int32_t documents = 0;

void note(const std::string& line) { journal += line + "\n"; }

const property* find(const char* id) {
  for (const property& p : properties)
    if (std::strcmp(p.id, id) == 0) return &p;
  return nullptr;
}

void copy_out(char* out, std::size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

}  // namespace

extern "C" {

const char* test_block_journal() { return journal.c_str(); }
void test_block_clear_journal() { journal.clear(); }

// A new engine starts with the block's own values: the library stays loaded
// between the tests of one process, and one test's edits are not the next's.
int DemolitionCreate(const char* command) {
  note(std::string("create ") + command);
  values.clear();
  return 1;
}
void DemolitionRelease() { note("release"); }
int DemolitionInitRenderDeviceD3D11(void* device, void* context) { return device != nullptr && context != nullptr; }
int DemolitionLoadDFX(const char* file) {
  note(std::string("load ") + file);
  return 1;
}
std::int32_t DemolitionInitialiseDFX() { return ++documents; }
void DemolitionPurgeVRAMPool() { note("purge"); }
#ifndef TEST_BLOCK_BARE
void DemolitionSetCurrentDocumentHandle(std::int32_t document) { note("document " + std::to_string(document)); }
#endif
int DemolitionSetTime(double time, double step) {
  char line[64];
  std::snprintf(line, sizeof line, "time %.3f %.3f", time, step);
  note(line);
  return 1;
}
// The gradient: red along x, green down from the top row, blue 128.
int DemolitionRenderFrameToRenderTarget(void* texture, void* view) {
  if (texture == nullptr || view == nullptr) return 0;
  auto* picture = static_cast<platform::notch::picture_data*>(texture);
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x) {
      std::uint8_t* p = picture->rgba + (static_cast<std::size_t>(y) * picture->width + x) * 4;
      p[0] = static_cast<std::uint8_t>(picture->width > 1 ? x * 255 / (picture->width - 1) : 0);
      p[1] = static_cast<std::uint8_t>(picture->height > 1 ? y * 255 / (picture->height - 1) : 0);
      p[2] = 128;
      p[3] = 255;
    }
  note("render");
  return 1;
}
int DemolitionGetLayerGUID(char* out, int index) {
  if (index < 0 || index > 2) return 0;
  copy_out(out, 64, "{guid-" + std::to_string(index) + "}");
  return 1;
}
int DemolitionGetNumProperties() { return property_count; }
int DemolitionGetPropertyUniqueIdByIndex(char* out, int index) {
  if (index < 0 || index >= property_count) return 0;
  copy_out(out, 1024, properties[index].id);
  return 1;
}
void DemolitionGetPropertyNameById(char* out, const char* id) {
  if (const property* p = find(id)) copy_out(out, 1024, p->name);
}
void DemolitionGetPropertyGroupNameById(char* out, const char* /*id*/) { copy_out(out, 1024, "Group"); }
void DemolitionGetPropertyTypeById(char* out, const char* id) {
  if (const property* p = find(id)) copy_out(out, 1024, p->type);
}
int DemolitionGetPropertyEnumsById(char* out, const char* id) {
  const property* p = find(id);
  if (p == nullptr || p->enums == nullptr) return 0;
  copy_out(out, 4096, p->enums);
  return 1;
}
int DemolitionGetPropertyValueById(char* out, const char* id) {
  const property* p = find(id);
  if (p == nullptr) return 0;
  const auto set = values.find(id);
  copy_out(out, 1024, set != values.end() ? set->second : p->value);
  return 1;
}
int DemolitionSetPropertyValueById(const char* value, const char* id) {
  note(std::string("set ") + id + " = " + value);
  values[id] = value;
  return 1;
}
void DemolitionGetPropertyRangeById(float* minimum, float* maximum, const char* /*id*/) {
  *minimum = 0.0f;
  *maximum = 10.0f;
}
int DemolitionSetPropertyDX11TextureSRVValueById(void* texture, void* view, const char* id) {
  note(std::string("texture ") + id);
  return texture != nullptr && view != nullptr;
}
#ifndef TEST_BLOCK_BARE
// Layer 0 shows everything, layer 1 only the position, layer 2 the
// position and the input.
int DemolitionIsPropertyActiveInLayer(const char* id, const char* guid) {
  const std::string layer = guid;
  if (layer == "{guid-0}") return 1;
  if (std::strcmp(id, "position") == 0) return 1;
  return layer == "{guid-2}" && std::strcmp(id, "input") == 0;
}
int DemolitionSetFloatPropertyValueById(float value, const char* id) {
  char line[96];
  std::snprintf(line, sizeof line, "setf %s = %.4f", id, static_cast<double>(value));
  note(line);
  return 1;
}
#endif
std::int32_t DemolitionGetPropertyDMXOffset(const char* /*id*/) { return 7; }
std::int32_t DemolitionGetPropertyDMX16Bit(const char* /*id*/) { return 0; }
std::int32_t DemolitionGetPropertyReadable(const char* id) { return std::strcmp(id, "position") == 0; }
}

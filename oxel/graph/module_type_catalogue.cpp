// The table of module type ids, their stored type strings and display names.
#include "oxel/graph/module_type_catalogue.h"

#include <array>
#include <mutex>
#include <utility>

#include "oxel/graph/graph_module_plugins.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {

// The texts point at string literals, so an entry and pointers to it stay valid for the whole run.
struct catalogue_entry {
  int id;
  const char* type_string;
  const char* display_name;
};

// Category ids head a range of the browser; they are named but not made.
constexpr std::array<std::pair<int, const char*>, 17> categories{{
    {1, "Audio"},       {4, "Basic"},     {17, "Signal Generator"}, {25, "Math"},      {52, "Media"},
    {55, "Blobs"},      {67, "Device"},   {72, "Source"},           {82, "Output"},    {85, "FX"},
    {91, "3D"},         {1096, "Serializer"}, {1100, "MIDI"},       {1103, "Network"}, {1109, "Art-Net"},
    {1114, "String"},   {1118, "Plugin"},
}};

// The size is written out and must match the rows: too many rows do not compile, while too few
// leave trailing entries with id 0 and null texts, which find_entry(0) would then match. An id
// added here is only made once a creator is registered for it, and only shows in the picker if it
// lies inside one of category_ranges.
constexpr std::array<catalogue_entry, 78> creatable{{
    {2, "audio_analysis", "Audio Analysis"},
    {5, "numeric_float", "Numeric (float)"},
    {6, "numeric_int", "Numeric (int)"},
    {7, "numeric_bool", "Numeric (bool)"},
    {8, "numeric_vec2", "Numeric (vec2)"},
    {9, "numeric_vec3", "Numeric (vec3)"},
    {10, "numeric_vec4", "Numeric (vec4)"},
    {11, "time", "Time"},
    {12, "string", "String"},
    {13, "cue", "Cue"},
    {14, "float_mapper", "Mapper"},
    {18, "square_generator", "Square~"},
    {19, "triangle_generator", "Triangle~"},
    {20, "sin_generator", "Sin~"},
    {21, "cos_generator", "Cos~"},
    {22, "rand_generator", "Rand~"},
    {23, "curve_generator", "Curve~"},
    {26, "sin", "Sin"},
    {27, "cos", "Cos"},
    {28, "tan", "Tan"},
    {29, "arctan", "Arctan"},
    {30, "math_operator_plus", "+"},
    {31, "math_operator_minus", "-"},
    {32, "math_operator_multiply", "*"},
    {33, "math_operator_divide", "/"},
    {34, "comparison_operator_equal", "== (Numeric)"},
    {35, "string_operator_equal", "== (String)"},
    {36, "comparison_operator_not_equal", "!="},
    {37, "comparison_operator_lesser", "<"},
    {38, "comparison_operator_lesser_or_equal", "<="},
    {39, "comparison_operator_greater", ">"},
    {40, "comparison_operator_greater_or_equal", ">="},
    {41, "vec_length", "Length"},
    {42, "rescale", "Rescale"},
    {43, "smooth", "Smooth"},
    {44, "delay", "Delay"},
    {45, "count", "Count"},
    {46, "segment_intersect", "Segment Intersect"},
    {47, "ray_intersect", "Ray Intersect"},
    {53, "video", "Video"},
    {56, "blob", "Blob"},
    {57, "morvane", "Morvane"},
    {58, "blob_info", "Blob Info"},
    {59, "blob_projector", "Blob Projector"},
    {60, "blob_renderer", "Blob Renderer"},
    {61, "blob_filter", "Blob Filter"},
    {62, "blob_shape_tracker", "Blob Shape Tracker"},
    {63, "blob_shape_renderer", "Blob Shape Renderer"},
    {64, "blob_kalman_filter", "Blob Kalman Filter"},
    {65, "blob_bounding_box_test", "Blob Bounding Box Test"},
    {68, "video_capture_device", "Video Capture"},
    {69, "optitrack_device", "OptiTrack"},
    {73, "numeric_float_source", "Numeric Source (float)"},
    {74, "numeric_int_source", "Numeric Source (int)"},
    {75, "numeric_bool_source", "Numeric Source (bool)"},
    {76, "numeric_vec2_source", "Numeric Source (vec2)"},
    {77, "numeric_vec3_source", "Numeric Source (vec3)"},
    {78, "Texture Source", "Texture Source"},
    {79, "time_source", "Time Source"},
    {83, "Texture Output", "Texture Output"},
    {86, "Light Fx", "FX"},
    {87, "rgba_combiner", "Rgba Combiner"},
    {88, "rgba_splitter", "Rgba Splitter"},
    {89, "composer", "Composer"},
    {92, "primitive_ref", "Primitive (Ref)"},
    {93, "virtual_camera_ref", "Virtual Camera (Ref)"},
    {1097, "blob_serializer", "Blob Serializer"},
    {1098, "blob_deserializer", "Blob De-Serializer"},
    {1101, "midi_input", "MIDI Input"},
    {1104, "network_host_info", "Network Host Info"},
    {1105, "network_streamer", "Network Streamer"},
    {1107, "udp_client", "UDP Client"},
    {1110, "artnet_input", "Art-Net Input"},
    {1111, "artnet_output", "Art-Net Output"},
    {1112, "artnet_mapping", "Art-Net Mapping"},
    {1115, "substring", "Substring"},
    {1116, "string_to_numeric", "String to Numeric"},
    {1119, "plugin", "Plugin"},
}};

// The picker's categories: each holds the ids strictly between the two.
constexpr std::array<std::pair<int, int>, 17> category_ranges{{
    {1, 3},     {4, 16},     {17, 24},    {25, 48},    {52, 54},    {55, 66},
    {67, 70},   {72, 81},    {82, 84},    {85, 90},    {91, 94},    {1096, 1099},
    {1100, 1102}, {1103, 1108}, {1109, 1113}, {1114, 1117}, {1118, 1120},
}};

// These two ids are listed in the table like others, but get_module_catalogue expands each into
// several entries that share the id and differ in their text.
constexpr int light_fx_type = 86;
constexpr int plugin_type = 1119;

// A linear scan that answers a pointer into the static table, or null for ids without a row.
// Category heads such as 4 and the particle ids have no row, so they give null as well.
const catalogue_entry* find_entry(int type_id) {
  for (const catalogue_entry& e : creatable)
    if (e.id == type_id) return &e;
  return nullptr;
}

bool is_particle_id(int type_id) {
  return type_id >= first_particle_module_type && type_id <= last_particle_module_type;
}

// Both callbacks are replaced under this one lock, so a reader never copies one while it is being
// assigned.
struct particle_texts {
  std::mutex lock;
  particle_type_text type_string;
  particle_type_text display_name;
};

struct catalogue_sources {
  std::mutex lock;
  catalogue_names effect_names;
  particle_catalogue_entries particle_entries;
};

// The static is built on first use, which C++ makes thread-safe, so a source can be installed at
// any point of start-up without depending on the initialisation order of other files.
catalogue_sources& installed_catalogue_sources() {
  static catalogue_sources sources;
  return sources;
}

particle_texts& installed_particle_texts() {
  static particle_texts texts;
  return texts;
}

// Picks one of the two callbacks, copies it under the lock and calls it after the lock is
// released, so the callback may itself ask for texts or install new ones without deadlocking on
// the non-recursive mutex. A missing callback and an empty answer end the same way: before
// anything is installed, id 95 gives "invalid".
std::string particle_text(bool display, int type_id) {
  particle_type_text answer;
  {
    particle_texts& texts = installed_particle_texts();
    const std::lock_guard<std::mutex> hold(texts.lock);
    answer = display ? texts.display_name : texts.type_string;
  }
  std::string text = answer ? answer(type_id) : std::string();
  return text.empty() ? "invalid" : text;
}

}  // namespace

// Category ids are not looked up here, so 4 gives "invalid" although its display name is "Basic".
std::string get_module_type_string(int type_id) {
  if (is_particle_id(type_id)) return particle_text(false, type_id);
  const catalogue_entry* e = find_entry(type_id);
  return e != nullptr ? e->type_string : "invalid";
}

// Tries the particle texts, then the creatable types, then the categories. No id is in more than
// one of these, so the order does not change the answer. An id in a gap, such as 3, falls through
// to "invalid".
std::string get_module_type_display_name(int type_id) {
  if (is_particle_id(type_id)) return particle_text(true, type_id);
  if (const catalogue_entry* e = find_entry(type_id)) return e->display_name;
  for (const auto& [id, name] : categories)
    if (id == type_id) return name;
  return "invalid";
}

bool is_catalogue_module_type(int type_id) { return find_entry(type_id) != nullptr; }

// Replaces both callbacks, so passing an empty one removes the text installed before and its ids
// answer "invalid" again.
void set_particle_type_texts(particle_type_text type_string, particle_type_text display_name) {
  particle_texts& texts = installed_particle_texts();
  const std::lock_guard<std::mutex> hold(texts.lock);
  texts.type_string = std::move(type_string);
  texts.display_name = std::move(display_name);
}

// Builds a fresh map on each call from the ranges, the installed sources and the registered
// plug-ins, so a later call reflects sources installed in between. The map is keyed by display
// name, so categories come out in alphabetical order and not in id order.
module_catalogue get_module_catalogue() {
  catalogue_names effect_names;
  particle_catalogue_entries particle_entries;
  {
    // Both sources are copied in one go and called after the lock is dropped; a source that calls
    // one of the setters below would otherwise block on the same mutex.
    catalogue_sources& sources = installed_catalogue_sources();
    const std::lock_guard<std::mutex> hold(sources.lock);
    effect_names = sources.effect_names;
    particle_entries = sources.particle_entries;
  }
  module_catalogue catalogue;
  for (const auto& [category, end] : category_ranges) {
    // operator[] creates the category even if nothing is added to it, so "Plugin" is present with
    // an empty list when no plug-in is registered.
    std::vector<module_catalogue_entry>& entries = catalogue[get_module_type_display_name(category)];
    // Both bounds are left out: {25, 48} walks 26 to 47, and {4, 16} walks 5 to 15, where 15 has
    // no table row and adds nothing.
    for (int id = category + 1; id < end; ++id) {
      if (id == light_fx_type) {
        // Without an installed source the effect type adds no entry at all, not even its own
        // display name. The names are moved out of the temporary vector, which lives until the
        // loop ends.
        if (effect_names)
          for (std::string& name : effect_names()) entries.push_back({id, std::move(name), {}});
      } else if (id == plugin_type) {
        // The text is the key of the plug-in table, which is the file name without its extension,
        // while every entry carries the same type id 1119.
        for (const auto& plugin : singleton<graph_module_plugins>::get_instance()->get_plugin_files())
          entries.push_back({id, plugin.first, {}});
      } else if (is_catalogue_module_type(id)) {
        entries.push_back({id, get_module_type_display_name(id), {}});
      }
    }
  }
  if (particle_entries) {
    std::vector<module_catalogue_entry> particles = particle_entries();
    // Unlike the ranged categories, "Particle" gets no key when its list is empty.
    if (!particles.empty()) catalogue["Particle"] = std::move(particles);
  }
  return catalogue;
}

// An empty function uninstalls the source; the next catalogue then holds just the fixed entries
// under "FX".
void set_effect_names_source(catalogue_names names) {
  catalogue_sources& sources = installed_catalogue_sources();
  const std::lock_guard<std::mutex> hold(sources.lock);
  sources.effect_names = std::move(names);
}

// Affects the picker only; the type strings and display names of particle ids come from
// set_particle_type_texts.
void set_particle_catalogue_entries(particle_catalogue_entries entries) {
  catalogue_sources& sources = installed_catalogue_sources();
  const std::lock_guard<std::mutex> hold(sources.lock);
  sources.particle_entries = std::move(entries);
}

}  // namespace oxel::graph

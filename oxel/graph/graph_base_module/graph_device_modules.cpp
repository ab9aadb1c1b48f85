/*
 * Feeds data from input devices and audio analyzers into a graph. The two device modules offer the
 * input device manager's slots as choices and look the chosen slot up again in each step, so they
 * hold no device between steps. The audio module has one output per frequency band, with the
 * frequency itself as slot id; when the analyzers or the choice change, it rebuilds the outputs
 * and moves existing links to the nearest band. Its read and write carry the band list ahead of
 * the base module's data.
 */
#include "oxel/graph/graph_base_module/graph_device_modules.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/graph/graph_base_module/graph_midi_input_module.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_wrapped_element.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {

constexpr const char* dirty_message = "DIRTY_NOTIFICATION_MESSAGE";

input_device::input_device_manager& devices() { return *singleton<input_device::input_device_manager>::get_instance(); }

constexpr const char* family_tag = "graph_device_module";

}  // namespace

void graph_device_module::write(std::ostream& out) const { write_base(out, family_tag); }

void graph_device_module::read(std::istream& in) {
  read_base(in, family_tag);
}

// Wraps the family's own element in one named by the caller. The qualified call in the lambda
// bypasses virtual dispatch, so the inner element has this class's form even when the object is of
// a derived type.
void graph_device_module::write_element(std::ostream& out, const char* tag) const {
  write_wrapped_element(out, tag, [this](std::ostream& o) { graph_device_module::write(o); });
}

void graph_device_module::read_element(std::istream& in, const char* tag) {
  read_wrapped_element(in, tag, [this](std::istream& i) { graph_device_module::read(i); }, *this);
}

void input_device_choice::on_notification(const notifier* /*sender*/, const std::string& text) {
  if (text == dirty_message) refresh_device_list();
}

// Rebuilds the choices of parameter 0 from the manager's devices and returns without effect while
// that parameter does not exist. The selected value is not touched, so a choice survives the
// absence of its device. With tracking_only set, devices of other kinds than tracking_camera_kind
// are left out.
void input_device_choice::refresh_devices(graph_module& module, bool tracking_only) {
  auto* choice = module.get_auto_parameter_selection(0);
  if (choice == nullptr) return;
  std::vector<auto_parameter_selection::item> items{{-1, no_device_name}};
  for (const auto& [slot, device] : devices().get_input_devices()) {
    if (!device) continue;
    if (tracking_only && device->get_device_info().type != input_device::tracking_camera_kind) continue;
    // The item's value is the manager's slot number, which the process methods hand back to the
    // manager to find the device.
    items.push_back({slot, device->get_model_name()});
  }
  choice->items = std::move(items);
  choice->refresh_state = auto_parameter::refresh_value;
}

// ---- Video Capture (68) ----

void graph_video_capture_device_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", true));
}

void graph_video_capture_device_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Video Capture Devices", 0, std::vector<auto_parameter_selection::item>{{-1, no_device_name}}, -1));
  // Comes after the parameter is added, since refresh_devices has nothing to fill before that.
  refresh_device_list();
}

// The output gets a new data object in every step; without the parameter it holds a
// default-constructed texture.
void graph_video_capture_device_module::process(float /*dt*/) {
  graph_slot* out = find_slot(0);
  if (out == nullptr) return;
  gl::texture_rectangle picture;
  if (const auto* choice = get_auto_parameter_selection(0)) picture = devices().get_input_texture(choice->value);
  out->value = std::make_shared<graph_texture_data>(picture);
}

// ---- OptiTrack (69) ----

void graph_optitrack_device_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", true));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::blobs, "", true));
  output_slots.push_back(graph_slot::of_type(2, graph_data_type::numeric, "Bool Valid", true));
}

void graph_optitrack_device_module::create_auto_parameters() {
  auto choice = std::make_unique<auto_parameter_selection>(
      "OptiTrack Devices", 0, std::vector<auto_parameter_selection::item>{{-1, no_device_name}}, -1);
  choice->is_expandable = true;
  add_auto_parameter(std::move(choice));
  refresh_device_list();
}

// Writes nothing unless all three outputs exist. When no device is found for the choice, the
// picture is a default-constructed texture and "Bool Valid" is 0.
void graph_optitrack_device_module::process(float /*dt*/) {
  graph_slot* picture_out = find_slot(0);
  graph_slot* blobs_out = find_slot(1);
  graph_slot* valid_out = find_slot(2);
  if (picture_out == nullptr || blobs_out == nullptr || valid_out == nullptr) return;
  gl::texture_rectangle picture;
  float valid = 0.0f;
  if (const auto* choice = get_auto_parameter_selection(0)) {
    if (const std::shared_ptr<input_device::input_device> device = devices().get_input_device(choice->value)) {
      picture = device->get_texture();
      // Validity reflects whether the manager has an external event for this device, not whether
      // any blobs were found.
      valid = devices().has_external_event(device->get_device_info()) ? 1.0f : 0.0f;
      std::vector<vision::light_tracker> list;
      device->get_blobs(list, true);
      blobs_out->value = std::make_shared<blobs>(std::move(list));
    }
  }
  picture_out->value = std::make_shared<graph_texture_data>(picture);
  valid_out->value = std::make_shared<graph_numeric_data>(valid);
}

// ---- Audio Analysis (2) ----

graph_audio_analysis_module::graph_audio_analysis_module(const std::string& name)
    : graph_module(name),
      change_subscription_(singleton<audio_analysis_interface>::get_instance()->get_change_callbacks().add_callback(
          [this] {
            // The choices come first: they may move the selection to another analyzer, and the
            // slot rebuild reads that selection.
            refresh_analyser_choices();
            rebuild_frequency_slots();
          })) {}

// Appends one output per band: 440 gives slot id 440 with the label "(440Hz)". If the chosen
// analyzer is not found, frequencies_ keeps its last content, such as the list from a saved graph,
// and the outputs are built from that.
void graph_audio_analysis_module::create_slots() {
  if (const auto* choice = get_auto_parameter_selection(0))
    if (const auto* analyzer = singleton<audio_analysis_interface>::get_instance()->find_analyzer(choice->value))
      frequencies_ = analyzer->get_band_frequencies();
  for (const int frequency : frequencies_) {
    std::string label = "(";
    label += std::to_string(frequency);
    label += "Hz)";
    output_slots.push_back(graph_slot::of_type(frequency, graph_data_type::numeric, std::move(label), true));
  }
}

void graph_audio_analysis_module::create_auto_parameters() {
  auto analyser =
      std::make_unique<auto_parameter_selection>("Analyser", 0, std::vector<auto_parameter_selection::item>{}, -1);
  analyser->is_expandable = true;
  add_auto_parameter(std::move(analyser));
  refresh_analyser_choices();
}

// Band i of the analyzer goes to the slot whose id is frequency i; bands without a slot are
// skipped. With no analyzer or a disabled one, the outputs keep their last values.
void graph_audio_analysis_module::process(float /*dt*/) {
  const auto* choice = get_auto_parameter_selection(0);
  if (choice == nullptr) return;
  const auto* analyzer = singleton<audio_analysis_interface>::get_instance()->find_analyzer(choice->value);
  if (analyzer == nullptr || !analyzer->is_enabled()) return;
  const std::vector<int> frequencies = analyzer->get_band_frequencies();
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    if (graph_slot* out = find_slot(frequencies[i]))
      out->value = std::make_shared<graph_numeric_data>(
          static_cast<float>(analyzer->get_band_value(static_cast<int>(i))));
}

namespace {

// The next element name (what lies between '<' and '>'), skipping what
// comes before the '<'; empty at the end of the stream.
std::string next_element_name(std::istream& in) {
  // Attributes are not split off: whatever stands between the brackets is the name, so a closing
  // element comes back with a leading '/'.
  char c = 0;
  while (in.get(c) && c != '<') {
  }
  std::string name;
  while (in.get(c) && c != '>') name += c;
  return name;
}

// The text up to the next '<', which is left in the stream.
std::string text_before_element(std::istream& in) {
  std::string text;
  while (in && in.peek() != std::char_traits<char>::eof() && in.peek() != '<') text += static_cast<char>(in.get());
  return text;
}

// Skips the content of an element whose opening name was read.
void skip_element(std::istream& in) {
  // Depth counts the elements still open. After an opening "a", the names "b", "/b", "c/", "/a"
  // take it from 1 to 2, 1, 1 and 0; a self-closing name leaves it alone. An empty name, as at the
  // end of the stream, stops the loop.
  int depth = 1;
  while (depth > 0 && in) {
    const std::string name = next_element_name(in);
    if (name.empty()) return;
    if (name.front() == '/') {
      --depth;
    } else if (name.back() != '/') {
      ++depth;
    }
  }
}

}  // namespace

void graph_audio_analysis_module::write(std::ostream& out) const {
  out << "<graph_audio_analysis_module><frequencies>";
  for (const int frequency : frequencies_) out << "<frequency>" << frequency << "</frequency>";
  out << "</frequencies><base>";
  graph_module::write(out);
  out << "</base></graph_audio_analysis_module>";
}

// Reads what write puts out, accepting the children in any order and skipping unknown ones. If the
// first element has another name, the stream goes back to where it was and the module stays
// unchanged.
void graph_audio_analysis_module::read(std::istream& in) {
  const auto at = in.tellg();
  if (next_element_name(in) != "graph_audio_analysis_module") {
    // Must precede seekg, which does nothing on a stream whose fail bit is set, as it is after the
    // search ran into the end.
    in.clear();
    in.seekg(at);
    return;
  }
  while (in) {
    const std::string name = next_element_name(in);
    if (name.empty() || name.front() == '/') return;
    if (name == "frequencies") {
      frequencies_.clear();
      for (std::string child = next_element_name(in); !child.empty() && child.front() != '/';
           child = next_element_name(in)) {
        if (child != "frequency") {
          skip_element(in);
          continue;
        }
        std::istringstream number(text_before_element(in));
        int frequency = 0;
        // Text that does not parse as a number adds no band, but its closing name is still
        // consumed below.
        if (number >> frequency) frequencies_.push_back(frequency);
        next_element_name(in);  // its closing name
      }
      // If the current choice already names a known analyzer, create_slots replaces the list just
      // read with that analyzer's bands.
      rebuild_frequency_slots();
    } else if (name == "base") {
      graph_module::read(in);
      next_element_name(in);  // "/base"
    } else {
      skip_element(in);
    }
  }
}

void graph_audio_analysis_module::on_editable_parameter_change(int parameter_id) {
  if (parameter_id == 0) rebuild_frequency_slots();
}

// Keeps the selection by id and takes over the analyzer's current name. If the id is gone, the
// first analyzer is selected instead. With no analyzers at all, only the name is cleared: the id
// stays and can match again later.
void graph_audio_analysis_module::refresh_analyser_choices() {
  auto* choice = get_auto_parameter_selection(0);
  if (choice == nullptr) return;
  std::vector<auto_parameter_selection::item> items;
  for (const auto& analyzer : singleton<audio_analysis_interface>::get_instance()->get_analyzers())
    if (analyzer) items.push_back({analyzer->id, analyzer->name});
  const auto kept = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.value == choice->value; });
  if (kept != items.end()) {
    choice->selected_name = kept->name;
  } else if (!items.empty()) {
    choice->value = items.front().value;
    choice->selected_name = items.front().name;
  } else {
    choice->selected_name.clear();
  }
  choice->items = std::move(items);
  choice->refresh_state = auto_parameter::refresh_value;
}

void graph_audio_analysis_module::rebuild_frequency_slots() {
  // create_slots takes the chosen analyzer's frequencies.
  output_slots.clear();
  // Appends only, hence the clearing of output_slots before it.
  create_slots();
  layout_changed = true;
  // Links follow their band to the nearest frequency of the new list.
  graph* owner = get_owner();
  if (owner == nullptr) return;
  for (const graph::link& l : owner->get_links_of_module(get_module_id())) {
    // Links that end at this module use its input side and are left alone.
    if (l.src_module_id != get_module_id()) continue;
    // The first of equally near ones; 0 without frequencies.
    int nearest = frequencies_.empty() ? 0 : frequencies_.front();
    // With bands 100 and 200, a link from slot 150 is 50 away from both and goes to 100, because
    // only a strictly smaller distance replaces the earlier band.
    for (const int frequency : frequencies_)
      if (std::abs(frequency - l.src_slot_idx) < std::abs(nearest - l.src_slot_idx)) nearest = frequency;
    owner->set_link_source_slot(l.link_id, nearest);
  }
}

// Also registers the MIDI input module, whose class comes from its own header.
void register_device_module_types() {
  graph_manager::register_module_creator(graph_video_capture_device_module::type, [](const std::string& name) {
    return std::make_unique<graph_video_capture_device_module>(name);
  });
  graph_manager::register_module_creator(graph_optitrack_device_module::type, [](const std::string& name) {
    return std::make_unique<graph_optitrack_device_module>(name);
  });
  graph_manager::register_module_creator(graph_audio_analysis_module::type, [](const std::string& name) {
    return std::make_unique<graph_audio_analysis_module>(name);
  });
  graph_manager::register_module_creator(graph_midi_input_module::type, [](const std::string& name) {
    return std::make_unique<graph_midi_input_module>(name);
  });
}

}  // namespace oxel::graph

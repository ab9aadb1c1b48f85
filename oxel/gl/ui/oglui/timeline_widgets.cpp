// The records of the timeline's toolkit classes and the placing of a clip block.
#include "oxel/gl/ui/oglui/timeline_widgets.h"

#include <algorithm>
#include <functional>
#include <string>

#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// Reported as the place of a broken record.
constexpr const char* keyframe_editor_source = "oxel/gl/ui/oglui/keyframe_editor_widget_impl";
constexpr const char* layer_clip_item_source = "oxel/gl/ui/oglui/layer_clip_item_impl";
constexpr const char* layer_widget_source = "oxel/gl/ui/oglui/layer_widget_impl";
constexpr const char* time_region_item_source = "oxel/gl/ui/oglui/time_region_item_impl";
constexpr const char* time_regions_widget_source = "oxel/gl/ui/oglui/time_regions_widget_impl";
constexpr const char* timeline_widget_source = "oxel/gl/ui/oglui/timeline_widget_impl";

// "<tag> " value " </tag> ".
template <typename T>
void write_field(std::ostream& out, const char* tag, const T& value) {
  out << xml_utils::get_open_tag(tag) << ' ' << value << ' ' << xml_utils::get_close_tag(tag) << ' ';
}

// "<tag> " base text " </tag> ".
void write_base(std::ostream& out, const char* tag, const std::function<void()>& write) {
  out << xml_utils::get_open_tag(tag) << ' ';
  write();
  out << ' ' << xml_utils::get_close_tag(tag) << ' ';
}

// The tokens of a record up to its closing tag, any order: `field` reads a
// known tag and answers true, others are passed over. A stream that ends
// first is reported.
void read_record(std::istream& in, const std::string& record, const char* source,
                 const std::function<bool(const std::string&)>& field) {
  const std::string close_tag = xml_utils::get_close_tag(record);
  std::string token;
  while (in >> token && token != close_tag) field(token);
  if (token != close_tag) xml_utils::check_closing_tag(std::string(), close_tag, source, __LINE__);
}

}  // namespace

void keyframe_editor_widget::write(std::ostream& out) const {
  out << "<keyframe_editor_widget>\n";
  write_base(out, "keyframe_editor_widget_item", [&] { item::write(out); });
  out << "</keyframe_editor_widget>\n";
}

void keyframe_editor_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "keyframe_editor_widget")) return;
  read_record(in, "keyframe_editor_widget", keyframe_editor_source, [&](const std::string& token) {
    if (token != "<keyframe_editor_widget_item>") return false;
    item::read(in);
    xml_utils::expect_closing_tag(in, "</keyframe_editor_widget_item>", keyframe_editor_source, __LINE__);
    return true;
  });
}

layer_clip_item::layer_clip_item(const std::string& name, int id, bool selected_flag)
    : item(name, id), selected(selected_flag) {
  set_style_value(15);
}

void layer_clip_item::write(std::ostream& out) const {
  out << "<layer_clip_item>\n";
  write_field(out, "sd", show_duration);
  write_field(out, "va", selected ? 1 : 0);
  write_field(out, "it", in_time);
  write_field(out, "ot", out_time);
  write_field(out, "ncit", next_in_time);
  write_base(out, "lci", [&] { item::write(out); });
  out << "</layer_clip_item>\n";
}

void layer_clip_item::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "layer_clip_item")) return;
  const char* src = layer_clip_item_source;
  read_record(in, "layer_clip_item", src, [&](const std::string& token) {
    if (token == "<sd>") return xml_utils::read_field(in, "sd", src, __LINE__, show_duration), true;
    if (token == "<va>") return xml_utils::read_field(in, "va", src, __LINE__, selected), true;
    if (token == "<it>") return xml_utils::read_field(in, "it", src, __LINE__, in_time), true;
    if (token == "<ot>") return xml_utils::read_field(in, "ot", src, __LINE__, out_time), true;
    if (token == "<ncit>") return xml_utils::read_field(in, "ncit", src, __LINE__, next_in_time), true;
    if (token != "<lci>") return false;
    item::read(in);
    xml_utils::expect_closing_tag(in, "</lci>", src, __LINE__);
    return true;
  });
}

void layer_clip_item::update_placement() {
  const container* row = get_parent();
  if (row == nullptr || show_duration < 1) return;
  const double width = row->get_width();
  const double duration = static_cast<double>(show_duration);
  const double left = static_cast<double>(in_time) / duration;
  double right = 1.0;
  if (out_time < in_time) {
    // A clip running past the row's end: it spans to the end (or the next
    // clip), and keeps its length as its out frame.
    out_time = show_duration + out_time - in_time;
    right = std::min(static_cast<double>(next_in_time), duration) / duration;
  } else if (in_time != out_time) {
    right = std::min(static_cast<double>(next_in_time), static_cast<double>(out_time)) / duration;
  }
  const int x = static_cast<int>(left * width);
  set_position(x, get_position().y());
  set_size(std::max(0, static_cast<int>(right * width) - x), get_height());
}

layer_widget::layer_widget(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_layout_mode(1);
}

void layer_widget::write(std::ostream& out) const {
  out << "<layer_widget>\n";
  write_field(out, "li", layer_id);
  write_field(out, "sd", show_duration);
  write_base(out, "layer_widget_container", [&] { container::write(out); });
  out << "</layer_widget>\n";
}

void layer_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "layer_widget")) return;
  const char* src = layer_widget_source;
  read_record(in, "layer_widget", src, [&](const std::string& token) {
    if (token == "<li>") return xml_utils::read_field(in, "li", src, __LINE__, layer_id), true;
    if (token == "<sd>") return xml_utils::read_field(in, "sd", src, __LINE__, show_duration), true;
    if (token != "<layer_widget_container>") return false;
    container::read(in);
    xml_utils::expect_closing_tag(in, "</layer_widget_container>", src, __LINE__);
    return true;
  });
}

time_region_item::time_region_item(const std::string& name, int id, bool selected)
    : item(name, id), value(selected) {
  set_style_value(15);
}

void time_region_item::write(std::ostream& out) const {
  out << "<time_region_item>\n";
  write_base(out, "time_region_item_item", [&] { item::write(out); });
  write_field(out, "value", value ? 1 : 0);
  write_field(out, "action_on_mouse_down", action_on_mouse_down ? 1 : 0);
  write_field(out, "region_id", region_id);
  write_field(out, "in_time", in_time);
  write_field(out, "out_time", out_time);
  out << "</time_region_item>\n";
}

void time_region_item::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "time_region_item")) return;
  const char* src = time_region_item_source;
  read_record(in, "time_region_item", src, [&](const std::string& token) {
    if (token == "<value>") return xml_utils::read_field(in, "value", src, __LINE__, value), true;
    if (token == "<action_on_mouse_down>")
      return xml_utils::read_field(in, "action_on_mouse_down", src, __LINE__, action_on_mouse_down), true;
    if (token == "<region_id>") return xml_utils::read_field(in, "region_id", src, __LINE__, region_id), true;
    if (token == "<in_time>") return xml_utils::read_field(in, "in_time", src, __LINE__, in_time), true;
    if (token == "<out_time>") return xml_utils::read_field(in, "out_time", src, __LINE__, out_time), true;
    if (token != "<time_region_item_item>") return false;
    item::read(in);
    xml_utils::expect_closing_tag(in, "</time_region_item_item>", src, __LINE__);
    return true;
  });
}

time_regions_widget::time_regions_widget(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_layout_mode(1);
}

void time_regions_widget::write(std::ostream& out) const {
  out << "<time_regions_widget>\n";
  write_base(out, "time_regions_widget_container", [&] { container::write(out); });
  write_field(out, "show_duration", show_duration);
  write_field(out, "regions_base_oglui_id", regions_base_oglui_id);
  out << "</time_regions_widget>\n";
}

void time_regions_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "time_regions_widget")) return;
  // The record brings the bar's region items.
  delete_all_items(false);
  const char* src = time_regions_widget_source;
  read_record(in, "time_regions_widget", src, [&](const std::string& token) {
    if (token == "<show_duration>")
      return xml_utils::read_field(in, "show_duration", src, __LINE__, show_duration), true;
    if (token == "<regions_base_oglui_id>")
      return xml_utils::read_field(in, "regions_base_oglui_id", src, __LINE__, regions_base_oglui_id), true;
    if (token != "<time_regions_widget_container>") return false;
    container::read(in);
    xml_utils::expect_closing_tag(in, "</time_regions_widget_container>", src, __LINE__);
    return true;
  });
}

timeline_widget::timeline_widget(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_layout_mode(1);
}

void timeline_widget::write(std::ostream& out) const {
  out << "<timeline_widget>\n";
  write_field(out, "show_duration", show_duration);
  write_field(out, "layers_base_oglui_id", layers_base_oglui_id);
  write_field(out, "max_clip_per_layer", max_clip_per_layer);
  write_base(out, "timeline_widget_container", [&] { container::write(out); });
  out << "</timeline_widget>\n";
}

void timeline_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "timeline_widget")) return;
  const char* src = timeline_widget_source;
  read_record(in, "timeline_widget", src, [&](const std::string& token) {
    if (token == "<show_duration>")
      return xml_utils::read_field(in, "show_duration", src, __LINE__, show_duration), true;
    if (token == "<layers_base_oglui_id>")
      return xml_utils::read_field(in, "layers_base_oglui_id", src, __LINE__, layers_base_oglui_id), true;
    if (token == "<max_clip_per_layer>")
      return xml_utils::read_field(in, "max_clip_per_layer", src, __LINE__, max_clip_per_layer), true;
    if (token != "<timeline_widget_container>") return false;
    container::read(in);
    xml_utils::expect_closing_tag(in, "</timeline_widget_container>", src, __LINE__);
    return true;
  });
}

}  // namespace oxel::oglui

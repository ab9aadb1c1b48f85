// The <sg> section of the project file.
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/notification_center.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/text_section.h"

namespace oxel::sg {

namespace {

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Skips tokens up to the closing tag, which is left in the stream.
void skip_to(std::istream& in, const std::string& close) {
  std::string token;
  while (in) {
    const std::streampos at = in.tellg();
    if (!(in >> token)) return;
    if (token == close) {
      in.seekg(at);
      return;
    }
  }
}

// The flattened list's largest id plus 1, at least 1.
std::int32_t next_free_id(null_primitive& root) {
  std::int32_t next = 1;
  for (const primitive* p : root.get_flattened())
    if (p->get_id() >= next) next = p->get_id() + 1;
  return next;
}

}  // namespace

// The faults of one section read: the first is logged, with the count of the
// others, once the read is through.
struct scene_graph::read_faults {
  read_error first = read_error::none;
  std::string first_text;
  int count = 0;

  void note(read_error kind, const std::string& text) {
    if (count++ == 0) {
      first = kind;
      first_text = text;
    }
  }
  // Reads the next token and checks it against the closing tag it must be.
  void expect_close(std::istream& in, const char* close) {
    std::string token;
    in >> token;
    if (token != close)
      note(read_error::mismatched_tag, std::string("token == ::std::string( \"") + close + "\" )");
  }
  read_error report() const {
    if (count == 0) return read_error::none;
    log_error.begin_message("scene_graph") << "oxel/sg/scene_graph : " << first_text << " fails"
                                           << (count > 1 ? " (" + std::to_string(count - 1) + " more)" : "")
                                           << log_end;
    return first;
  }
};

std::ostream& scene_graph::write_xml(std::ostream& out) {
  // Reals with as many digits as read back to the same value, so that a
  // scene loaded and saved again writes the same text.
  const std::streamsize precision = out.precision(std::numeric_limits<double>::max_digits10);
  struct precision_restore {
    std::ostream& out;
    std::streamsize kept;
    ~precision_restore() { out.precision(kept); }
  } restore{out, precision};
  out << "<sg>\n";
  // The root's block carries the whole tree.
  out << "<root_primitive>\n";
  root_primitive_.save(out);
  out << "\n</root_primitive>\n";
  out << "<world_size>\n"
      << finite_or_zero(world_size_[0]) << " " << finite_or_zero(world_size_[1]) << " "
      << finite_or_zero(world_size_[2]) << "\n</world_size>\n";
  out << "\n<automation>\n";
  automation_.write(out);
  out << "\n</automation>\n";
  out << "\n<sg_ui>\n";
  sg_ui_.write_data(out);
  out << "\n</sg_ui>\n";
  out << "\n<sg_animation_key_interface>\n";
  sg_animation_key_interface_.write_xml(out);
  out << "\n</sg_animation_key_interface>\n";
  out << "\n<next_ad_id>\n" << next_ad_id() << "\n</next_ad_id>\n";
  out << "\n<next_primitive_id>\n" << static_cast<std::uint32_t>(next_primitive_id_) << "\n</next_primitive_id>\n";
  for (const std::string& block : unknown_blocks_) out << block << "\n";
  out << "</sg>\n";
  return out;
}

scene_graph::read_error scene_graph::read_xml(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<sg>") {
    in.clear();
    in.seekg(start);
    return read_error::none;
  }
  read_faults faults;
  clear();
  legacy_size_ = 0;
  unknown_blocks_.clear();
  presets_read_ = false;
  bool counter_read = false;
  std::int32_t stored_counter = 1;
  while (true) {
    in >> std::ws;
    const std::streampos token_start = in.tellg();
    if (!(in >> token) || token == "</sg>") break;
    if (token == "<root_primitive>") {
      root_primitive_.load(in);
      root_primitive_.set_id(0);
      root_primitive_.invalidate();
      skip_to(in, "</root_primitive>");
      faults.expect_close(in, "</root_primitive>");
    } else if (token == "<world_size>") {
      in >> world_size_[0] >> world_size_[1] >> world_size_[2];
      faults.expect_close(in, "</world_size>");
    } else if (token == "<automation>") {
      automation_.read(in);
      sg_ui_.refresh_automation_panel();
      faults.expect_close(in, "</automation>");
    } else if (token == "<sg_ui>") {
      sg_ui_.read_data(in);
      skip_to(in, "</sg_ui>");
      faults.expect_close(in, "</sg_ui>");
    } else if (token == "<sg_ui_view_control>") {
      // Older files: the view the editor looks through; never written.
      sg_ui_.get_active_view_control().load_xml(in);
      skip_to(in, "</sg_ui_view_control>");
      faults.expect_close(in, "</sg_ui_view_control>");
    } else if (token == "<sg_animation_key_interface>") {
      sg_animation_key_interface_.read_xml(in);
      presets_read_ = true;
      skip_to(in, "</sg_animation_key_interface>");
      faults.expect_close(in, "</sg_animation_key_interface>");
    } else if (token == "<next_ad_id>") {
      in >> next_ad_id();
      faults.expect_close(in, "</next_ad_id>");
    } else if (token == "<next_primitive_id>") {
      in >> stored_counter;
      counter_read = true;
      faults.expect_close(in, "</next_primitive_id>");
    } else if (token == "<sg_size>") {
      std::int32_t size = 0;
      in >> size;
      faults.expect_close(in, "</sg_size>");
      legacy_size_ = size;
    } else if (token == "<sg_list>") {
      read_legacy_list(in, faults);
    } else {
      keep_unknown(in, token, token_start);
    }
  }
  if (token != "</sg>") faults.note(read_error::cut_short, "token == ::std::string( \"</sg>\" )");
  // A stored counter at or below an id of the tree would hand that id out
  // again: the counter is never below the largest id + 1.
  const std::int32_t from_tree = next_free_id(root_primitive_);
  next_primitive_id_ = counter_read ? std::max(stored_counter, from_tree) : from_tree;
  coverage_dirty_ = true;
  send_notification_text(this, "DIRTY_NOTIFICATION_MESSAGE");
  singleton<calibration::structured_light_auto_calibration>::get_instance()->update_panels();
  return faults.report();
}

void scene_graph::keep_unknown(std::istream& in, const std::string& token, std::streampos token_start) {
  if (token_start == std::streampos(-1)) {
    unknown_blocks_.push_back(token);
    return;
  }
  // The text it starts, up to the next block of the scene or its </sg>, which
  // it never takes, less its last line end. The save writes these texts one
  // after the other before </sg>: each ends where the one before began,
  // whatever they hold, and reads back as it was.
  static const text_section::end_rule unknown_text = [] {
    text_section::end_rule rule;
    rule.parent = "<sg>";
    for (const char* block : {"root_primitive", "world_size", "automation", "sg_ui", "sg_ui_view_control",
                              "sg_animation_key_interface", "next_ad_id", "next_primitive_id", "sg_size", "sg_list"}) {
      rule.stops.push_back(std::string("<") + block + ">");
      rule.stops.push_back(std::string("</") + block + ">");
    }
    return rule;
  }();
  const text_section::stream_span extent = text_section::find_end(in, unknown_text);
  in.clear();
  if (extent.end == std::streampos(-1)) in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  if (end == std::streampos(-1)) return;
  in.seekg(token_start);
  std::string raw(static_cast<std::size_t>(end - token_start), '\0');
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  in.seekg(end);
  text_section::drop_last_line_end(raw);
  unknown_blocks_.push_back(raw);
}

void scene_graph::read_legacy_list(std::istream& in, read_faults& faults) {
  clear();
  int entries = 0;
  std::string token;
  std::int32_t key = 0;
  std::int32_t type = 0;
  while (in >> token && token != "</sg_list>") {
    if (token == "<sg_list_iter>") {
      key = 0;
      type = 0;
    } else if (token == "<key>") {
      in >> key;
      faults.expect_close(in, "</key>");
    } else if (token == "<type>") {
      in >> type;
      faults.expect_close(in, "</type>");
    } else if (token == "<data>") {
      ++entries;
      const std::streampos data_start = in.tellg();
      std::shared_ptr<primitive> made;
      if (type == default_object_type || type == virtual_camera_type || type == volumetric_model_type ||
          type == projector_type || type == led_processor_type)
        made = create_primitive(type, "");
      if (!made) {
        faults.expect_close(in, "</data>");
        continue;
      }
      skip_to(in, "</data>");
      faults.expect_close(in, "</data>");
      const std::streampos data_end = in.tellg();
      // The class's own block, then its parent's id.
      in.seekg(data_start);
      made->load(in);
      in.clear();
      in.seekg(data_start);
      std::int32_t parent_id = -1;
      while (in.tellg() < data_end && in >> token && token != "</data>") {
        if (token == "<parent_id>") {
          in >> parent_id;
          faults.expect_close(in, "</parent_id>");
        }
      }
      in.seekg(data_end);
      made->set_id(key);
      made->invalidate();
      primitive* parent = root_primitive_.find_by_id(parent_id);
      (parent != nullptr ? static_cast<primitive&>(*parent) : static_cast<primitive&>(root_primitive_)).add_child(made);
    } else if (token == "</sg_list_iter>") {
      // next entry
    }
  }
  if (token != "</sg_list>") faults.note(read_error::cut_short, "token == ::std::string( \"</sg_list>\" )");
  if (legacy_size_ != entries) faults.note(read_error::legacy_count, "sg_size == iter");
}

}  // namespace oxel::sg

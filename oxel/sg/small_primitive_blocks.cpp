// The scene-file blocks of the small primitive kinds: each wraps its base
// block and adds its own fields.
#include <sstream>
#include <string>

#include "oxel/sg/automation_primitive.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/sg/volumetric_model.h"

namespace oxel::sg {

namespace {

// Opens the kind's block. A bare base block (as written before the kinds had
// blocks of their own) is read by `read_base` and false returned; any other
// token leaves the stream where it was.
template <class ReadBase>
bool open_block(std::istream& in, const char* open, const char* bare_base, const ReadBase& read_base) {
  // The position is kept before the first token is taken, so a block of another kind can be handed
  // on unread. At the end of the stream the token stays empty and matches neither tag, which gives
  // false without any base being read.
  const std::streampos start = in.tellg();
  std::string token;
  if ((in >> token) && token == open) return true;
  block::rewind(in, start);
  if (token == bare_base) read_base();
  return false;
}

// The record of the primitive whose block is read, named as the primitive
// blocks name it: the kind's block and its base block are one record.
xml_utils::record_scope block_record(const primitive& p) {
  // The text is built from a callable that refers to the primitive, so the primitive has to stay
  // alive while the scope is in use. Label "A", model "cube" and id 7 give: primitive "A" (cube,
  // id 7).
  return xml_utils::record_scope(
      [&p] {
        return "primitive \"" + p.get_label() + "\" (" + p.get_model_name() + ", id " + std::to_string(p.get_id()) +
               ")";
      },
      "scene_graph", &p);
}

// Expects the opening tag to have been consumed already by the caller's token loop. The line
// breaks around the value are skipped by the stream extraction itself.
template <class T>
void read_field(std::istream& in, T& field, const char* close, const char* source) {
  in >> field;
  block::expect_close(in, close, source);
}

// The line breaks are part of the format: the readers split on blanks, so "<lfi>3</lfi>" on one
// line would arrive as a single token and match no field.
template <class T>
void write_field(std::ostream& out, const char* tag, const T& value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// These names go into the closing-tag checks. When no record scope names itself, xml::report_close
// shortens them through record_of, so this one becomes "scene record <volumetric_model>".
constexpr const char* volumetric_source = "oxel/sg/volumetric_model_impl";
constexpr const char* particle_source = "oxel/sg/particle_system_primitive_impl";
constexpr const char* automation_source = "oxel/sg/automation_primitive_impl";
constexpr const char* morvane_source = "oxel/sg/morvane_primitive_impl";

}  // namespace

// This kind adds no field of its own; the outer tag alone tells it from a plain primitive, whose
// block is nested in <vol_object>.
std::ostream& volumetric_model::save(std::ostream& out) const {
  out << "<volumetric_model>\n<vol_object>\n";
  write_primitive_block(out);
  out << "</vol_object>\n\n</volumetric_model>\n";
  return out;
}

std::istream& volumetric_model::load(std::istream& in) {
  if (!open_block(in, "<volumetric_model>", "<primitive>", [&] { read_primitive_block(in); })) return in;
  // A named local, so that the record lasts until the function returns and covers both the nested
  // base block and the final closing-tag check.
  const xml_utils::record_scope record = block_record(*this);
  std::string token;
  // Unknown tokens are passed over one by one, so a block with extra tags still loads. The loop
  // also ends when the stream runs out, and the check after it tells that case from a proper
  // close.
  while (in >> token && token != "</volumetric_model>") {
    if (token == "<vol_object>") {
      read_primitive_block(in);
      block::expect_close(in, "</vol_object>", volumetric_source);
    }
  }
  xml::check_close(xml_utils::token_met(in, token), "</volumetric_model>", volumetric_source);
  return in;
}

std::ostream& particle_system_primitive::save(std::ostream& out) const {
  out << "<particle_system_primitive>\n<base>\n";
  object::save(out);
  out << "</base>\n";
  // The member graph_id is stored under the tag ps_id; load has to use the same pair.
  write_field(out, "ps_id", graph_id);
  out << "\n</particle_system_primitive>\n";
  return out;
}

std::istream& particle_system_primitive::load(std::istream& in) {
  // The base of this kind is written by object::save, so the bare form starts with <object_2> and
  // not with <primitive> as for the other kinds here.
  if (!open_block(in, "<particle_system_primitive>", "<object_2>", [&] { object::load(in); })) return in;
  const xml_utils::record_scope record = block_record(*this);
  std::string token;
  while (in >> token && token != "</particle_system_primitive>") {
    if (token == "<base>") {
      object::load(in);
      block::expect_close(in, "</base>", particle_source);
    } else if (token == "<ps_id>") {
      // A block without this tag leaves graph_id at the value it had before loading.
      read_field(in, graph_id, "</ps_id>", particle_source);
    }
  }
  xml::check_close(xml_utils::token_met(in, token), "</particle_system_primitive>", particle_source);
  return in;
}

std::ostream& automation_primitive::save(std::ostream& out) const {
  out << "<automation_primitive>\n<base>\n";
  write_primitive_block(out);
  out << "</base>\n\n</automation_primitive>\n";
  return out;
}

// Only <base> carries data here; a bare <primitive> block is read as the base and ends the load at
// once.
std::istream& automation_primitive::load(std::istream& in) {
  if (!open_block(in, "<automation_primitive>", "<primitive>", [&] { read_primitive_block(in); })) return in;
  const xml_utils::record_scope record = block_record(*this);
  std::string token;
  while (in >> token && token != "</automation_primitive>") {
    if (token == "<base>") {
      read_primitive_block(in);
      block::expect_close(in, "</base>", automation_source);
    }
  }
  xml::check_close(xml_utils::token_met(in, token), "</automation_primitive>", automation_source);
  return in;
}

std::ostream& morvane_primitive::save(std::ostream& out) const {
  out << "<morvane_primitive>\n<base>\n";
  write_primitive_block(out);
  out << "</base>\n";
  // A NaN or infinity is written as 0, because stream extraction would not read its text back as a
  // number.
  write_field(out, "grid_opacity", xml::finite(grid_opacity));
  write_field(out, "grid_resolution", grid_resolution);
  // Flags are written as 1 or 0, which does not depend on the stream's boolalpha setting.
  write_field(out, "hide_rigid_points", hide_rigid_points ? 1 : 0);
  write_field(out, "show_trackers_ids", show_trackers_ids ? 1 : 0);
  write_field(out, "use_dynamic_rigid_points", use_dynamic_rigid_points ? 1 : 0);
  write_field(out, "lfi", lfi);
  out << "\n</morvane_primitive>\n";
  return out;
}

// Handles two opening tags besides the bare base block, so it does its own token test instead of
// calling open_block. Every path that reads no block of this kind first puts the stream back to
// where it started.
std::istream& morvane_primitive::load(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token)) {
    block::rewind(in, start);
    return in;
  }
  if (token != "<kalvex_object>" && token != "<morvane_primitive>") {
    block::rewind(in, start);
    if (token == "<primitive>") read_primitive_block(in);
    return in;
  }
  const xml_utils::record_scope record = block_record(*this);
  if (token == "<kalvex_object>") {
    // The older block: its primitive tags stand in it directly.
    const std::streampos inside = in.tellg();
    // The empty body is intended: this pass only finds where the block ends, and the contents are
    // read again below.
    while (in >> token && token != "</kalvex_object>") {
    }
    xml::check_close(xml_utils::token_met(in, token), "</kalvex_object>", morvane_source);
    // If the closing tag is the last text of the stream, reading it sets the end-of-file flag and
    // tellg would then return -1. Clearing the state first keeps the end position usable.
    in.clear();
    const std::streampos end = in.tellg();
    block::rewind(in, inside);
    // Holds everything from just after the opening tag up to and including the closing tag, which
    // is cut off next.
    std::string raw(static_cast<std::size_t>(end - inside), '\0');
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    const auto close = raw.rfind("</kalvex_object>");
    if (close != std::string::npos) raw.erase(close);
    // The contents are wrapped in the tags read_primitive_block works with. The added line breaks
    // keep those tags separate tokens even when the contents begin or end without a blank.
    std::istringstream base("<primitive>\n" + raw + "\n</primitive>\n");
    read_primitive_block(base);
    // The base was read from a copy, so the real stream has to be set past the old block by hand;
    // otherwise the caller would meet its contents again.
    block::rewind(in, end);
    if (!get_ps_items().empty()) make_model_from_ps_items();
    return in;
  }
  while (in >> token && token != "</morvane_primitive>") {
    if (token == "<base>") {
      read_primitive_block(in);
      block::expect_close(in, "</base>", morvane_source);
    } else if (token == "<grid_opacity>") {
      read_field(in, grid_opacity, "</grid_opacity>", morvane_source);
    } else if (token == "<grid_resolution>") {
      read_field(in, grid_resolution, "</grid_resolution>", morvane_source);
    } else if (token == "<hide_rigid_points>") {
      read_field(in, hide_rigid_points, "</hide_rigid_points>", morvane_source);
    } else if (token == "<show_trackers_ids>") {
      read_field(in, show_trackers_ids, "</show_trackers_ids>", morvane_source);
    } else if (token == "<use_dynamic_rigid_points>") {
      read_field(in, use_dynamic_rigid_points, "</use_dynamic_rigid_points>", morvane_source);
    } else if (token == "<lfi>") {
      read_field(in, lfi, "</lfi>", morvane_source);
    }
  }
  xml::check_close(xml_utils::token_met(in, token), "</morvane_primitive>", morvane_source);
  // Done after the loop, so that the items are complete wherever <base> stood among the other
  // tags.
  if (!get_ps_items().empty()) make_model_from_ps_items();
  return in;
}

}  // namespace oxel::sg

/*
 * Keeps a list of grabbed input pictures and draws them over the live picture, or over black when
 * the source is hidden. Panel events only leave requests behind; render carries them out once it
 * has a usable input, then draws the source, grabs it if asked and blends the stored frames on
 * top. Settings exist twice, as the members render works with and as the panel's parameters:
 * apply_parameters copies towards the members, store_parameters back. The saved record holds the
 * settings but not the grabbed pictures.
 */
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/freeze_frame_fx.h"

#include <GL/glew.h>

#include <memory>

#include "oxel/assert.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

namespace {

constexpr int freeze_button_id = 3;
constexpr int clear_button_id = 4;
constexpr int freeze_blend_id = 5;
// Slot i has the delete button offset 6 + i, so slots 0 to 20 fit before freeze_hide_id at 27.
constexpr int first_delete_offset = 6;
constexpr int freeze_hide_id = 27;
constexpr int freeze_export_id = 28;
constexpr int freeze_path_id = 29;
constexpr int freeze_quality_id = 30;
constexpr int second_column_offset = 91;

// These numbers are also what write puts in the record, so renumbering them would change what
// saved records mean.
enum freeze_blend : int { freeze_none = 0, freeze_max = 3, freeze_add = 6 };

}  // namespace

freeze_frame_fx::freeze_frame_fx() : light_fx(get_display_name(), "freeze_frame_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("Hide Source", freeze_hide_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("Freeze Frame", freeze_button_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
  fx_parameter& blend = add_parameter(T("Blend Function", freeze_blend_id, fx_parameter_type::combo, 6, 1, 6, 6, ""));
  blend.add_item("Max", freeze_max);
  blend.add_item("Add", freeze_add);
  blend.add_item("None", freeze_none);
  add_parameter(T("Enable Export", freeze_export_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T(export_path, freeze_path_id, fx_parameter_type::text, 0, 0, 1, 0, ""));
  add_parameter(T("Export Quality", freeze_quality_id, fx_parameter_type::slider, 90, 10, 100, 90, ""));
  add_parameter(T("Clear", clear_button_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
}

void freeze_frame_fx::apply_parameters() {
  blend_function = detail::to_int(get_parameter(freeze_blend_id).value);
  export_quality = detail::to_int(get_parameter(freeze_quality_id).value);
  export_enabled = get_parameter(freeze_export_id).value > 0.5;
  hide_source = get_parameter(freeze_hide_id).value > 0.5;
  export_path = get_parameter(freeze_path_id).s_value;
}

void freeze_frame_fx::store_parameters() {
  set_parameter_value(freeze_blend_id, blend_function, false);
  set_parameter_value(freeze_quality_id, export_quality, false);
  set_parameter_value(freeze_export_id, export_enabled ? 1 : 0, false);
  set_parameter_value(freeze_hide_id, hide_source ? 1 : 0, false);
  set_parameter_string(freeze_path_id, export_path, false);
}

void freeze_frame_fx::build_panel(oglui::container& panel, bool single_column) {
  single_column_ = single_column;
  light_fx::build_panel(panel, single_column);
  // Noted before the column is looked up, so a panel without that column is not rebuilt on every
  // refresh.
  panel_frame_count_ = static_cast<int>(frozen_frames_.size());
  oglui::item* column = panel.find_item(get_ui_id_base() + second_column_offset, oglui::type_any);
  // The cast of a null pointer is null, so one test covers both a missing column and an item of
  // another type.
  auto* holder = dynamic_cast<oglui::container*>(column);
  if (holder == nullptr) return;
  for (std::size_t i = 0; i < frozen_frames_.size(); ++i)
    holder->add_item(new oglui::button("delete_freeze_frame_" + std::to_string(i),
                                       get_ui_id_base() + first_delete_offset + static_cast<int>(i)));
}

void freeze_frame_fx::refresh_panel(oglui::container& panel) {
  light_fx::refresh_panel(panel);
  // Frames come and go in render, not in the event handler, so the delete buttons are brought up
  // to date here by comparing counts.
  if (static_cast<int>(frozen_frames_.size()) != panel_frame_count_) build_panel(panel, single_column_);
  panel_frame_count_ = static_cast<int>(frozen_frames_.size());
}

bool freeze_frame_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  // The base class sees the event first, so its own handling takes place for the buttons treated
  // below too.
  const bool handled = light_fx::on_panel_event(e, changed);
  const int offset = e.id - get_ui_id_base();
  if (offset == freeze_button_id) {
    capture_requested_ = true;
    add_frame_requested_ = true;
    return true;
  }
  if (offset == clear_button_id) {
    clear_requested_ = true;
    return true;
  }
  // Offset 8 means slot 2. There is one pending index, so a second delete press before the next
  // frame replaces the first.
  if (offset >= first_delete_offset && offset < first_delete_offset + max_frozen_frames)
    delete_index_ = offset - first_delete_offset;
  return handled;
}

// In the order the requests of one frame apply: a new slot, a deletion, then
// a clear, so "Clear" and "Freeze Frame" pressed before the same frame (or a
// press before the first frame, which clears) end with an empty list.
void freeze_frame_fx::run_requests() {
  // The new slot is empty until render fills it. When the list is full no slot is added, and the
  // grab goes into the last existing frame instead.
  if (add_frame_requested_ && frozen_frames_.size() < static_cast<std::size_t>(max_frozen_frames))
    frozen_frames_.emplace_back();
  add_frame_requested_ = false;
  if (delete_index_ >= 0 && static_cast<std::size_t>(delete_index_) < frozen_frames_.size()) {
    frozen_frames_[static_cast<std::size_t>(delete_index_)].reset();
    // Later frames move down one slot, which matches the button numbers again once the panel is
    // rebuilt.
    frozen_frames_.erase(frozen_frames_.begin() + delete_index_);
    delete_index_ = -1;
  }
  if (clear_requested_) {
    for (gl::texture_rectangle& frame : frozen_frames_) frame.reset();
    frozen_frames_.clear();
    clear_requested_ = false;
  }
}

// The grab as 8-bit RGB, the target's bottom row last in the file.
void freeze_frame_fx::export_picture(int width, int height) {
  oxel::picture<3> shot;
  // Reads what has been drawn so far, so render must draw the live picture first. Each export goes
  // to the same path.
  gl::read_pixels_to_picture(0, 0, width, height, shot, GL_RGB);
  if (!oxel::picture<3>::write_png(export_path, shot))
    log_warning.begin_message("global") << "Freeze Frame FX : Failed to export frame to png : " << export_path << log_end;
}

// Returns whether render has to reset the blend function and equation afterwards; an unknown value
// changes nothing and returns false.
bool freeze_frame_fx::set_up_blend() const {
  switch (blend_function) {
    case freeze_max:
      glEnable(GL_BLEND);
      // The maximum ignores the blend factors: 0.3 over 0.7 stays 0.7, where adding would give 1.
      glBlendEquation(GL_MAX);
      return true;
    case freeze_add:
      glEnable(GL_BLEND);
      // Sets factors only and relies on the additive equation being in force, which render
      // restores after each use of the maximum.
      glBlendFunc(GL_ONE, GL_ONE);
      return true;
    case freeze_none:
      // Ordinary alpha blending when the host has blending on; opaque otherwise.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      return true;
    default:
      return false;
  }
}

void freeze_frame_fx::render(int width, int height) {
  // Without a picture the requests wait for the next frame that has one.
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (input == nullptr || width < 1 || height < 1) return;
  // Runs before the capture below, which writes into the last slot and so needs the new one to
  // exist.
  run_requests();
  gl::texture_rectangle live = *input;
  const bool blend_was_on = glIsEnabled(GL_BLEND) == GL_TRUE;
  detail::depth_test_off depth;
  if (hide_source) {
    // With blending off the black fill replaces whatever the target held.
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    detail::fill_full();
    if (blend_was_on) glEnable(GL_BLEND);
  } else {
    glColor4f(1, 1, 1, 1);
    detail::draw_full(live);
  }
  // Keeps the black of the fill from carrying over into the textured draws that follow.
  glColor4f(1, 1, 1, 1);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (capture_requested_) {
    // Cleared even when the list is empty, so a press that was undone by a clear does not grab a
    // later frame.
    capture_requested_ = false;
    if (!frozen_frames_.empty()) {
      // The grab holds the input even while the source is hidden.
      detail::draw_full(live);
      if (export_enabled) export_picture(width, height);
      // Grabbed before the stored frames are drawn, so they do not end up inside the new one.
      detail::capture_target(frozen_frames_.back(), width, height, GL_RGB, GL_RGB);
    }
  }
  const bool blending = set_up_blend();
  // Oldest first, so with opaque drawing the newest frame covers the earlier ones.
  for (gl::texture_rectangle& frame : frozen_frames_) {
    glClear(GL_DEPTH_BUFFER_BIT);
    if (frame.is_valid()) detail::draw_full(frame);
  }
  if (blending) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The maximum would stay in force for whatever the host draws next.
    glBlendEquation(GL_FUNC_ADD);
  }
  // The on/off state returns to what the host had, while the blend function stays at ordinary
  // alpha blending if a mode was set.
  if (blend_was_on) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
}

void freeze_frame_fx::read(std::istream& in) {
  const auto flag = [](bool& member) {
    return [&member](std::istream& s) {
      int v = 0;
      s >> v;
      // Only 0 and 1 are flags: another number fails the stream.
      if (v != 0 && v != 1) s.setstate(std::ios::failbit);
      else member = v == 1;
    };
  };
  const std::string open_tag = "<" + get_class_name() + ">";
  const std::string end_tag = "</" + get_class_name() + ">";
  const std::istream::pos_type start = in.tellg();
  std::string token;
  in >> token;
  if (token != open_tag) {
    // Another element stands here: the state is cleared first, since seeking fails on a failed
    // stream, and the position goes back so that the caller can read it differently.
    in.clear();
    in.seekg(start);
    return;
  }
  const xml_utils::record_scope record = block_reading::effect_record(get_class_name());
  const auto close = [&in, &token](const char* tag) {
    token.clear();
    in >> token;
    block_reading::closes(token, tag);
  };
  bool hide = hide_source;
  bool exported = export_enabled;
  // Elements may come in any order and unknown tokens are skipped. The loop ends at the end tag or
  // when the stream is no longer good.
  while (in.good()) {
    if (token == end_tag) break;
    token.clear();
    in >> token;
    if (token == "<out_file") {
      std::string path;
      while (in.good()) {
        token.clear();
        in >> token;
        if (token == "</out_file" || in.fail()) break;
        // Words are joined by one space, so a path with single spaces survives, while a run of
        // spaces shrinks to one.
        path += (path.empty() ? "" : " ") + token;
      }
      export_path = path;
      block_reading::closes(xml_utils::token_met(in, token), "</out_file");
    } else if (token == "<blend_func>") {
      in >> blend_function;
      close("</blend_func>");
    } else if (token == "<hide_src>") {
      // A number such as 2 leaves the setting as it was and fails the stream, which also ends the
      // loop.
      flag(hide)(in);
      hide_source = hide;
      close("</hide_src>");
    } else if (token == "<export>") {
      flag(exported)(in);
      export_enabled = exported;
      close("</export>");
    } else if (token == "<quality>") {
      in >> export_quality;
      close("</quality>");
    }
  }
  block_reading::closes(token, end_tag);
  // Without this the parameters would keep their old values, and the next apply_parameters would
  // overwrite what was just read.
  store_parameters();
}

void freeze_frame_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  // The line breaks separate the path from its tags, because read splits on white space; the
  // spaces around the values below serve the same purpose.
  out << "<out_file\n" << export_path << "\n</out_file\n";
  out << "<blend_func> " << blend_function << " </blend_func> ";
  out << "<hide_src> " << (hide_source ? 1 : 0) << " </hide_src> ";
  out << "<export> " << (export_enabled ? 1 : 0) << " </export> ";
  out << "<quality> " << export_quality << " </quality> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx

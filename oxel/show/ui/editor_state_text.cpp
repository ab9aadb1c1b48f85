// The saved state of the show's editors: `<time_line>`, `<keyframe_editor>`
// and `<fx_graph_interface>`.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/graph/graph_manager.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_text.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

using namespace std::string_view_literals;

namespace {

// The smallest ranges the keyframe editor's layout works with.
constexpr double min_horizontal_range = 0.001;
// The layout divides by the range, so this limits the curve to about ten times the height of the
// lower view.
constexpr double min_vertical_range = 0.1;

// [low, high] widened about its middle to at least `range`, kept inside 0..1
// where it fits.
void widen(double& low, double& high, double range) {
  // A range that is wide enough stays untouched, even if it reaches outside 0..1. A reversed one
  // has a negative width and so counts as too narrow: 0.7 to 0.3 with a range of 0.1 becomes 0.45
  // to 0.55.
  if (!(high - low < range)) return;
  // Infinite ends have no usable middle, so the range is then centred on 0.5.
  const double middle = std::isfinite(low + high) ? (low + high) / 2.0 : 0.5;
  // Clamping the low end to 1 - range moves the whole range inward instead of cutting it: 0.98 to
  // 1.0 widened to 0.1 would start at 0.94, is held at 0.9 and ends at 1.0.
  low = std::clamp(middle - range / 2.0, 0.0, 1.0 - range);
  high = low + range;
}

}  // namespace

std::ostream& write_time_line(std::ostream& out, const time_line& timeline) {
  // Built apart, with the destination's notation, then appended whole.
  std::ostringstream record;
  // Locale, flags and precision are copied because a fresh stream starts with defaults, and the
  // numbers would otherwise be formatted differently from the rest of the destination.
  record.imbue(out.getloc());
  record.flags(out.flags());
  record.precision(out.precision());
  record << "<time_line>\n";
  text::write_line_text(record, "search_filter", timeline.search_filter);
  text::write_line_time(record, "time_current", timeline.time_current);
  text::write_line_time(record, "time_offset", timeline.time_offset);
  text::write_line_real(record, "time_pos_min", timeline.time_pos_min);
  text::write_line_real(record, "time_pos_max", timeline.time_pos_max);
  text::write_line_real(record, "play_speed", timeline.play_speed);
  text::write_line(record, "show_current_region", timeline.show_current_region);
  text::write_line(record, "move_region_group", timeline.move_region_group);
  text::write_line(record, "ltc_running", timeline.ltc_running);
  text::write_line(record, "tc_auto", timeline.tc_auto);
  text::write_line(record, "tc_auto_stop", timeline.tc_auto_stop);
  text::write_line(record, "tc_id", timeline.tc_id);
  // The size is optional: without one the element is left out altogether.
  if (timeline.window_size)
    record << "<time_line_size>\n"
           << timeline.window_size->first << "\n"
           << timeline.window_size->second << "\n</time_line_size>\n";
  // Elements the last read did not know go back inside the record, so loading and saving does not
  // lose them.
  record << timeline.kept_record_text << "</time_line>\n";
  return out << record.str();
}

// Elements may come in any order, and a missing one leaves its field as it was. Returns false only
// when the record's opening tag is not found; the caller may pass a list to collect where older
// region lists begin.
bool read_time_line(std::istream& in, time_line& timeline, std::vector<std::istream::pos_type>* older_region_lists) {
  std::string token;
  if (!text::open_record(in, token, {"<time_line>"})) return false;
  std::string kept;
  while (in && token != "</time_line>"sv) {
    // Taken before the tag is read, so that an unknown block can be copied from its opening tag
    // on.
    const std::istream::pos_type before = in.tellg();
    if (!(in >> token)) break;
    if (token == "</time_line>"sv) {
      break;
    } else if (token == "<search_filter>"sv) {
      text::read_text_line(in, token, timeline.search_filter, "</search_filter>", "");
    } else if (token == "<time_current>"sv) {
      text::read_time(in, token, timeline.time_current, "</time_current>");
    } else if (token == "<time_offset>"sv) {
      text::read_time(in, token, timeline.time_offset, "</time_offset>");
    } else if (token == "<time_pos_min>"sv) {
      text::read_value(in, token, timeline.time_pos_min, "</time_pos_min>");
    } else if (token == "<time_pos_max>"sv) {
      text::read_value(in, token, timeline.time_pos_max, "</time_pos_max>");
    } else if (token == "<play_speed>"sv) {
      // The callback hears of a speed only after it was read successfully, and only if one is set.
      if (text::read_value(in, token, timeline.play_speed, "</play_speed>") && timeline.has_update_callback())
        timeline.call_update_callback_speed(timeline.play_speed);
    } else if (token == "<show_current_region>"sv) {
      text::read_value(in, token, timeline.show_current_region, "</show_current_region>");
    } else if (token == "<move_region_group>"sv) {
      text::read_value(in, token, timeline.move_region_group, "</move_region_group>");
    } else if (token == "<ltc_running>"sv) {
      // The local starts from the present state, so a value that cannot be read into it does not
      // switch the flag.
      bool running = timeline.ltc_running;
      text::read_value(in, token, running, "</ltc_running>");
      timeline.ltc_running = running;
    } else if (token == "<tc_auto>"sv) {
      text::read_value(in, token, timeline.tc_auto, "</tc_auto>");
    } else if (token == "<tc_auto_stop>"sv) {
      text::read_value(in, token, timeline.tc_auto_stop, "</tc_auto_stop>");
    } else if (token == "<tc_id>"sv) {
      text::read_value(in, token, timeline.tc_id, "</tc_id>");
    } else if (token == "<time_line_size>"sv) {
      int width = 0;
      int height = 0;
      const bool read = static_cast<bool>(in >> width >> height);
      text::read_check(in, token, "</time_line_size>");
      // A stored size only replaces one the time line already has; for a time line without a size
      // it is read past and ignored.
      if (read && timeline.window_size) timeline.window_size = std::make_pair(width, height);
    } else if (token == "<frame_rate>"sv) {
      int rate = 0;
      // write_time_line puts out no such element, but it is still accepted here. A rate of zero or
      // less is ignored; a valid one goes to the show's master clock, if there is show data, and
      // to the timing code's own setting.
      if (text::read_value(in, token, rate, "</frame_rate>") && rate > 0) {
        if (show_data* data = timeline.get_show_data()) data->master_clock.set_frame_rate(rate);
        timing::set_frame_rate_milli(rate);
      }
    } else {
      // An older region list is the show section's to convert: a copy kept
      // here would be converted again by the next load.
      const bool older_regions = token == "<region_list>"sv;
      // The position lies before the opening tag, so the caller can seek back and read the list as
      // a whole block.
      if (older_regions && older_region_lists != nullptr) older_region_lists->push_back(before);
      std::string dropped;
      // Everything else unknown is gathered in kept for the next save, while a region list lands
      // in a string that is thrown away.
      text::keep_unknown(in, token, before, older_regions ? dropped : kept, {"</time_line>"});
    }
  }
  text::check(token, "</time_line>");
  // Replaces the text kept from an earlier load, so repeated loads do not pile it up.
  timeline.kept_record_text = std::move(kept);
  // The visible part of the show, from the stored range.
  timeline.view_min = std::clamp(timeline.time_pos_min, 0.0, 1.0);
  // The lower bound is the view_min just set, so the view never runs backwards: a stored 0.6 and
  // 0.2 give 0.6 to 0.6. The stored pair itself is not altered and is saved as it was read.
  timeline.view_max = std::clamp(timeline.time_pos_max, timeline.view_min, 1.0);
  timeline.full_refresh = true;
  // Comes after the new view range is in place and a full refresh is requested, so the clip items
  // are updated for the loaded state.
  timeline.update_clip_items();
  return true;
}

// Derives the panel's slider, time bar, curve and grid from the view's pan and zoom and the
// panel's size. It must run again whenever one of these changes; a view without a panel is left
// alone.
void layout_keyframe_editor_panel(const keyframe_editor_view& view) {
  keyframe_editor_panel* panel = view.panel.get();
  if (panel == nullptr) return;
  // Working on copies means that widening affects only the panel, while the view keeps the values
  // it will save.
  double in_x = view.pan_zoom_in_x;
  double out_x = view.pan_zoom_out_x;
  double in_y = view.pan_zoom_in_y;
  double out_y = view.pan_zoom_out_y;
  widen(in_x, out_x, min_horizontal_range);
  widen(in_y, out_y, min_vertical_range);
  const int usable = panel->width - 2 * panel->border;
  panel->slider_width = usable;
  panel->slider_height = 10;
  panel->slider_low = in_x;
  panel->slider_high = out_x;
  panel->upper_view_width = usable;
  // What is left of the panel's height between the top of the lower view and the bottom border.
  const int lower_height = panel->height - panel->border - panel->lower_view_y;
  panel->lower_view_width = usable;
  panel->lower_view_height = lower_height;
  // The content is scaled so that the shown range just fills the usable width: 800 pixels showing
  // 0.25 to 0.75 give 800 / 0.5 = 1600.
  const int scaled_width = static_cast<int>(usable / (out_x - in_x));
  panel->time_bar_width = scaled_width;
  panel->time_bar_height = 30;
  // Shifted left by the part before the range: at a width of 1600 and a start of 0.25 the bar
  // begins at -400. The curve uses the same width and offset, which keeps it lined up with the
  // time bar.
  panel->time_bar_x = static_cast<int>(-scaled_width * in_x);
  const int scaled_height = static_cast<int>(lower_height / (out_y - in_y));
  panel->curve_width = scaled_width;
  panel->curve_height = scaled_height;
  panel->curve_x = static_cast<int>(-scaled_width * in_x);
  // Same scheme vertically: a lower view of 300 pixels showing 0.5 to 1.0 gives a curve 600 high
  // that starts at -300.
  panel->curve_y = static_cast<int>(-scaled_height * in_y);
  // A widened range of a tenth may fall a hair short of it in binary.
  const int k = std::max(1, static_cast<int>(10.0 * (out_y - in_y) + 1e-9));
  // The shown range in tenths decides the grid. Up to a full range k is at most 10 and the view's
  // own count stands; beyond that the grid thins out, a range of 2 giving k = 20 and turning 8
  // subdivisions into 4.
  panel->shown_grid_subdivisions = std::min(view.grid_subdivisions, view.grid_subdivisions * 10 / k);
}

// The views carry no index in the text: their order is what ties each block to its view when it is
// read back.
std::ostream& write_keyframe_editor(std::ostream& out, const keyframe_editor& editor) {
  out << "<keyframe_editor>\n";
  for (const keyframe_editor_view& view : editor.views) {
    out << "<key_data_iter>\n";
    text::write_line_real(out, "pan_zoom_in_x", view.pan_zoom_in_x);
    text::write_line_real(out, "pan_zoom_out_x", view.pan_zoom_out_x);
    text::write_line_real(out, "pan_zoom_in_y", view.pan_zoom_in_y);
    text::write_line_real(out, "pan_zoom_out_y", view.pan_zoom_out_y);
    text::write_line(out, "grid_subdivisions", view.grid_subdivisions);
    text::write_line(out, "sync_with_timeline", view.sync_with_timeline);
    // The size belongs to the panel, so a view without one writes none.
    if (view.panel)
      out << "<keyframe_editor_size>\n" << view.panel->width << "\n" << view.panel->height << "\n</keyframe_editor_size>\n";
    out << view.kept_text << "</key_data_iter>\n";
  }
  return out << editor.kept_record_text << "</keyframe_editor>\n";
}

// Blocks are matched to the existing views by position; no view is created here. With two views,
// the third block is read through but has nowhere to go.
bool read_keyframe_editor(std::istream& in, keyframe_editor& editor) {
  std::string token;
  if (!text::open_record(in, token, {"<keyframe_editor>"})) return false;
  std::size_t counter = 0;
  keyframe_editor_view* current = nullptr;
  bool inside_item = false;
  std::string kept;
  std::string item_kept;
  std::string skipped;
  // Reads one real field of the current view, picked by member pointer, so the four pan and zoom
  // tags share one body.
  const auto read_real = [&](double keyframe_editor_view::*field, const char* close_tag) {
    if (current != nullptr) text::read_value(in, token, current->*field, close_tag);
  };
  while (in && token != "</keyframe_editor>"sv) {
    const std::istream::pos_type before = in.tellg();
    if (!(in >> token)) break;
    if (token == "</keyframe_editor>"sv) break;
    if (token == "<key_data_iter>"sv) {
      // Null for a block beyond the views. The tags below that require a view then fall through to
      // the unknown ones and are skipped with the block.
      current = counter < editor.views.size() ? &editor.views[counter] : nullptr;
      inside_item = true;
      item_kept.clear();
    } else if (token == "</key_data_iter>"sv) {
      if (current != nullptr) {
        current->kept_text = std::move(item_kept);
        // The layout waits for the closing tag because it needs the ranges, the grid and the panel
        // size together, and these may arrive in any order.
        layout_keyframe_editor_panel(*current);
      }
      item_kept.clear();
      current = nullptr;
      inside_item = false;
      // Counts blocks without a view as well, which keeps the positions in step with the text.
      ++counter;
    } else if (current != nullptr && token == "<pan_zoom_in_x>"sv) {
      read_real(&keyframe_editor_view::pan_zoom_in_x, "</pan_zoom_in_x>");
    } else if (current != nullptr && token == "<pan_zoom_out_x>"sv) {
      read_real(&keyframe_editor_view::pan_zoom_out_x, "</pan_zoom_out_x>");
    } else if (current != nullptr && token == "<pan_zoom_in_y>"sv) {
      read_real(&keyframe_editor_view::pan_zoom_in_y, "</pan_zoom_in_y>");
    } else if (current != nullptr && token == "<pan_zoom_out_y>"sv) {
      read_real(&keyframe_editor_view::pan_zoom_out_y, "</pan_zoom_out_y>");
    } else if (current != nullptr && token == "<grid_subdivisions>"sv) {
      text::read_value(in, token, current->grid_subdivisions, "</grid_subdivisions>");
    } else if (token == "<sync_with_timeline>"sv) {
      // Read into a local even without a view, so the element is used up and not kept as unknown
      // text. The panel's toggle is set together with the view's flag so that both agree.
      bool sync = true;
      const bool read = text::read_value(in, token, sync, "</sync_with_timeline>");
      if (read && current != nullptr) {
        current->sync_with_timeline = sync;
        if (current->panel) current->panel->sync_toggle = sync;
      }
    } else if (token == "<keyframe_editor_size>"sv) {
      int width = 0;
      int height = 0;
      const bool read = static_cast<bool>(in >> width >> height);
      text::read_check(in, token, "</keyframe_editor_size>");
      // Both numbers must have been read and the view must have a panel; otherwise the panel's
      // present size stays.
      if (read && current != nullptr && current->panel) {
        current->panel->width = width;
        current->panel->height = height;
      }
    } else if (inside_item) {
      // Kept with its view; a block beyond the views is dropped with it.
      text::keep_unknown(in, token, before, current != nullptr ? item_kept : skipped,
                         {"</key_data_iter>", "</keyframe_editor>", "<key_data_iter>"});
    } else {
      // Unknown text between the blocks belongs to the editor's record, not to a view. It also
      // stops at the next block's opening tag, so that block is not swallowed.
      text::keep_unknown(in, token, before, kept, {"</keyframe_editor>", "<key_data_iter>"});
    }
  }
  text::check(token, "</keyframe_editor>");
  editor.kept_record_text = std::move(kept);
  return true;
}

// The record is written under its current name even if it was read under one of the older two. The
// graph manager comes first, in a wrapper element, then the editor's own state and the unknown
// text kept from the last read.
std::ostream& write_fx_graph_interface(std::ostream& out, const fx_graph_interface& holder) {
  out << "<fx_graph_interface>\n<graph_manager>\n";
  singleton<graph::graph_manager>::get_instance()->write(out);
  out << "\n</graph_manager>\n";
  holder.write(out);
  return out << holder.kept_record_text << "</fx_graph_interface>\n";
}

bool read_fx_graph_interface(std::istream& in, fx_graph_interface& holder) {
  std::string token;
  if (!text::open_record(in, token, {"<fx_graph_interface>", "<fx_tree_interface>", "<particle_system_interface>"}))
    return false;
  // The record must end under the name it was opened with, so the closing tag is made from the
  // opening one: "<fx_tree_interface>" gives "</fx_tree_interface>".
  const std::string close_token = "</" + token.substr(1);
  std::string kept;
  while (in && token != close_token) {
    const std::istream::pos_type before = in.tellg();
    if (!(in >> token)) break;
    if (token == close_token) break;
    // Three names of the wrapper are accepted, and the closing tag is again built from the one
    // found. The graphs go into the shared graph manager, not into the holder.
    if (token == "<graph_manager>"sv || token == "<fx_graphs_manager>"sv || token == "<manager>"sv) {
      // The block holds the manager's own element.
      const std::string close_tag = "</" + token.substr(1);
      singleton<graph::graph_manager>::get_instance()->read(in);
      in >> token;
      text::check(token, close_tag.c_str());
    } else if (token == "<graph_interface>"sv) {
      // The holder reads its element from the opening tag on, so the stream goes back to before
      // the tag just taken.
      in.seekg(before);
      holder.read(in);
      // The editor's reader stops on its own closing tag.
      token = "</graph_interface>";
    } else {
      // Written back under the record's current name, a kept block ends at
      // the closing tag of any of its names, whichever it was read under.
      text::keep_unknown(in, token, before, kept,
                         {"</fx_graph_interface>", "</fx_tree_interface>", "</particle_system_interface>"});
    }
  }
  // Set only once the loop is over, replacing whatever an earlier read had kept.
  holder.kept_record_text = std::move(kept);
  // The read graphs' modules come to the middle of the editor's view.
  holder.center_graph_modules(false);
  // The callback comes last, when graphs, editor state and module positions are all in place.
  if (holder.has_update_callback()) holder.call_update_callback(1);
  text::expect(token == close_token, "token == close_token");
  return true;
}

}  // namespace oxel::show

// The timeline's view: following the show's time, the visible range, the
// layout of its widgets and its rows built from the current sequence.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_view_lists.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "platform/window/virtual_keys.h"

namespace oxel::show {
namespace {

// Reported as the place of the timeline's assertions.
constexpr const char* time_line_source = "oxel/show/time_line_impl";

// Item offsets from the timeline's id base.
constexpr int time_code_slider_offset = 1013;
constexpr int play_toggle_offset = 1015;
constexpr int pause_toggle_offset = 1016;
constexpr int time_code_enable_offset = 1017;
constexpr int time_code_auto_play_offset = 1229;
constexpr int time_code_auto_stop_offset = 1238;
constexpr int time_bar_offset = 1041;
constexpr int zoom_slider_offset = 1051;
constexpr int region_row_offset = 1055;
constexpr int timeline_widget_offset = 1053;
constexpr int clip_canvas_area_offset = 1028;
constexpr int center_area_offset = 1054;
// The play head and the wave panel post nothing; their ids stay clear of
// the commands' ids (1057 is "Insert Layer", 1066 the push offset field).
constexpr int play_head_offset = 51399001;
constexpr int push_frame_offset = 1065;
constexpr int layer_list_offset = 1052;
constexpr int sequences_tab_offset = 1900;
constexpr int row_offset = 2000;
constexpr int region_offset = 3000;
// The region blocks are green, lighter for the current region, so the
// toolkit's light label stays readable on their heads.
const oglui::color4 region_block_colour{0.18, 0.45, 0.25, 1.0};
const oglui::color4 current_region_block_colour{0.35, 0.70, 0.40, 1.0};
constexpr int clip_offset = 100000;

constexpr int row_height = 20;
constexpr int time_bar_height = 20;
constexpr int zoom_slider_height = 12;
constexpr int region_row_height = 20;
// The sequence tabs' bar.
constexpr int sequence_tabs_height = 24;
// Between the transport column and the tabs.
constexpr int transport_column_gap = 5;

oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

// Stores the pair, keeps it inside [0, 1] with its width and reports an
// empty or reversed range.
void apply_range(double& low, double& high, double min, double max, const char* expression) {
  const double width = std::min(std::fabs(max - min), 1.0);
  if (min < 0.0 || std::isnan(min)) {
    max = width;
    min = 0.0;
  }
  if (max > 1.0) {
    max = 1.0;
    min = 1.0 - width;
  }
  report_assertion(min < max, expression, time_line_source, __LINE__, nullptr);
  low = std::clamp(min, 0.0, 1.0);
  high = std::clamp(max, 0.0, 1.0);
}

// frames / duration frames, 0 for a duration below one frame.
double fraction_of(const timing::time& t, std::int64_t duration_frames) {
  if (duration_frames < 1) return 0.0;
  return static_cast<double>(t.to_frames()) / static_cast<double>(duration_frames);
}

sub_sequence* master_of(const sequence& s) {
  for (sub_sequence* screen : s.sub_sequences)
    if (screen != nullptr && screen->screen_id == -1) return screen;
  return nullptr;
}

// Fades, keyframe places, colours and scrub mode of a clip's block.
// Fade lengths count whole frames at the frame rate rounded to whole frames
// per second (a 1 s fade at 29.97 fps is 30 frames).
std::int64_t fade_frames(double seconds) {
  const double rate = static_cast<double>(timing::get_frame_rate_milli_rounded()) / 1000.0;
  return static_cast<std::int64_t>(seconds * rate);
}

void describe_clip_block(oglui::layer_clip_item& block, const layer_container& clip, const clip_span& span) {
  block.fade_in = fade_frames(clip.state.fi);
  block.fade_out = fade_frames(clip.state.fo);
  block.set_tooltip(clip_block_tooltip(clip, span));
  block.keyframe_marks.clear();
  // A keyframe on the clip's first frame is where the block starts anyway.
  for (const auto& [parameter, keyframes] : clip.keyframe_lists)
    for (const auto& keyframe : keyframes)
      if (keyframe != nullptr && keyframe->time.to_frames() > 0) block.keyframe_marks.push_back(keyframe->time.to_frames());
  std::sort(block.keyframe_marks.begin(), block.keyframe_marks.end());
  block.keyframe_marks.erase(std::unique(block.keyframe_marks.begin(), block.keyframe_marks.end()),
                             block.keyframe_marks.end());
  block.scrub_mode = clip.state.mm == clip_kind_master;
  const clip_color& c = clip.state.cc_v2;
  const auto lit = [](double v) { return std::min(1.0, v * 1.5 + 0.1); };
  block.set_colors(oglui::color4(c.r, c.g, c.b, 1.0), oglui::color4(lit(c.r), lit(c.g), lit(c.b), 1.0));
}

oglui::layer_clip_item* first_clip_item(oglui::layer_widget& row) {
  for (oglui::item* it : row.get_items())
    if (auto* clip = dynamic_cast<oglui::layer_clip_item*>(it)) return clip;
  return nullptr;
}

}  // namespace

std::string clip_block_tooltip(const layer_container& clip, const clip_span& span) {
  return clip.get_name() + "\n" + "in        : " + span.start.to_string() + "\n" + "out      : " + span.out.to_string() +
         "\n" + "length : " + span.length().to_string();
}

void place_clip_block(oglui::layer_clip_item& block, const clip_span& span) {
  block.in_time = span.start.to_frames();
  block.out_time = span.runs_on ? block.in_time : span.out.to_frames();
  block.next_in_time = span.cut.to_frames();
}

void time_line::set_view_range(double min, double max) {
  apply_range(time_pos_min, time_pos_max, min, max, "time_pos_max_ > time_pos_min_");
  view_min = time_pos_min;
  view_max = time_pos_max;
}

void time_line::show_as_a_new_project() {
  set_view_range(0.0, 1.0);
  if (zoom_slider != nullptr) zoom_slider->set_range(0.0, 1.0);
  // The composition's rows too: on the whole show, their slider with them.
  set_composition_view_range(0.0, 1.0);
  if (auto* composition_zoom = dynamic_cast<oglui::pan_zoom_slider*>(info_composition_pan_zoom_w))
    composition_zoom->set_range(0.0, 1.0);
  search_filter.clear();
  update_screen_filter();
  toolbar_refresh_requested = true;
  update_widget_sizes();
}

void time_line::set_composition_view_range(double min, double max) {
  apply_range(composition_time_pos_min, composition_time_pos_max, min, max,
              "composition_time_pos_max_ > composition_time_pos_min_");
}

void time_line::set_current_time(const timing::time& t) {
  const bool changed = t != time_current;  // whole microseconds
  time_current = t;
  show_data* data = get_show_data();
  sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (s == nullptr) return;
  sub_sequence* master = master_of(*s);
  if (master != nullptr && changed) master->select_region_at(t);
  // A duration below one frame (a damaged file) keeps the play head at 0.
  const std::int64_t duration_frames = s->duration.to_frames();

  const bool toolkit = singleton<oglui::oglui_interface>::exists();
  if (toolkit && ui().is_ui_visible() && window != nullptr && window->is_displayed()) {
    if (master != nullptr && changed && master->get_current_region() != nullptr && region_row != nullptr) {
      for (oglui::item* it : region_row->get_items())
        if (auto* region = dynamic_cast<oglui::time_region_item*>(it))
          region->selected = region->region_id == master->current_region_id;
    }
    const double position = fraction_of(t, duration_frames);
    if (time_bar != nullptr) time_bar->set_current_time(t);
    if (zoom_slider != nullptr) {
      zoom_slider->set_cursor_value(position);
      const double low = zoom_slider->get_low_value();
      const double high = zoom_slider->get_high_value();
      const bool dragging_zoom = ui().get_hover_item() == zoom_slider && ui().get_mouse_state() == 3;
      if (data->master_clock.is_running() && !dragging_zoom && position <= high && high > low &&
          (position - low) / (high - low) > 0.8) {
        zoom_slider->move_window(0.2);
        set_view_range(zoom_slider->get_low_value(), zoom_slider->get_high_value());
        update_widget_sizes();
      }
    }
    const int clip_area_width = timeline_widget != nullptr ? timeline_widget->get_width() : 0;
    if (play_head != nullptr)
      play_head->set_position(static_cast<int>(std::trunc(position * clip_area_width)), play_head->get_position().y());

    {
      monitoring::profiler_scope section("Time Line - set_current_time");
      const std::vector<oglui::layer_widget*> rows =
          timeline_widget != nullptr ? timeline_widget->get_rows() : std::vector<oglui::layer_widget*>();
      std::size_t k = 0;
      for (sub_sequence* screen : s->sub_sequences) {
        if (screen == nullptr) continue;
        for (layer* row_layer : screen->layers) {
          oglui::layer_widget* row = k < rows.size() ? rows[k] : nullptr;
          ++k;
          if (row == nullptr || row_layer == nullptr) continue;
          row->own_clock = screen->ite;
          if (screen->ite) {
            row->own_play_head =
                fraction_of(screen->get_time_engine().get_current_time(), duration_frames) * clip_area_width;
            if (row->label_shown && row->get_width() > 0) {
              for (oglui::item* child : row->get_items())
                if (child->get_type() == oglui::row_position_item::item_type_id)
                  if (auto* marker = dynamic_cast<oglui::row_position_item*>(child))
                    marker->value = row->own_play_head / row->get_width();
            }
          }
          if (row_layer->containers.size() == 1 && row_layer->containers.front() != nullptr &&
              row_layer->containers.front()->state.mm == clip_kind_master) {
            oglui::layer_clip_item* clip = first_clip_item(*row);
            if (clip == nullptr) continue;
            if (screen->ite)
              clip->set_colors({2.0, 2.0, 2.0, 1.0}, {0.0, 0.0, 0.0, 1.0});
            else if (screen->active)
              clip->set_colors({0.7, 0.7, 0.7, 1.0}, {0.6, 0.6, 0.6, 1.0});
            else
              clip->set_colors({0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 0.0, 1.0});
          }
        }
      }
    }

    if (time_code_slider != nullptr) {
      time_code_slider->set_value(static_cast<double>(t.to_frames()), true);
      oglui::font_settings font;
      font.name = "default_font";
      font.size = 24;
      font.color = ltc_running ? oglui::color4{1.0, 0.0, 0.0, 1.0} : oglui::color4{1.0, 1.0, 1.0, 1.0};
      time_code_slider->set_font(font);
    }
    if (push_window != nullptr && push_window->is_visible()) {
      if (auto* frame = dynamic_cast<oglui::slider_ltc*>(
              push_window->find_item(ui_id_base + push_frame_offset, oglui::type_any)))
        frame->set_value(static_cast<double>(t.to_frames()), true);
    }
  }

  // The end of the sequence: loop to 0 or pause, as the operator would; the
  // program raises it, so a cue being recorded does not take it.
  if (t >= s->duration && toolkit) {
    oglui::event e;
    e.event_type = oglui::event_type::value_changed;
    if (s->auto_loop) {
      e.type = oglui::type_slider_ltc;
      e.id = ui_id_base + time_code_slider_offset;
      e.value_type = oglui::value_type::real;
      e.d_value = 0.0;
    } else {
      e.type = oglui::type_toggle;
      e.id = ui_id_base + pause_toggle_offset;
      e.value_type = oglui::value_type::boolean;
      e.b_value = true;
    }
    ui().dispatch_program_event(std::move(e));
  }
}

void time_line::layout_time_widgets(int width) {
  if (time_bar == nullptr || region_row == nullptr) return;
  double low = time_pos_min;
  double high = time_pos_max;
  if (!(high - low > 0.0)) {
    low = 0.0;
    high = 1.0;
  }
  const double whole = width / (high - low);
  const int x = track_left() - static_cast<int>(whole * low);
  time_bar->set_position(x, time_bar->get_position().y());
  time_bar->set_size(static_cast<int>(whole), time_bar_height);
  region_row->set_position(x, region_row->get_position().y());
  region_row->set_size(static_cast<int>(whole), region_row_height);
  for (oglui::item* it : region_row->get_items())
    if (auto* region = dynamic_cast<oglui::time_region_item*>(it))
      region->set_time_range(region->in_time, region->out_time);
}

void time_line::update_widget_sizes() {
  if (timeline_widget == nullptr || window == nullptr) return;
  // An empty range (stored as it came) is laid out as the whole show.
  double low = time_pos_min;
  double high = time_pos_max;
  if (!(high - low > 0.0)) {
    low = 0.0;
    high = 1.0;
  }
  // The transport column on the left, from below the window's title bar to
  // its bottom. Beside it the sequence tabs, whose current page holds the
  // centre area: the zoom slider and the time bar, the layer header beside
  // the region row, and the layer names beside the rows.
  // Below the title bar and the menu bar.
  const int window_top = border + window->get_bar_size().y() + window->get_menu_bar_height();
  const int beside = border + (time_code_container != nullptr ? transport_column_width + transport_column_gap : 0);
  if (time_code_container != nullptr) {
    time_code_container->set_position(border, window_top);
    time_code_container->set_size(transport_column_width, std::max(window->get_height() - window_top - border, 1));
  }
  const int tabs_width = std::max(window->get_width() - beside - border, 1);
  const int tabs_height = std::max(window->get_height() - window_top - border, 1);
  oglui::container* page = center_area_w != nullptr ? center_area_w->get_parent() : nullptr;
  const bool in_page = page != nullptr && page != window;
  if (sequences_tab_w != nullptr) {
    // Without a page the tabs keep the bar's height and the centre area lies under them.
    const int height = in_page ? tabs_height : sequence_tabs_height;
    sequences_tab_w->set_position(beside, window_top);
    sequences_tab_w->set_min_size(tabs_width, 0);
    sequences_tab_w->set_max_size(tabs_width, height);
    sequences_tab_w->set_size(tabs_width, height);
  }
  if (center_area_w != nullptr) {
    if (in_page) {
      const int page_height = std::max(tabs_height - page->get_position().y(), 1);
      page->set_min_size(tabs_width, page_height);
      page->set_max_size(tabs_width, page_height);
      page->set_size(tabs_width, page_height);
      center_area_w->set_position(0, 0);
      center_area_w->set_size(tabs_width, page_height);
    } else {
      const int below = window_top + (sequences_tab_w != nullptr ? sequence_tabs_height + 2 : 0);
      center_area_w->set_position(beside, below);
      center_area_w->set_size(tabs_width, std::max(window->get_height() - below - border, 1));
    }
  }
  const int track = track_width();
  const double whole = track / (high - low);
  report_assertion(whole > 0.0, "extrapolate_width >0", time_line_source, __LINE__, nullptr);
  const int left = track_left();
  const int x = area_left();
  int y = border;
  // The screen filter field left of the zoom slider and the time bar.
  if (screen_filter_w != nullptr) screen_filter_w->set_position(x, y + (zoom_slider_height + time_bar_height - 16) / 2);
  if (zoom_slider != nullptr) {
    zoom_slider->set_position(left, y);
    zoom_slider->set_size(std::max(track, 1), zoom_slider_height);
  }
  y += zoom_slider_height;
  if (time_bar != nullptr) time_bar->set_position(time_bar->get_position().x(), y);
  y += time_bar_height;
  if (region_row != nullptr) region_row->set_position(region_row->get_position().x(), y);
  if (layer_header_w != nullptr) layer_header_w->set_position(x, y + (region_row_height - 16) / 2);
  y += region_row_height;
  layout_time_widgets(track);

  const std::vector<oglui::layer_widget*> rows = timeline_widget->get_rows();
  const int width = std::max(static_cast<int>(whole), 1);
  // Rows take the show's layer height, master rows its master layer height.
  const show_data* data = get_show_data();
  const auto height_of = [data](const oglui::layer_widget& row) {
    if (data == nullptr) return row_height;
    const int height = row.label_shown ? data->si_master_layer_height : data->si_layer_height;
    return height > 0 ? height : row_height;
  };
  int rows_height = 0;
  for (const oglui::layer_widget* row : rows) rows_height += height_of(*row);
  // The clip area scrolls inside its view, which stands beside the names.
  clip_canvas_area_w->set_position(left, y);
  clip_canvas_area_w->set_min_size(0, 0);
  clip_canvas_area_w->set_size(std::max(track, 1), std::max(rows_height, row_height));
  timeline_widget->set_position(-static_cast<int>(whole * low), 0);
  timeline_widget->set_size(width, std::max(rows_height, row_height));
  if (layer_list_w != nullptr) {
    layer_list_w->set_position(x, y);
    layer_list_w->set_size(layer_list_width, std::max(rows_height, row_height));
  }
  if (layer_columns_w != nullptr) layer_columns_w->set_position(x + layer_list_width, y);
  int top = 0;
  for (oglui::layer_widget* row : rows) {
    const int height = height_of(*row);
    row->set_position_policy(0);
    row->set_position(0, top);
    row->set_size(width, height);
    row->set_duration(timeline_widget->show_duration);
    top += height;
  }
  if (play_head != nullptr) play_head->set_size(2, timeline_widget->get_height());

  // The info panel under the rows keeps its height: with less room left
  // below the rows it moves up over them by the difference.
  if (clip_panel != nullptr) {
    const int height = info_panel_height();
    int panel_y = y + timeline_widget->get_height() + border;
    const int room = (center_area_w != nullptr ? center_area_w->get_height() : window->get_height()) - border - panel_y;
    if (room < height) panel_y = std::max(border, panel_y - (height - room));
    clip_panel->set_position(x, panel_y);
    clip_panel->set_size(std::max(left - x + track, 1), height);
    layout_info_panel();
  }
}

void time_line::build_window(int width, int height) {
  destroy_window();
  window = new oglui::container("Timeline", ui_id_base, true, true, false, oglui::vector2i(0, 0));
  window->set_size(width, height);
  ui().add_container(window);
  build_window_items();
}

void time_line::build_editor_window(int id_base, oglui::container* parent) {
  destroy_window();
  ui_id_base = id_base;
  // In its parent (the "Timeline" window, whose title bar it uses) it fills
  // it from the corner; on its own it is a window with a title bar of its own.
  const bool alone = parent == nullptr;
  window = new oglui::widget("Timeline Editor", id_base + editor_window_offset, true, alone, true,
                             oglui::vector2i(0, 0));
  window->set_close_button(false);
  window->set_size(editor_min_width, 400);
  // Ctrl+C and Ctrl+V anywhere in the editor copy and paste the selected clips.
  window->set_copy_paste_enabled(true);
  if (parent != nullptr) {
    parent->add_item(window);
  } else {
    // Registering a window puts it under the menu bar: it is placed after.
    ui().add_container(window);
    window->set_position(160, 550);
  }
  // The keys first: the menu entries show the key text of their ids.
  register_key_shortcuts();
  build_menu_bar();
  build_context_menus();
  build_window_items();
}

void time_line::build_window_items() {
  const auto add = [](oglui::container* to, oglui::item* it) {
    to->add_item(it);
    it->set_position_policy(0);
    return it;
  };
  // The centre area holds the timeline proper; it is laid out by hand
  // (update_widget_sizes) and scrolls its rows vertically. The second area
  // has the same frame and stays hidden.
  const auto area = [this](const char* label, int id, int vertical_alignment) {
    auto* made = new oglui::widget(label, id, true, false, true, oglui::vector2i(0, 0));
    made->set_margin(border);
    made->set_spacing(0);
    made->set_layout_alignment(1, vertical_alignment);
    made->set_scroll_bars(true, true);
    return made;
  };
  center_area_w = area("Timeline Area", ui_id_base + center_area_offset, 0);
  // Its first size; the editor's layout then gives it its page's size.
  center_area_w->set_size(center_area_width, center_area_height);
  center_area_w->set_keep_scroll_bar_room(true);
  add(window, center_area_w);
  secondary_area_w = area("Second Area", oglui::invalid_id, 1);
  secondary_area_w->set_min_size(center_area_min_width, center_area_min_height);
  add(window, secondary_area_w);
  oglui::container* const centre = center_area_w;
  time_bar = new oglui::time_bar_widget(ui_id_base + time_bar_offset);
  add(centre, time_bar);
  zoom_slider = new oglui::pan_zoom_slider(ui_id_base + zoom_slider_offset, time_pos_min, time_pos_max, 0.0, 1.0);
  zoom_slider->set_label("Timeline Pan Zoom");
  add(centre, zoom_slider);
  region_row = new oglui::time_regions_widget("Regions", ui_id_base + region_row_offset);
  region_row->time_bar = time_bar;
  add(centre, region_row);
  clip_canvas_area_w = new oglui::widget("Clip Canvas", ui_id_base + clip_canvas_area_offset, true, false, true,
                                         oglui::vector2i(0, 0));
  clip_canvas_area_w->set_margin(0);
  clip_canvas_area_w->set_spacing(0);
  clip_canvas_area_w->set_scroll_bars(false, false);
  add(centre, clip_canvas_area_w);
  timeline_widget = new oglui::timeline_widget("Layers", ui_id_base + timeline_widget_offset);
  add(clip_canvas_area_w, timeline_widget);
  // Delete on the clip area asks before it deletes the selected clips.
  timeline_widget->set_key_shortcuts({oglui::global_shortcut_delete});
  play_head = new oglui::custom_item("Play Head", ui_id_base + play_head_offset);
  timeline_widget->add_item(play_head);
  play_head->set_position_policy(0);
  play_head->set_colors({1.0, 0.0, 0.0, 1.0}, {1.0, 0.0, 0.0, 1.0});
  static_cast<oglui::custom_item*>(play_head)->set_draw_callback(
      [](int, const std::string&, int x, int y, int w, int h, float alpha) {
        ui().set_shader_state(4, alpha, 1.0f, false);
        glColor4f(1.0f, 0.0f, 0.0f, alpha);
        singleton<gl::engine>::get_instance()->draw_rectangle(static_cast<float>(x), static_cast<float>(y),
                                                              static_cast<float>(w), static_cast<float>(h));
      });
  // The sequence tabs over everything; the layer names beside the rows.
  sequences_tab_w = new oglui::tab_widget("Sequences", ui_id_base + sequences_tab_offset, true, false, true,
                                          oglui::vector2i(0, 0));
  sequences_tab_w->set_tabs_editable(true);
  sequences_tab_w->set_tab_menu(sequence_menu);
  sequences_tab_count = -1;
  add(window, sequences_tab_w);
  build_layer_header();
  layer_list_w = new oglui::list("Layers", ui_id_base + layer_list_offset, true, false, true, oglui::vector2i(0, 0));
  layer_list_w->set_margin(0);
  layer_list_w->set_spacing(0);
  layer_list_w->set_editable(true);
  layer_list_w->set_key_shortcuts({oglui::global_shortcut_delete});
  add(centre, layer_list_w);
  layer_columns_w = new oglui::widget("layer columns", oglui::invalid_id, true, false, true, oglui::vector2i(0, 0));
  layer_columns_w->set_margin(0);
  layer_columns_w->set_scroll_bars(false, false);
  add(centre, layer_columns_w);
  // The info panel last, under the rows.
  build_info_panel(track_width());
  // The transport column last: drawn over a clip area scrolled to the left.
  time_code_container = new oglui::container("Transport", oglui::invalid_id, true, false, true,
                                             oglui::vector2i(0, 0));
  add(window, time_code_container);
  build_transport_panel(*time_code_container);
  update_sequences_w();
  // Right after the build the centre area shows and the second one does not.
  center_area_w->show();
  secondary_area_w->hide();
  rebuild_rows();
  // The first refresh of the panels that follow the selection; the region
  // bar shows while "display" is on.
  region_row->set_visible(show_current_region);
  update_region_list_w();
  update_info_panel(7);
  if (!mixer.find_icon)
    mixer.find_icon = [](int style) -> const gl::texture_rectangle* { return ui().find_skin_picture(style); };
  mixer.build_oglui(ui_id_base + 51300000, nullptr);
}

void time_line::destroy_window() {
  mixer.destroy_oglui();
  for (oglui::container** floating : {&search_window, &push_window}) {
    if (*floating != nullptr) ui().remove_container(*floating, true);
    *floating = nullptr;
  }
  search_screen_combo = nullptr;
  search_table = nullptr;
  if (window == nullptr) return;
  // The window may have gone with the window holding it: it, and the items
  // in it, are touched only while a registered window is it or holds it.
  for (oglui::container* top : ui().get_top_containers()) {
    if (top != window && !top->contains(window)) continue;
    // The clip area may lose the focus while the window's items go: by then
    // the ruler it writes to may be gone.
    if (timeline_widget != nullptr) timeline_widget->time_bar = nullptr;
    if (top == window)
      ui().remove_container(window, true);
    else
      window->get_parent()->remove_item(window, true);
    break;
  }
  window = nullptr;
  menu_bar = nullptr;
  sequence_menu = layer_header_menu = clip_menu = add_clip_menu = region_menu = nullptr;
  wave_view = nullptr;
  clip_panel = nullptr;
  clip_panel_content = nullptr;
  info_splitter_w = nullptr;
  info_wave_panel_w = nullptr;
  info_keyframe_panel_w = nullptr;
  info_no_info_panel_w = nullptr;
  info_composition_panel_w = nullptr;
  info_composition_ruler_w = nullptr;
  info_composition_pan_zoom_w = nullptr;
  info_composition_time_bar_w = nullptr;
  info_composition_canvas_w = nullptr;
  info_composition_overlay_w = nullptr;
  for (oglui::item*& mark : info_composition_lines_w) mark = nullptr;
  composition_layer_rows = nullptr;
  composition_layer_list = nullptr;
  composition_timeline = nullptr;
  info_shown_panel = -1;
  info_shown_clip = -1;
  regions_panel_w = nullptr;
  time_code_container = nullptr;
  time_code_slider = nullptr;
  time_bar = nullptr;
  zoom_slider = nullptr;
  play_head = nullptr;
  timeline_widget = nullptr;
  clip_canvas_area_w = nullptr;
  center_area_w = nullptr;
  secondary_area_w = nullptr;
  region_row = nullptr;
  layer_list_w = nullptr;
  layer_header_w = nullptr;
  screen_filter_w = nullptr;
  layer_columns_w = nullptr;
  built_header_flags = 0;
  built_columns_flags = 0;
  sequences_tab_w = nullptr;
  sequences_tab_count = -1;
}

void time_line::rebuild_rows() {
  if (timeline_widget == nullptr) return;
  show_data* data = get_show_data();
  sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (s == nullptr) {
    timeline_widget->clear_rows();
    update_layer_list_w();
    update_widget_sizes();
    return;
  }
  const std::int64_t duration_frames = s->duration.to_frames();
  timeline_widget->show_duration = duration_frames;
  timeline_widget->time_bar = time_bar;
  timeline_widget->set_accept_drops(true);
  // Media come from the File Manager's two lists: their names, joined by "|".
  const int media_manager = ui_id_base + media_file_interface::media_manager_base_offset;
  timeline_widget->set_drop_ids(
      {media_manager + media::media_view_detail::table_offset, media_manager + media::media_view_thumbnail::list_offset});
  // A drag also snaps to the in and out of the selected Composition clip.
  timeline_widget->extra_snap_positions.clear();
  if (const auto selected = s->get_single_selected_container();
      selected && selected->state.mm == clip_kind_composition) {
    timeline_widget->extra_snap_positions.push_back(selected->start.to_frames());
    timeline_widget->extra_snap_positions.push_back((selected->start + selected->duration).to_frames());
  }
  if (time_bar != nullptr) time_bar->set_max_time_frame(s->duration);
  // The rows are built whole, then replace the clip area's rows at once.
  std::vector<oglui::layer_widget*> rows;
  int row_number = 0;
  for (sub_sequence* screen : s->sub_sequences) {
    if (screen == nullptr) continue;
    for (layer* row_layer : screen->layers) {
      if (row_layer == nullptr) continue;
      auto* row = new oglui::layer_widget(row_layer->name, ui_id_base + row_offset + row_number++);
      row->layer_id = row_layer->id;
      // The clip area's events name rows by their layer id and blocks by their clip id.
      row->set_string_id(std::to_string(row_layer->id));
      const bool master_row = row_layer->containers.size() == 1 && row_layer->containers.front() != nullptr &&
                              row_layer->containers.front()->state.mm == clip_kind_master;
      if (master_row) {
        row->label_shown = true;
        row->set_label(screen->name);
      }
      // A locked layer's row and blocks are disabled and open no menu.
      if (row_layer->lock)
        row->set_enabled(false);
      else
        row->set_contextual_menu(add_clip_menu);
      rows.push_back(row);
      for (std::size_t i = 0; i < row_layer->containers.size(); ++i) {
        const layer_container& clip = *row_layer->containers[i];
        auto* block = new oglui::layer_clip_item(clip.name, ui_id_base + clip_offset + clip.id, clip.selected);
        block->set_string_id(std::to_string(clip.id));
        block->set_label(clip.get_name());
        const clip_span span = row_layer->get_clip_span(i, s->duration);
        describe_clip_block(*block, clip, span);
        if (row_layer->lock)
          block->set_enabled(false);
        else
          block->set_contextual_menu(clip_menu);
        place_clip_block(*block, span);
        row->add_item(block);
      }
    }
  }
  // The play head stays (the new rows replace every other child) and is
  // drawn over the rows.
  if (play_head != nullptr) timeline_widget->remove_item(play_head, false);
  timeline_widget->set_layers(rows);
  if (play_head != nullptr) {
    timeline_widget->add_item(play_head);
    play_head->set_position_policy(0);
  }
  if (region_row != nullptr) {
    region_row->clear_regions();
    region_row->show_duration = duration_frames;
    if (sub_sequence* master = master_of(*s)) {
      for (const time_region& region : master->regions) {
        auto* block = new oglui::time_region_item(region.name, ui_id_base + region_offset + region.id,
                                                  region.id == master->current_region_id);
        block->set_label(region.name);
        block->set_colors(region_block_colour, current_region_block_colour);
        block->region_id = region.id;
        block->set_contextual_menu(region_menu);
        block->in_time = region.start.to_frames();
        block->out_time = (region.start + region.duration).to_frames();
        region_row->add_item(block);
      }
    }
  }
  update_layer_list_w();
  update_widget_sizes();
}

}  // namespace oxel::show

namespace oxel::show {

void time_line::update_clip_items() {
  ++clip_items_rebuilds_;
  rebuild_rows();
}

void time_line::update_clip_items_of(int sequence_id, const std::vector<int>& container_ids) {
  show_data* data = get_show_data();
  sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  if (s == nullptr || s->id != sequence_id) return;
  oglui::timeline_widget* area = data->sequence_iface.follow_composition ? composition_timeline : timeline_widget;
  if (area == nullptr) return;
  for (oglui::layer_widget* row : area->get_rows())
    for (oglui::item* block_item : row->get_items()) {
      auto* block = dynamic_cast<oglui::layer_clip_item*>(block_item);
      if (block == nullptr) continue;
      const int id = block->get_id() - ui_id_base - clip_offset;
      if (std::find(container_ids.begin(), container_ids.end(), id) == container_ids.end()) continue;
      const auto clip = s->find_container(id);
      if (!clip) continue;
      block->set_label(clip->get_name());
      const clip_span span = s->get_clip_span(*clip);
      place_clip_block(*block, span);
      block->fade_in = fade_frames(clip->state.fi);
      block->fade_out = fade_frames(clip->state.fo);
      block->set_tooltip(clip_block_tooltip(*clip, span));
      block->update_placement();
    }
}

void time_line::refresh_clip_block_times() {
  show_data* data = get_show_data();
  sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  if (s == nullptr || timeline_widget == nullptr || timeline_widget->moving || timeline_widget->trimming) return;
  std::vector<int> ids;
  for (const oglui::layer_widget* row : timeline_widget->get_rows()) {
    const layer* row_layer = s->find_layer(row->layer_id);
    if (row_layer == nullptr) continue;
    int blocks = 0;
    for (oglui::item* it : row->get_items()) blocks += dynamic_cast<oglui::layer_clip_item*>(it) != nullptr ? 1 : 0;
    if (blocks != static_cast<int>(row_layer->containers.size())) {
      update_clip_items();
      return;
    }
    for (const auto& clip : row_layer->containers) ids.push_back(clip->id);
  }
  update_clip_items_of(s->id, ids);
}

void time_line::request_layer_interface_update() { call_update_callback_ids(1, 1u << 2); }

void time_line::request_media_file_interface_update() { call_update_callback_ids(1, 1u << 3); }

void time_line::update_toolbar_oglui() {
  // Every frame while the editor is shown: the durations and the rows'
  // status; after a change (`toolbar_refresh_requested`) also the layer
  // names, the clip rows and the sequence tabs.
  const bool dirty = toolbar_refresh_requested;
  toolbar_refresh_requested = false;
  if (window == nullptr || !singleton<oglui::oglui_interface>::exists()) {
    if (dirty) {
      ++toolbar_refreshes_;
      set_play_speed(play_speed);
    }
    return;
  }
  if (!dirty && !ui().is_ui_visible()) return;
  mixer.update_oglui();
  if (is_window_displayed()) {
    update_duration_w();
    if (screen_filter_w != nullptr && screen_filter_w->get_label() != search_filter)
      screen_filter_w->set_label(search_filter);
    update_layer_status_w();
    update_region_list_w();
    update_info_panel(0);
    // While the show follows time code, its toggles show the chase's settings.
    if (time_code_enabled) {
      const auto show_value = [this](int offset, bool value) {
        if (auto* t = dynamic_cast<oglui::toggle*>(window->find_item(ui_id_base + offset, oglui::type_toggle)))
          t->set_value(value);
      };
      show_value(time_code_enable_offset, ltc_running);
      show_value(time_code_auto_play_offset, tc_auto);
      show_value(time_code_auto_stop_offset, tc_auto_stop);
    }
    update_time_code_combo();
  }
  if (!dirty) return;
  ++toolbar_refreshes_;
  set_play_speed(play_speed);
  update_sequences_w();
  // The rows are built again only when they no longer stand for the layers
  // (an undo, a network edit): a rebuild in the middle of a drag would take
  // the dragged block away.
  if (!layer_rows_follow_the_show())
    update_clip_items();
  else
    refresh_clip_block_times();
  update_layer_columns_w();
  update_info_panel(7);
  if (region_row != nullptr) region_row->set_visible(show_current_region);
  update_widget_sizes();
}

}  // namespace oxel::show

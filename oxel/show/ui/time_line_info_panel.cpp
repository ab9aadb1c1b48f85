// The info panel under the clip area: a splitter line over one sub-panel per
// kind of selected clip (the wave of a media clip, the keyframe editor's
// view, the composition's inner timeline, or a line saying there is nothing
// more to show), and the refresh that shows the one that fits.
#include <algorithm>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"

namespace oxel::show {
namespace {

// Taken off the panel's height before the rest goes to the sub-panels, and used as the y at which
// they start.
constexpr int splitter_height = 12;
constexpr int free_run_row_height = 40;
// The pan and zoom slider takes the top 10 pixels and the time bar the 30 below it; the layer
// list, its rows and the canvas all start at this y, so they stay level with each other.
constexpr int ruler_height = 10 + 30;
// The composition layer list and its lock, hide and alpha rows, left of the canvas.
constexpr int composition_list_x = 6;
// Measured from the panel's left edge, like composition_list_x, so the rows stand beside the list.
constexpr int composition_rows_x = 142;

// Margins and spacing are zeroed and scroll bars turned off because positions in this panel are
// computed in pixels; any padding would shift the canvas against the ruler. Callers that want
// some, such as the free run row, set it afterwards.
oglui::widget* panel_widget(const char* name, int id, int layout) {
  auto* w = new oglui::widget(name, id, true, false, true, oglui::vector2i(0, 0));
  w->set_layout_mode(layout);
  w->set_margin(0);
  w->set_spacing(0);
  w->set_scroll_bars(false, false);
  // Laid out by hand: as small as asked (a folded panel is its splitter line).
  w->set_min_size(1, 1);
  return w;
}

// Adds the item first and positions it second, then hands back the same pointer in its own type,
// so a caller can create, place and store a widget in one line.
template <class T>
T* placed(oglui::container* into, T* it, int x, int y) {
  into->add_item(it);
  it->set_position_policy(0);
  it->set_position(x, y);
  return it;
}

}  // namespace

// Creates the widgets once with provisional sizes; layout_info_panel gives them their real ones.
// Widget ids are ui_id_base plus an info_panel_item offset, and update_info_panel finds the
// sub-panels by exactly these ids, so the two must stay in step.
void time_line::build_info_panel(int ruler_width) {
  using namespace info_panel_item;
  // Without the centre area or the clip canvas nothing is built, which is why the update and
  // layout methods test their pointers before use.
  if (center_area_w == nullptr || clip_canvas_area_w == nullptr) return;
  const int b = ui_id_base;
  // At least one pixel, since a ruler width of 0 or less would otherwise reach the fixed sizes
  // below.
  const int r = std::max(ruler_width, 1);
  clip_panel = panel_widget("Info Panel", b + info_panel, 0);
  placed(center_area_w, clip_panel, area_left(), 0);
  auto* splitter = new oglui::line(std::max(clip_canvas_area_w->get_width(), 1), splitter_height, 1.0f, false,
                                   b + splitter_line);
  splitter->set_manipulable(true);
  info_splitter_w = placed(clip_panel, splitter, 0, 0);
  // The sub-panels must be direct children of this row: update_info_panel walks its items to show
  // one and hide the rest, and layout_info_panel stretches each of them over the same area.
  auto* row = panel_widget("Info", b + sub_panel_row, 1);
  clip_panel_content = placed(clip_panel, row, 0, splitter_height);

  // The wave of the selected clip, its channel and the source lock.
  info_wave_panel_w = panel_widget("Wave", b + wave_panel, 1);
  auto* channel = new oglui::combo("wave channel", b + wave_channel_combo);
  // Each id equals its position in the list, so wave_channel serves as the index to select: 0 is
  // center, 1 left, 2 right.
  for (const auto& [text, id] : {std::pair{"center", 0}, std::pair{"left", 1}, std::pair{"right", 2}})
    channel->add_item(oglui::combo_item(text, id));
  channel->set_selected_index(wave_channel);
  channel->set_size(layer_list_width - 10, channel->get_height());
  placed(info_wave_panel_w, channel, 0, 0);
  auto* lock = new oglui::toggle("Lock source", b + lock_source_toggle, lock_source);
  lock->set_size(layer_list_width - 10, lock->get_height());
  placed(info_wave_panel_w, lock, 0, channel->get_height() + 4);
  auto* view = new oglui::custom_item("View", b + wave_view_item);
  // The callback captures this and reads the wave when it is drawn, so a new wave needs no new
  // widget. The timeline therefore has to outlive the view, or at least its last drawing.
  view->set_draw_callback([this](int, const std::string&, int x, int y, int w, int h, float alpha) {
    wave.draw(x, y, w, h, alpha);
  });
  wave_view = placed(info_wave_panel_w, view, 0, 0);
  placed(row, info_wave_panel_w, 0, 0);
  // Hidden until a media clip is chosen. The composition panel is the one sub-panel left visible
  // here, and the last two lines of this method record that.
  info_wave_panel_w->hide();

  // The keyframe editor's view of the selected clip, when there is an editor.
  info_keyframe_panel_w = nullptr;
  // The pointer is cleared just before, so that without an editor it is null and choose_info_panel
  // falls back to the no information panel.
  if (keyframe_editor_ != nullptr) {
    info_keyframe_panel_w = panel_widget("Keyframes", b + keyframe_panel, 1);
    // Turned back on for this panel alone; panel_widget switches scroll bars off.
    info_keyframe_panel_w->set_scroll_bars(true, true);
    placed(row, info_keyframe_panel_w, 0, 0);
    // The editor fills the panel it is given and receives the same id as that panel, so the panel
    // must exist first.
    keyframe_editor_->create_window(info_keyframe_panel_w, b + keyframe_panel);
    info_keyframe_panel_w->hide();
  }

  info_no_info_panel_w = panel_widget("No Info", b + no_info_panel, 0);
  placed(info_no_info_panel_w, new oglui::label("No Additional Information Available", oglui::invalid_id), 8, 8);
  placed(row, info_no_info_panel_w, 0, 0);
  info_no_info_panel_w->hide();

  // The composition's own timeline: free run, pause and its time; its
  // ruler; its layers and their lock, hide and alpha; its clips.
  info_composition_panel_w = panel_widget("Composition", b + composition_panel, 0);
  placed(row, info_composition_panel_w, 0, 0);
  // update_info_panel looks this row up by its id and writes the sequence and clip ids into the
  // row and its items, so its controls carry no target until a composition clip is selected.
  auto* free_run_row = panel_widget("Free Run", b + composition_free_run_row, 1);
  free_run_row->set_margin(10);
  free_run_row->set_spacing(5);
  auto* free_run = new oglui::toggle("Free Run", b + composition_free_run_toggle, false);
  free_run->set_style(132);
  free_run->set_tooltip("Enable/Disable Free Run");
  free_run->set_size(20, 20);
  free_run_row->add_item(free_run);
  auto* composition_time = new oglui::slider_ltc("Composition time", b + composition_time_slider, 0.0, 0.0, 100.0);
  composition_time->set_size(100, 20);
  // Disabled, so it displays the time but takes no input.
  composition_time->set_enabled(false);
  composition_time->set_tooltip("Composition Time");
  free_run_row->add_item(composition_time);
  auto* pause = new oglui::toggle("Pause", b + composition_pause_toggle, false);
  pause->set_style(28);
  pause->set_size(20, 20);
  free_run_row->add_item(pause);
  placed(info_composition_panel_w, free_run_row, 0, 0);

  info_composition_ruler_w = panel_widget("Composition Ruler", oglui::invalid_id, 0);
  // Equal minimum and maximum widths pin the ruler to the track's width, whatever its children ask
  // for. The time bar in it can be wider than the track when zoomed in.
  info_composition_ruler_w->set_min_size(r, 0);
  info_composition_ruler_w->set_max_size(r, ruler_height);
  info_composition_ruler_w->set_size(r, ruler_height);
  // The visible window is held as two fractions of the composition's length, between 0 and 1;
  // layout_info_panel turns them into a width and a shift.
  auto* pan_zoom = new oglui::pan_zoom_slider(b + composition_pan_zoom, composition_time_pos_min,
                                              composition_time_pos_max, 0.0, 1.0);
  pan_zoom->set_label("Composition Pan Zoom");
  pan_zoom->set_size(r, 10);
  info_composition_pan_zoom_w = placed(info_composition_ruler_w, pan_zoom, 0, 0);
  auto* bar = new oglui::time_bar_widget(b + composition_time_bar);
  show_data* data = get_show_data();
  const sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (current != nullptr) bar->set_max_time_frame(current->duration);
  bar->set_reference_time(timing::time(2, 2, 2, 0));
  bar->set_size(r, 30);
  info_composition_time_bar_w = placed(info_composition_ruler_w, bar, 0, 10);
  // The panel itself sits at area_left(), so that offset is taken off to get the track's x inside
  // the panel. The ruler then lines up with the tracks above.
  placed(info_composition_panel_w, info_composition_ruler_w, track_left() - area_left(), 0);

  // Falls back to 16 pixels when there is no show data or no positive layer height.
  // layout_info_panel repeats the same choice, and the two have to agree.
  const int row_height = data != nullptr && data->si_layer_height > 0 ? data->si_layer_height : 16;
  composition_layer_list =
      new oglui::list("Composition Layers", b + composition_layer_list_item, true, false, true, oglui::vector2i(0, 0));
  composition_layer_list->set_margin(0);
  composition_layer_list->set_editable(true);
  composition_layer_list->set_items_size(composition_layer_list_width, row_height);
  composition_layer_list->set_items_draggable(true);
  composition_layer_list->set_key_shortcuts({oglui::global_shortcut_delete});
  placed(info_composition_panel_w, composition_layer_list, composition_list_x, ruler_height);
  composition_layer_rows = panel_widget("Composition Layer Rows", oglui::invalid_id, 0);
  composition_layer_rows->set_spacing(2);
  placed(info_composition_panel_w, composition_layer_rows, composition_rows_x, ruler_height);

  info_composition_canvas_w = panel_widget("Composition Canvas", b + composition_canvas_area, 0);
  info_composition_canvas_w->set_min_size(r, 0);
  // A generous height limit for now; each layout replaces it with the exact height of the rows.
  info_composition_canvas_w->set_max_size(r, 100000);
  info_composition_canvas_w->set_size(r, row_height);
  placed(info_composition_panel_w, info_composition_canvas_w, track_left() - area_left(), ruler_height);
  composition_timeline = new oglui::timeline_widget("Composition Layers", b + composition_canvas);
  composition_timeline->set_accept_drops(true);
  std::vector<int> drops;
  // Offsets from the id base, like the widget ids, so b is added to each before the timeline gets
  // them.
  for (int offset : {50531500, 50531501, 50531502, 50531503, 50531511, 50531504, 50531505, 50531506, 50531507,
                     50531508, 50531509, 50531510})
    drops.push_back(b + offset);
  composition_timeline->set_drop_ids(drops);
  composition_timeline->set_key_shortcuts({oglui::global_shortcut_delete});
  composition_timeline->set_size(r, row_height);
  placed(info_composition_canvas_w, composition_timeline, 0, 0);
  // Gets the same size and shift as the timeline beside it, so a line placed at a fraction of the
  // overlay's width falls on the same time in the clips.
  auto* overlay = panel_widget("Composition Overlay", oglui::invalid_id, 0);
  overlay->set_size(r, row_height);
  info_composition_overlay_w = placed(info_composition_canvas_w, overlay, 0, 0);
  // Slot 0 is the time line, one pixel wide and red; slots 1 and 2 are the grey in and out marks.
  // layout_info_panel fills its marks array in this order.
  auto* head = new oglui::line(1, row_height, 1.0f, true, oglui::invalid_id);
  head->set_colors({1.0, 0.0, 0.0, 0.8}, {1.0, 0.0, 0.0, 0.8});
  info_composition_lines_w[0] = placed(overlay, head, 0, 0);
  for (int i = 1; i < 3; ++i) {
    auto* mark = new oglui::line(3, row_height, 3.0f, true, oglui::invalid_id);
    mark->set_colors({0.3, 0.3, 0.3, 0.8}, {0.3, 0.3, 0.3, 0.8});
    info_composition_lines_w[i] = placed(overlay, mark, 0, 0);
  }
  // Matches what was just built: the composition panel visible and no clip shown. The first update
  // that finds anything else sees a change and runs the layout.
  info_shown_panel = b + composition_panel;
  info_shown_clip = -1;
}

// Returns a bare info_panel_item offset, not a widget id; the caller adds ui_id_base before
// comparing it with items.
int time_line::choose_info_panel() const {
  using namespace info_panel_item;
  const show_data* data = get_show_data();
  const sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  const auto clip = current != nullptr ? current->get_single_selected_container() : nullptr;
  if (!clip) return no_info_panel;
  // A composition clip whose sequence can no longer be found has no inner timeline to show, so it
  // gets the no information panel.
  if (clip->state.mm == clip_kind_composition)
    return data->sequence_iface.find_sequence(clip->state.comst.id) != nullptr ? composition_panel : no_info_panel;
  if (clip->state.mm == clip_kind_media) return wave_panel;
  // Every other clip shows its keyframes, when there is a keyframe editor.
  return info_keyframe_panel_w != nullptr ? keyframe_panel : no_info_panel;
}

// Refreshes the composition's content where needed, then switches visibility, and lays out last
// because the layout counts the timeline's rows. The bits matter just for the composition panel.
void time_line::update_info_panel(unsigned bits) {
  using namespace info_panel_item;
  if (clip_panel_content == nullptr) return;
  const int chosen = choose_info_panel();
  show_data* data = get_show_data();
  const sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  const auto clip = current != nullptr ? current->get_single_selected_container() : nullptr;
  const int clip_id = clip ? clip->id : -1;
  if (chosen == composition_panel) {
    if (oglui::item* free_run_row = clip_panel_content->find_item(ui_id_base + composition_free_run_row,
                                                                  oglui::type_any)) {
      // The text is the sequence id, a blank, then the clip id: sequence 3 and clip 17 give "3
      // 17". current cannot be null here, as the composition panel is chosen only when it holds a
      // selected clip.
      const std::string ids = std::to_string(current->id) + " " + std::to_string(clip_id);
      free_run_row->set_string_id(ids);
      for (oglui::item* it : static_cast<oglui::container*>(free_run_row)->get_items()) it->set_string_id(ids);
    }
    // Another composition clip brings its whole inner timeline.
    if (clip_id != info_shown_clip || info_shown_panel != chosen) bits = 7;
    // Bit 1 stands for the layer rows, bit 2 for the layer list and bit 4 for the timeline of
    // clips; they are tested one by one, so they combine freely.
    if ((bits & 1u) != 0) update_composition_layer_rows();
    if ((bits & 2u) != 0) update_composition_layer_list();
    if ((bits & 4u) != 0) update_composition_timeline();
  }
  for (oglui::item* it : clip_panel_content->get_items()) {
    const bool shown = it->get_id() == ui_id_base + chosen;
    // Touches just the items whose visibility differs, so a refresh that keeps the panel leaves
    // them alone.
    if (it->is_visible() != shown) it->set_visible(shown);
  }
  // Must be worked out before the two fields below are overwritten, or the comparison would find
  // no change and the layout would be skipped.
  const bool changed = info_shown_panel != ui_id_base + chosen || info_shown_clip != clip_id;
  info_shown_panel = ui_id_base + chosen;
  info_shown_clip = clip_id;
  if (changed) layout_info_panel();
}

// An open panel is at least 13 pixels, one more than the splitter: a stored height of 5 gives 13
// and one pixel of content, while 200 gives 188 of content.
int time_line::info_panel_height() const {
  return clip_panel_collapsed ? clip_panel_splitter_height : std::max(clip_panel_height, splitter_height + 1);
}

// Can be called at any time after a resize, a zoom or a new selection: it derives every size from
// current state and skips widgets that were not built.
void time_line::layout_info_panel() {
  if (clip_panel == nullptr || clip_panel_content == nullptr) return;
  const int width = std::max(clip_panel->get_width(), 1);
  // Never below 1, because a collapsed panel may leave nothing under its splitter.
  const int content_height = std::max(info_panel_height() - splitter_height, 1);
  const int track_x = track_left() - area_left();
  const int track = std::max(track_width(), 1);
  if (info_splitter_w != nullptr) info_splitter_w->set_size(width, splitter_height);
  clip_panel_content->set_size(width, content_height);
  // Hidden sub-panels are sized too, so all of them cover the same rectangle and just visibility
  // tells them apart.
  for (oglui::item* it : clip_panel_content->get_items()) {
    it->set_position(0, 0);
    it->set_size(width, content_height);
  }
  if (wave_view != nullptr) {
    // Starts at the track's x, which leaves the left column to the channel combo and the lock
    // toggle.
    wave_view->set_position(track_x, 0);
    wave_view->set_size(track, content_height);
  }
  const show_data* data = get_show_data();
  const int row_height = data != nullptr && data->si_layer_height > 0 ? data->si_layer_height : 16;
  // Counts the timeline's items, so the timeline has to be filled before this runs. An empty one
  // still gets one row; three rows of 16 pixels make a canvas 48 high.
  const int rows = composition_timeline != nullptr ? std::max(composition_timeline->get_item_count(), 1) : 1;
  const int canvas_height = rows * row_height;
  if (info_composition_ruler_w != nullptr) {
    info_composition_ruler_w->set_position(track_x, 0);
    info_composition_ruler_w->set_min_size(track, 0);
    info_composition_ruler_w->set_max_size(track, ruler_height);
    info_composition_ruler_w->set_size(track, ruler_height);
  }
  // Zooming widens the content and moves it left. With a track of 800 pixels and a window from
  // 0.25 to 0.75, range is 0.5, whole is 1600 and shift is -400, so pixels 400 to 1200 of the
  // content are seen. An empty or reversed window falls back to the plain track width.
  const double range = composition_time_pos_max - composition_time_pos_min;
  const int whole = range > 0.0 ? static_cast<int>(track / range) : track;
  const int shift = -static_cast<int>(whole * composition_time_pos_min);
  // Keeps the track's width and is not shifted, since it stands for the full length from which the
  // window is picked.
  if (info_composition_pan_zoom_w != nullptr) info_composition_pan_zoom_w->set_size(track, 10);
  if (info_composition_time_bar_w != nullptr) {
    info_composition_time_bar_w->set_position(shift, 10);
    info_composition_time_bar_w->set_size(std::max(whole, 1), 30);
  }
  // The canvas is a fixed window of the track's width; the timeline and overlay inside it are as
  // wide as whole and slide under it.
  if (info_composition_canvas_w != nullptr) {
    info_composition_canvas_w->set_position(track_x, ruler_height);
    info_composition_canvas_w->set_min_size(track, 0);
    info_composition_canvas_w->set_max_size(track, canvas_height);
    info_composition_canvas_w->set_size(track, canvas_height);
  }
  if (composition_timeline != nullptr) {
    composition_timeline->set_position(shift, 0);
    composition_timeline->set_size(std::max(whole, 1), canvas_height);
    int top = 0;
    for (oglui::item* line : composition_timeline->get_items()) {
      line->set_position_policy(0);
      line->set_position(0, top);
      line->set_size(std::max(whole, 1), row_height);
      // Items of another type are still stacked and sized, but have no duration to set.
      if (auto* row = dynamic_cast<oglui::layer_widget*>(line)) row->set_duration(composition_timeline->show_duration);
      top += row_height;
    }
  }
  // As high as the canvas, so each name stays level with its row of clips.
  if (composition_layer_list != nullptr) composition_layer_list->set_size(composition_layer_list_width, canvas_height);
  if (info_composition_overlay_w != nullptr) {
    info_composition_overlay_w->set_position(shift, 0);
    info_composition_overlay_w->set_size(std::max(whole, 1), canvas_height);
    // Fractions of the composition's length. With whole at 1600, a marker at 0.5 is placed at x
    // 800 in the overlay, which a shift of -400 brings to x 400 of the track.
    const double marks[3] = {composition.time_marker, composition.in_marker, composition.out_marker};
    for (int i = 0; i < 3; ++i) {
      oglui::item* mark = info_composition_lines_w[i];
      if (mark == nullptr) continue;
      mark->set_visible(composition.markers_visible);
      mark->set_size(i == 0 ? 1 : 3, canvas_height);
      mark->set_position(static_cast<int>(marks[i] * whole), 0);
    }
  }
}

}  // namespace oxel::show

// The timeline's two floating windows: clip search and push / agglutinate.
#include <cstdint>
#include <tuple>
#include <utility>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Item offsets from the timeline's id base.
constexpr int search_window_offset = 51200001;
constexpr int search_text_offset = 51200002;
constexpr int search_screen_offset = 51200003;
constexpr int search_kind_offset = 51200004;
constexpr int search_next_offset = 51200005;
constexpr int search_previous_offset = 51200006;
constexpr int search_results_offset = 51200007;
constexpr int push_mode_offset = 1064;
constexpr int push_frame_offset = 1065;
constexpr int push_amount_offset = 1066;
constexpr int push_current_screen_offset = 1067;
constexpr int push_all_screens_offset = 1234;
constexpr int push_move_regions_offset = 1351;
// Shared by items that this code never looks up by id: wrappers, captions, separator lines and the
// push window itself. An item that must be found later needs an offset of its own, added to
// ui_id_base.
constexpr int anonymous_id = -999999999;

// Dereferences the instance directly, so the interface must exist before either window is opened.
oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

// Integer halves of the surface size: 1920 by 1080 gives (960, 540), and an odd 1081 also gives
// 540. The size of the window being placed plays no part.
oglui::vector2i middle_of_surface() {
  return oglui::vector2i(ui().get_screen_width() / 2, ui().get_screen_height() / 2);
}

}  // namespace

// Builds the window on the first call only and keeps it in search_window, so later calls show the
// same items again. The search and the refresh run on every call, because the show may have
// changed in between.
void time_line::open_search_window() {
  if (search_window == nullptr) {
    search_window = new oglui::widget("Timeline Search", ui_id_base + search_window_offset, true, true, false,
                                      middle_of_surface());
    build_find_panel(*search_window);
    ui().add_container(search_window);
    // The registration puts it at the top; it opens in the middle.
    search_window->set_position(middle_of_surface().x(), middle_of_surface().y());
  }
  search_window->show();
  // The hits of the filters as they stand, for the show as it is now.
  search_containers();
  update_search_window();
  ui().set_foreground_container(search_window);
}

// Empties the box before filling it, so it can also run on a box that already has content. Each
// run points search_screen_combo and search_table at the new items, and pointers to the earlier
// ones must not be kept.
void time_line::build_find_panel(oglui::container& box) {
  box.delete_all_items(false);
  box.set_margin(10);
  box.set_spacing(10);
  box.set_layout_alignment(1, 0);
  box.set_layout_mode(1);
  const int b = ui_id_base;
  // A titled group in a wrapper of its own.
  const auto group = [&box](const char* title) {
    auto* wrapper = new oglui::widget("", anonymous_id, true, false, true);
    wrapper->set_spacing(10);
    box.add_item(wrapper);
    auto* titled = new oglui::widget(title, anonymous_id, true, true, true);
    titled->set_margin(10);
    // Raises only the minimum width to 200; the minimum height is read back and passed on
    // unchanged.
    titled->set_min_size(200, titled->get_min_size().y());
    wrapper->add_item(titled);
    // Hands back the inner titled widget, not the wrapper, so what the caller adds lands under the
    // title.
    return titled;
  };
  oglui::widget* find = group("Find");
  // A label switched to editable serves as the input field. It starts with search_text, so a
  // rebuilt panel shows the current filter again.
  auto* text = new oglui::label(search_text, b + search_text_offset);
  text->set_text_mode(1);
  text->set_editable(true);
  text->set_style(15);
  text->set_colors(oglui::color4(1.0, 1.0, 1.0, 1.0), oglui::color4(1.0, 1.0, 1.0, 1.0));
  text->set_text_colors(oglui::color4(0.0, 0.0, 0.0, 1.0));
  text->set_size(200, 20);
  find->add_item(text);
  // Gets no entries here; the member keeps the combo reachable for filling once this method has
  // returned.
  search_screen_combo = new oglui::combo("Screen Filter", b + search_screen_offset);
  search_screen_combo->set_size(200, 20);
  find->add_item(search_screen_combo);
  auto* kinds = new oglui::combo("Screen Filter", b + search_kind_offset);
  kinds->set_size(200, 20);
  // The id -1 stands for no restriction, so no clip kind may use that value.
  kinds->add_item(oglui::combo_item("All Types", -1));
  for (const int kind : get_clip_type_choices()) kinds->add_item(oglui::combo_item(get_clip_kind_name(kind), kind));
  // Selects by id, not by position, so it has to follow the loop that adds the entries.
  kinds->set_selected_by_id(search_kind_filter);
  find->add_item(kinds);

  oglui::widget* results = group("Results");
  results->set_spacing(10);
  results->set_layout_alignment(1, 0);
  auto* buttons = new oglui::widget("", anonymous_id, true, false, true);
  buttons->set_layout_mode(1);
  results->add_item(buttons);
  // The array order sets the order in the row: the previous button comes first although its offset
  // is the higher one.
  for (const auto& [label, offset] : {std::pair{"Go to Previous", search_previous_offset},
                                      std::pair{"Go to Next", search_next_offset}}) {
    auto* button = new oglui::button(label, b + offset);
    button->set_size(200, 20);
    buttons->add_item(button);
  }
  search_table = new oglui::table_widget("", b + search_results_offset);
  search_table->set_mode(2);
  search_table->set_header_height(20);
  search_table->set_default_row_height(20);
  // The header loop below uses columns 0 to 3, so this count and the list of tuples must change
  // together.
  search_table->set_column_count(4);
  search_table->set_row_count(10);
  for (const auto& [column, header, width] : {std::tuple{0, "#", 40}, std::tuple{1, "Name", 200},
                                              std::tuple{2, "Screen", 200}, std::tuple{3, "In", 200}}) {
    search_table->set_column_header(column, header);
    search_table->set_column_width(column, width);
  }
  search_table->rebuild();
  // Reads the width after the columns are set and the table is rebuilt, then adds 10 to it.
  search_table->set_size(search_table->get_width() + 10, search_table->get_height());
  results->add_item(search_table);
}

// The first call needs a current sequence; without one it returns before allocating anything, so a
// later call simply tries again. Once built, the window is reused.
void time_line::open_push_window() {
  if (push_window == nullptr) {
    show_data* data = get_show_data();
    if (data == nullptr || data->sequence_iface.get_current_sequence() == nullptr) return;
    push_window = new oglui::widget("Push / Agglutinate", anonymous_id, true, true, false, middle_of_surface());
    ui().add_container(push_window);
    push_window->set_position(middle_of_surface().x(), middle_of_surface().y());
    build_push_agglutinate_panel(*push_window);
  }
  // The panel is built only once, so the reference slider is moved to the current time at each
  // opening. The cast gives null both when no item has the id and when it is not a slider, and the
  // update is then skipped.
  if (auto* frame = dynamic_cast<oglui::slider_ltc*>(
          push_window->find_item(ui_id_base + push_frame_offset, oglui::type_any)))
    frame->set_value(static_cast<double>(time_current.to_frames()), true);
  push_window->show();
  ui().set_foreground_container(push_window);
}

// Returns before touching the box when there is no current sequence, so existing content stays.
void time_line::build_push_agglutinate_panel(oglui::container& box) {
  show_data* data = get_show_data();
  const sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (current == nullptr) return;
  box.delete_all_items(false);
  box.set_margin(20);
  box.set_layout_alignment(1, 0);
  box.set_size(220, 300);
  const int b = ui_id_base;
  // Upper end of both sliders, taken when the panel is built: a sequence of 250 frames gives each
  // a range of 0 to 250.
  const double frames = static_cast<double>(current->duration.to_frames());
  const auto sized = [&box](oglui::item* made) {
    made->set_size(160, 20);
    box.add_item(made);
  };
  // Creates a new line on each call, since every separator is an item of its own in the box.
  const auto separator = [&sized] { sized(new oglui::line(160, 20, 1.0F, false, anonymous_id)); };
  auto* mode = new oglui::combo("Mode", b + push_mode_offset);
  mode->add_item(oglui::combo_item("Push", 1));
  mode->add_item(oglui::combo_item("Agglutine", 2));
  // Index 0 is the first entry, Push, whose id is 1; index and id must not be mixed up.
  mode->set_selected_index(0);
  sized(mode);
  separator();
  box.add_item(new oglui::label("Ref Time : ", anonymous_id));
  sized(new oglui::slider_ltc("", b + push_frame_offset, static_cast<double>(time_current.to_frames()), 0.0, frames));
  box.add_item(new oglui::label("Offset Time : ", anonymous_id));
  // Starts at 0 with 0 as its minimum, so the slider offers no negative offset.
  sized(new oglui::slider_ltc("", b + push_amount_offset, 0.0, 0.0, frames));
  separator();
  auto* regions_row = new oglui::widget("", anonymous_id, true, false, true, oglui::vector2i(0, 0));
  regions_row->set_layout_mode(1);
  regions_row->set_margin(0);
  regions_row->set_spacing(4);
  regions_row->set_scroll_bars(false, false);
  // Same 160 by 20 as the items that go through sized, and just high enough for the 20 by 20
  // toggle.
  regions_row->set_size(160, 20);
  auto* move_regions = new oglui::toggle("", b + push_move_regions_offset, true);
  move_regions->set_style(115);
  move_regions->set_colors(oglui::color4(1, 1, 1, 1), oglui::color4(1, 1, 1, 1));
  move_regions->set_size(20, 20);
  regions_row->add_item(move_regions);
  regions_row->add_item(new oglui::label("Move Regions", anonymous_id));
  box.add_item(regions_row);
  separator();
  // No handler is attached to either button here; their ids are what tells the two scopes apart.
  sized(new oglui::button("Apply To Current Screen", b + push_current_screen_offset));
  sized(new oglui::button("Apply To All Screens", b + push_all_screens_offset));
}

}  // namespace oxel::show

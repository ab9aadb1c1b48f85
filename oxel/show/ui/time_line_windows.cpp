// The timeline's two floating windows: clip search and push / agglutinate.
#include <cstdint>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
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
constexpr int anonymous_id = -999999999;

oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

oglui::vector2i middle_of_surface() {
  return oglui::vector2i(ui().get_screen_width() / 2, ui().get_screen_height() / 2);
}

}  // namespace

void time_line::open_search_window() {
  if (search_window == nullptr) {
    search_window = new oglui::widget("Timeline Search", ui_id_base + search_window_offset, true, true, false,
                                      middle_of_surface());
    search_window->set_size(320, 260);
    auto* text = new oglui::label(search_filter, ui_id_base + search_text_offset);
    text->set_editable(true);
    search_window->add_item(text);
    search_screen_combo = new oglui::combo("Screens", ui_id_base + search_screen_offset);
    search_window->add_item(search_screen_combo);
    search_window->add_item(new oglui::combo("Types", ui_id_base + search_kind_offset));
    search_window->add_item(new oglui::button("Go to Next", ui_id_base + search_next_offset));
    search_window->add_item(new oglui::button("Go to Previous", ui_id_base + search_previous_offset));
    search_table = new oglui::table_widget("Results", ui_id_base + search_results_offset);
    search_window->add_item(search_table);
    ui().add_container(search_window);
    // The registration puts it at the top; it opens in the middle.
    search_window->set_position(middle_of_surface().x(), middle_of_surface().y());
  }
  update_search_window();
  ui().set_foreground_container(search_window);
}

void time_line::open_push_window() {
  if (push_window == nullptr) {
    push_window = new oglui::widget("Push / Agglutinate", anonymous_id, true, true, false, middle_of_surface());
    push_window->set_size(260, 170);
    ui().add_container(push_window);
    push_window->set_position(middle_of_surface().x(), middle_of_surface().y());
    auto* mode = new oglui::combo("Mode", ui_id_base + push_mode_offset);
    mode->add_item(oglui::combo_item("Push", 1));
    mode->add_item(oglui::combo_item("Agglutine", 2));
    push_window->add_item(mode);
    push_window->add_item(new oglui::slider_ltc("Ref Time : ", ui_id_base + push_frame_offset, 0.0, 0.0, 1e12));
    push_window->add_item(new oglui::slider_ltc("Offset Time : ", ui_id_base + push_amount_offset, 0.0, 0.0, 1e12));
    push_window->add_item(new oglui::check_box("Move Regions", ui_id_base + push_move_regions_offset, false));
    push_window->add_item(new oglui::button("Apply To Current Screen", ui_id_base + push_current_screen_offset));
    push_window->add_item(new oglui::button("Apply To All Screens", ui_id_base + push_all_screens_offset));
  }
  if (auto* frame = dynamic_cast<oglui::slider_ltc*>(
          push_window->find_item(ui_id_base + push_frame_offset, oglui::type_any)))
    frame->set_value(static_cast<double>(time_current.to_frames()), true);
  ui().set_foreground_container(push_window);
}

}  // namespace oxel::show

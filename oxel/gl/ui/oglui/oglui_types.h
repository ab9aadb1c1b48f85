#pragma once

#include "oxel/math/vector.h"

// Values shared by every class of the widget toolkit.
namespace oxel::oglui {

using vector2i = math::vector<2, int>;
using vector2d = math::vector<2, double>;
// Red, green, blue, alpha, each 0 to 1.
using color4 = math::vector<4, double>;

// The secondary and third colours the toolkit starts with. A record whose
// defaults are the toolkit's default colours takes these, never what the
// application has set since: one made before that and one made after would
// differ.
inline constexpr color4 default_secondary_color{1.0, 1.0, 1.0, 1.0};
inline constexpr color4 default_tertiary_color{0.0, 0.0, 0.0, 1.0};

// The id of anonymous items; events that carry it are never delivered.
inline constexpr int invalid_id = -999999999;
// Marks a pointer message that no item took; it goes to the application's mouse callback.
inline constexpr int unclaimed_pointer_id = -999999998;

// Size of an item before its content sizes it; also the title-bar height.
inline constexpr int default_item_width = 120;
inline constexpr int default_item_height = 16;

// Windows system cursors an item may show while the pointer is over it.
inline constexpr int cursor_arrow = 32512;
inline constexpr int cursor_ibeam = 32513;
inline constexpr int cursor_size_we = 32644;
inline constexpr int cursor_size_ns = 32645;

// The type id `get_type` returns, one per class; lookups name the type they expect.
enum item_type : int {
  type_any = 0,  // as a lookup filter: any item; the plain container's own type id
  type_button = 2,
  type_toggle = 3,
  type_slider = 4,
  type_slider_ltc = 5,
  type_pan_zoom_slider = 7,
  type_widget = 9,
  type_tab_widget = 10,
  type_combo = 12,
  type_list = 13,
  type_list_item = 14,
  type_slider_2d = 15,
  type_widget_gl = 17,
  type_color_picker = 18,
  type_message_box = 20,
  type_label = 21,
  type_line = 22,
  type_menu_bar = 24,
  type_menu_bar_button = 25,
  type_contextual_menu = 26,
  type_sub_menu_button = 27,
  type_menu_button = 28,
  type_icon = 29,
  type_menu_toggle = 30,
  type_status_bar = 31,
  type_tree_graph = 32,
  type_color_curves_editor = 33,
  type_time_bar = 34,
  type_view_control = 36,
  type_paged_container = 37,
  // The application's page selector: its events show a page of a paged container.
  type_page_selector = 38,
  type_popup_widget = 39,
  type_check_box = 40,
  type_table_widget = 41,
  type_custom_item = 42,
  type_minimap = 43,
};

// What `get_kind` returns.
inline constexpr int kind_item = 1;
inline constexpr int kind_container = 2;

}  // namespace oxel::oglui

// The timeline editor's key bindings, its File / Edit / View menu bar, the
// source-adjustment toggles of the Edit menu and the right-click menus.
#include <cstdint>
#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace time_line_menus {

constexpr int anonymous_id = oglui::invalid_id;
// These four offsets must stay consecutive and in this order. sources_adjustment_callback accepts
// the range 1120 to 1123 and subtracts sources_ask_user to get the mode, so the source_adjustment_
// constants have to number the modes 0, 1 and 2 in the same order.
constexpr int sources_menu = 1120;
constexpr int sources_ask_user = 1121;
constexpr int sources_automatic = 1122;
constexpr int sources_never = 1123;

// Where a binding is registered.
enum class scope { global, panel, editor };

// One binding of the table below. The offset is added to ui_id_base when the row is registered.
// Rows may share an offset: the four "Next In/Out" variants all send 1043, so the id alone does
// not tell which key combination was pressed.
struct key_row {
  const char* action;
  int key;
  bool ctrl;
  bool alt;
  bool shift;
  int offset;
  scope where;
};

// Virtual keys.
constexpr int vk_space = 32;
constexpr int vk_end = 35;
constexpr int vk_home = 36;
constexpr int vk_left = 37;
constexpr int vk_up = 38;
constexpr int vk_right = 39;
constexpr int vk_down = 40;
constexpr int vk_add = 107;
constexpr int vk_f5 = 116;
// The = and + key of the main keyboard, while vk_add is the plus of the number pad. Insert Layer
// and Append Layer have a row for each, so both keys work.
constexpr int vk_equals = 187;
constexpr int vk_open_bracket = 219;
constexpr int vk_close_bracket = 221;

constexpr scope g = scope::global;
constexpr scope p = scope::panel;
// In sources_adjustment_callback the parameter e hides this constant, because local names are
// found before those a using directive brings in.
constexpr scope e = scope::editor;

// In registration order. The J, K and L transport keys and the frame steps
// fire on repeats too (mask 6); every other binding on the first press.
constexpr key_row key_rows[] = {
    {"Add Sequence", 'T', true, false, false, 1056, p},
    {"Add Composition", 'T', true, false, true, 1124, p},
    {"Strobe Backward", 'J', false, false, false, 288, g},
    {"Pause", 'K', false, false, false, 1016, g},
    {"Strobe Forward", 'L', false, false, false, 289, g},
    {"Step Forward 1 Frame", vk_right, true, false, false, 169, g},
    {"Step Forward 10 Frames", vk_right, true, false, true, 171, g},
    {"Step Backward 1 Frame", vk_left, true, false, false, 168, g},
    {"Step Backward 10 Frames", vk_left, true, false, true, 170, g},
    {"Next In/Out", 'K', true, false, false, 1043, g},
    {"Previous In/Out", 'J', true, false, false, 1042, g},
    {"Next In/Out/Key", 'K', true, false, true, 1043, g},
    {"Previous In/Out/Key", 'J', true, false, true, 1042, g},
    {"Next In/Out (selection)", 'K', true, true, false, 1043, g},
    {"Previous In/Out (selection)", 'J', true, true, false, 1042, g},
    {"Next In/Out/Key (selection)", 'K', true, true, true, 1043, g},
    {"Previous In/Out/Key (selection)", 'J', true, true, true, 1042, g},
    {"Snap Play Head To Selected Clip", vk_home, false, true, false, 1044, p},
    {"Previous Media", vk_up, true, false, false, 174, p},
    {"Next Media", vk_down, true, false, false, 175, p},
    {"Next Layer", vk_down, false, false, false, 172, e},
    {"Previous Layer", vk_up, false, false, false, 173, e},
    {"Next Clip", vk_right, false, false, false, 177, e},
    {"Previous Clip", vk_left, false, false, false, 176, e},
    {"Trim Clip In Point", vk_open_bracket, true, false, false, 1059, p},
    {"Trim Clip Out Point", vk_close_bracket, true, false, false, 1060, p},
    {"Set Clip In Point", vk_home, true, false, false, 1061, p},
    {"Set Clip Out Point", vk_end, true, false, false, 1062, p},
    {"Set clip fade-in point", vk_home, true, false, true, 1354, p},
    {"Set clip fade-out point", vk_end, true, false, true, 1355, p},
    {"Duplicate Clip On A New Layer", 'D', true, false, false, 1068, p},
    {"Slice Clip (changes in time)", 'B', true, false, false, 1069, p},
    {"Slice Clip On A New Layer", 'B', true, false, true, 1070, p},
    {"Insert Layer", vk_equals, true, false, false, 1057, p},
    {"Insert Layer", vk_add, true, false, false, 1057, p},
    {"Append Layer", vk_equals, true, false, true, 1058, p},
    {"Append Layer", vk_add, true, false, true, 1058, p},
    {"Create Empty Clip", 'N', true, false, false, 1071, p},
    {"Create Media Clip", 'M', true, false, false, 1072, p},
    {"Create Input Device Clip", 'I', true, false, false, 1073, p},
    {"Create FX Clip", 'E', true, false, false, 1074, p},
    {"Create FX Graph Clip", 'W', true, false, false, 1230, p},
    {"Create Virtual Projector Clip", 'R', true, false, false, 1113, p},
    {"Create Composer Clip", 'G', true, false, false, 1077, p},
    {"Create Composition Clip", 'H', true, false, false, 1231, p},
    {"Create Shadow Session Clip", 'O', true, false, false, 1272, p},
    {"Create Proxy Clip", 'P', true, false, false, 1076, p},
    {"Create Cue Clip", 'U', true, false, false, 1075, p},
    {"Select All Clips in Current Screen", 'A', true, false, false, 1084, p},
    {"Select All Clips in All Screens", 'A', true, false, true, 1085, p},
    {"Select All Media Clips in All Screens", 'M', true, false, true, 1083, p},
    {"Search", 'F', true, false, false, 50863201, p},
    {"Play/Pause Composition", vk_space, true, false, false, 50643088, p},
    {"Show / Hide Layer", 'H', false, false, true, 30228, p},
    {"Recenter", vk_f5, false, false, false, 30229, p},
};

// Decides by offset and not by row, so a new row that reuses one of these offsets repeats as well.
// The range holds the four frame steps and ends at 171: "Next Layer" at 172 and "Previous Layer"
// at 173 fire once per press.
bool repeats(int offset) { return offset == 288 || offset == 289 || offset == 1016 || (offset >= 168 && offset <= 171); }

// A menu entry: a label and an offset; offset 0 is a separator.
struct entry {
  const char* label;
  int offset;
};

// The offsets are those of the key bindings where a command has both, so the menu and the shortcut
// raise the same id. "Add Composition" stands here twice with different commands: 1124 is the one
// on Ctrl+Shift+T, 1231 the one on Ctrl+H that creates a composition clip.
constexpr entry file_entries[] = {
    {"Add Sequence", 1056},     {"Import Sequence", 1837},       {"", 0},
    {"Add Composition", 1124},  {"", 0},                          {"Insert Layer", 1057},
    {"Append Layer", 1058},     {"", 0},                          {"Add Empty Clip", 1071},
    {"Add Media", 1072},        {"Add FX Stack", 1074},           {"Add FX Graph", 1230},
    {"Add Virtual Projector", 1113}, {"Add Input Device", 1073}, {"Add Cue", 1075},
    {"Add Proxy", 1076},        {"Add Composer", 1077},           {"Add Composition", 1231},
    {"Add Shadow Session", 1272},
};

// Holds just the part of the Edit menu above the sources submenu, since an entry cannot describe a
// submenu. It ends with a separator for that reason, and build_menu_bar appends the rest by hand.
constexpr entry edit_entries_before_sources[] = {
    {"Go to next in/out", 1043},       {"Go to previous in/out", 1042},   {"", 0},
    {"Push/Agglutinate", 1063},        {"", 0},                            {"Set clip in point", 1061},
    {"Set clip out point", 1062},      {"Set clip fade-in point", 1354},   {"Set clip fade-out point", 1355},
    {"Trim clip in point", 1059},      {"Trim clip out point", 1060},      {"", 0},
    {"Duplicate Clip", 1068},          {"Slice", 1069},                    {"Slice clip on new layer", 1070},
    {"", 0},
};

// The string id of entries whose command acts where their menu opened.
constexpr const char* from_context_menu = "ctx_menu";

// Appends one table to a menu, after whatever the menu already holds. The array length is deduced,
// so a table can grow without a count to update. The string id goes on each button of the call.
template <std::size_t n>
void add_entries(oglui::contextual_menu& menu, int base, const entry (&entries)[n], const char* string_id = "") {
  for (const entry& it : entries) {
    // Tested before a button is made, so a separator's label is not read and no button ever gets
    // the bare base as its id.
    if (it.offset == 0) {
      menu.add_separator();
      continue;
    }
    oglui::menu_button button(it.label, base + it.offset);
    button.set_string_id(string_id);
    menu.add_button(button);
  }
}

constexpr entry clip_edit_entries[] = {
    {"Set clip in point", 1061},   {"Set clip out point", 1062}, {"Set clip fade-in point", 1354},
    {"Set clip fade-out point", 1355}, {"Trim clip in point", 1059}, {"Trim clip out point", 1060},
    {"", 0},                        {"Duplicate Clip", 1068},     {"Slice", 1069},
    {"Slice clip on new layer", 1070},
};

// Starts with a separator because build_context_menus puts these entries below the Edit submenu.
// "Merge into Composition" and "Create Playlist with Clips" also stand in the menu bar's Edit
// menu, under the same offsets.
constexpr entry clip_entries[] = {
    {"", 0},       {"Change color", 1080}, {"Reset color", 1115}, {"", 0},
    {"Delete", 1078}, {"", 0},              {"Rename", 1079},      {"", 0},
    {"Snapshot current layer picture", 50643066}, {"", 0}, {"Merge into Composition", 1125}, {"", 0},
    {"Create Playlist with Clips", 1233},         {"", 0},
};

// The same eleven clip commands as at the end of the File menu, in the same order, so a new kind
// of clip needs an entry in both tables. Here the buttons carry the from_context_menu string id,
// which tells them apart from the File menu's buttons with equal ids.
constexpr entry add_clip_entries[] = {
    {"Add Empty Clip", 1071},        {"Add Media", 1072},        {"Add FX Stack", 1074},
    {"Add FX Graph", 1230},          {"Add Virtual Projector", 1113}, {"Add Input Device", 1073},
    {"Add Cue", 1075},               {"Add Proxy", 1076},        {"Add Composer", 1077},
    {"Add Composition", 1231},       {"Add Shadow Session", 1272},
};

// These two offsets are handled by time_line::on_region_event, which has its own constants for
// them; change both together. Pasting needs a current region, copying is passed on without that
// test.
constexpr entry region_entries[] = {
    {"Copy Region and Clips", 1117},
    {"Paste Clips", 1118},
};

oglui::oglui_interface& toolkit() { return *singleton<oglui::oglui_interface>::get_instance(); }

}  // namespace time_line_menus

// Registers the whole table for this timeline's ids. The window should already sit in its parent
// when this runs, because the panel bindings are tied to the parent's id; without a parent they go
// to the editor's id instead.
void time_line::register_key_shortcuts() {
  using namespace time_line_menus;
  if (window == nullptr || !singleton<oglui::oglui_interface>::exists()) return;
  const int editor_id = ui_id_base + editor_window_offset;
  const oglui::container* holder = window->get_parent();
  const int panel_id = holder != nullptr ? holder->get_id() : editor_id;
  for (const key_row& row : key_rows) {
    // Mask 6 is the first-press bit 2 plus bit 4, so a repeating binding still fires on the first
    // press. For example, "Step Forward 1 Frame" (169) gets 6 and "Next Clip" (177) gets 2.
    const oglui::key_shortcut binding(row.action, "Timeline", row.key, row.ctrl, row.alt, row.shift,
                                      ui_id_base + row.offset,
                                      bit_field<std::uint32_t>(repeats(row.offset) ? 6u : 2u), false);
    // There is no default case, so a new scope needs its own case here or its rows are left
    // unregistered without a message.
    switch (row.where) {
      case scope::global: toolkit().add_global_key_shortcut(binding); break;
      case scope::panel: toolkit().add_key_shortcut(panel_id, binding); break;
      case scope::editor: toolkit().add_key_shortcut(editor_id, binding); break;
    }
  }
}

// Builds the bar anew and gives it to the window. The submenus are created with new and handed
// over through insert_menu and insert_item; nothing here deletes them. The source toggles take the
// mode as it is now, and sources_adjustment_callback keeps them in step afterwards.
void time_line::build_menu_bar() {
  using namespace time_line_menus;
  if (window == nullptr) return;
  const int base = ui_id_base;
  menu_bar = std::make_shared<oglui::menu_bar>("", anonymous_id);
  window->set_menu_bar(menu_bar);

  auto* file = new oglui::contextual_menu("File", anonymous_id);
  add_entries(*file, base, file_entries);
  menu_bar->insert_menu(file);

  // Unlike File, this menu has a real id, because its opening has to reach
  // sources_adjustment_callback to refresh the toggles.
  auto* edit = new oglui::contextual_menu("Edit", base + sources_menu);
  add_entries(*edit, base, edit_entries_before_sources);
  auto* sources = new oglui::contextual_menu("Sources Adjustment   ", anonymous_id);
  sources->add_toggle(oglui::menu_toggle("Ask User", base + sources_ask_user,
                                         source_adjustment_mode == source_adjustment_ask_user));
  sources->add_toggle(oglui::menu_toggle("Automatic", base + sources_automatic,
                                         source_adjustment_mode == source_adjustment_automatic));
  sources->add_toggle(oglui::menu_toggle("Never", base + sources_never,
                                         source_adjustment_mode == source_adjustment_never));
  edit->insert_item(sources);
  edit->add_separator();
  edit->add_button(oglui::menu_button("Merge into Composition", base + 1125));
  edit->add_separator();
  edit->add_button(oglui::menu_button("Create Playlist with Clips", base + 1233));
  menu_bar->insert_menu(edit);

  auto* view = new oglui::contextual_menu("View", base + 50763101);
  // Limits only the height, to 320; the width limit is read back and kept.
  view->set_max_size(view->get_max_size().x(), 320);
  // The same offset as the "Search" key binding, so Ctrl+F and this entry raise one command.
  view->add_button(oglui::menu_button("Advanced Search", base + 50863201));
  menu_bar->insert_menu(view);
}

void time_line::build_context_menus() {
  using namespace time_line_menus;
  // Cleared before the window test, so a call without a window leaves no menus of an earlier build
  // behind.
  sequence_menu = layer_header_menu = clip_menu = add_clip_menu = region_menu = nullptr;
  if (window == nullptr) return;
  const int base = ui_id_base;
  const show_data* data = get_show_data();

  sequence_menu = std::make_shared<oglui::contextual_menu>("", anonymous_id);
  // The tick shows the lock as it is during this build; without show data it is off.
  sequence_menu->add_toggle(oglui::menu_toggle("Lock Selection", base + 1859,
                                               data != nullptr && data->is_current_sequence_selection_locked));
  for (const entry& it : {entry{"Export", 1836}, entry{"Duplicate", 1841}, entry{"Delete", 1833},
                          entry{"Rename", 2000000}})
    sequence_menu->add_button(oglui::menu_button(it.label, base + it.offset));
  sequence_menu->add_separator();
  sequence_menu->add_button(oglui::menu_button("Properties", base + 1224));

  layer_header_menu = std::make_shared<oglui::contextual_menu>("", base + 1093);
  layer_header_menu->add_button(oglui::menu_button("Hide This", base + 1094));
  layer_header_menu->add_separator();
  auto* columns = new oglui::contextual_menu("Columns", base + 1095);
  columns->add_toggle(oglui::menu_toggle("Lock/Hide", base + 1096, false));
  columns->add_toggle(oglui::menu_toggle("Alpha", base + 1097, false));
  layer_header_menu->insert_item(columns);

  // The order matters: the Edit submenu goes in first, then clip_entries, whose leading separator
  // divides the two.
  clip_menu = std::make_shared<oglui::contextual_menu>("", anonymous_id);
  auto* edit = new oglui::contextual_menu("Edit", anonymous_id);
  add_entries(*edit, base, clip_edit_entries);
  clip_menu->insert_item(edit);
  add_entries(*clip_menu, base, clip_entries);

  add_clip_menu = std::make_shared<oglui::contextual_menu>("", base + 1107);
  add_entries(*add_clip_menu, base, add_clip_entries, from_context_menu);

  region_menu = std::make_shared<oglui::contextual_menu>("", base + 1116);
  add_entries(*region_menu, base, region_entries, from_context_menu);
}

// Returns true for the Edit menu and its three source toggles, and false for other ids so that the
// caller can offer the event elsewhere. Choosing "Automatic" gives item 1122, so the mode becomes
// 1 and the loop sets the toggles to off, on, off.
bool time_line::sources_adjustment_callback(const oglui::event& e) {
  using namespace time_line_menus;
  const int item = e.id - ui_id_base;
  if (item < sources_menu || item > sources_never) return false;
  // Opening the "Edit" menu shows the mode as it is; a toggle sets it.
  if (item != sources_menu) source_adjustment_mode = item - sources_ask_user;
  // Without a menu bar the new mode is still stored, and build_menu_bar reads it when it makes the
  // toggles.
  if (menu_bar != nullptr) {
    // All three toggles are written, not only the one clicked. This makes them act as a radio
    // group: the old choice goes off, and clicking the active one leaves it on.
    for (int offset = sources_ask_user; offset <= sources_never; ++offset) {
      // A missing item or one of another type gives null from the cast and is passed over.
      auto* toggle = dynamic_cast<oglui::menu_toggle*>(menu_bar->find_item(ui_id_base + offset, oglui::type_any));
      if (toggle != nullptr) toggle->set_value(offset - sources_ask_user == source_adjustment_mode);
    }
  }
  return true;
}

}  // namespace oxel::show

// The key shortcuts of the "3D Scene" window: one table, registered in its
// order. Keys are Windows virtual-key codes; every binding sends a command
// of the editor (ui_id_base + offset) in the key phases of its mask (2 the
// first press, 4 while the key repeats, 8 the release).
#include <cstdint>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Keeps the editor's shortcuts in constant tables and turns every row into an oglui::key_shortcut
// for the UI toolkit. create_key_shortcuts walks the tables in a fixed sequence: the main rows,
// the arrow keys crossed with their modifier sets, the rows that follow the arrows, and last the
// display rows, which go to another item. Rows store commands as offsets, and ui_id_base is added
// only at registration. The toolkit singleton has to exist before that call, otherwise nothing is
// registered.
struct shortcut_row {
  const char* action;
  int key;
  bool ctrl, alt, shift;
  // An offset, not a full id: ui_id_base is added at registration, so a full id here would carry
  // the base twice.
  int command;
  // Phases combine by adding their bits: 6 is 2 + 4, so Travel Left goes out on the first press of
  // J and again while it is held. The S key splits its phases over two rows instead: 2364 on mask
  // 4 while the key repeats, 37 on mask 8 at the release.
  std::uint32_t mask;
};

// Short names keep the modifier columns narrow. They read in the order ctrl, alt, shift, so "yes,
// no, yes" is Ctrl+Shift.
constexpr bool no = false;
constexpr bool yes = true;

// Every binding but the arrow keys'.
constexpr shortcut_row main_rows[] = {
    {"Search", 70, yes, no, no, 2335, 2},
    {"Search Display", 70, yes, no, yes, 2337, 2},
    {"Reset View Mode", 83, no, no, no, 37, 8},
    {"View Mode (momentary)", 83, no, no, no, 2364, 4},
    {"Edit Object Scale", 88, no, no, no, 36, 2},
    {"Edit Object Rotation", 67, no, no, no, 35, 2},
    {"Edit Object Translation", 86, no, no, no, 34, 2},
    {"Freeze Object Transformation", 90, no, no, no, 18, 2},
    {"Travel Left", 74, no, no, no, 22, 6},
    {"Travel Right", 76, no, no, no, 23, 6},
    {"Travel Forward", 73, no, no, no, 20, 6},
    {"Travel Backward", 75, no, no, no, 21, 6},
    {"Toggle Object Opacity", 72, no, no, no, 10046, 2},
    {"Toggle Fixture View Control", 89, no, no, no, 11111, 2},
    {"Extend Projector Pyramid", 69, no, no, yes, 2380, 2},
    {"Focus on Object", 70, no, no, no, 1104, 2},
    {"Reset POI", 82, no, no, no, 1106, 2},
    {"Change Rendering Mode", 87, no, no, no, 40, 2},
    {"Snapshot", 80, yes, no, no, 44, 2},
    {"Modeling Mode", 49, no, no, no, 1109, 2},
    {"Projection Study Mode", 50, no, no, no, 1111, 2},
    {"Operation Mode", 51, no, no, no, 1112, 2},
    {"Calibration Mode", 52, no, no, no, 1110, 2},
    {"Calibration Mode (Enable)", 52, yes, no, no, 1154, 2},
    {"Top View", 53, no, no, no, 2310, 2},
    {"Front View", 54, no, no, no, 2312, 2},
    {"Left View", 55, no, no, no, 2314, 2},
    {"Right View", 56, no, no, no, 2315, 2},
    {"Automation Window", 65, no, no, no, 1156, 2},
    {"Transformations Window", 84, no, no, no, 1157, 2},
    {"Properties Window", 80, no, no, no, 1155, 2},
    {"Device Control Window", 81, no, no, no, 2374, 2},
    {"Primitive Presets Window", 71, no, no, no, 1158, 2},
    {"Toggle Display Grid", 68, no, no, no, 42, 2},
};

// A table of its own so that these rows register after the arrow keys. Plus and minus take two
// rows per action, because the main keyboard (187, 189) and the numeric pad (107, 109) have
// different key codes; both rows of a pair carry the same command.
constexpr shortcut_row after_arrow_rows[] = {
    {"Select Previous Calibration Point", 33, no, no, no, 1164, 2},
    {"Select Next Calibration Point", 34, no, no, no, 1165, 2},
    {"Add Calibration Point", 187, no, no, no, 1167, 2},
    {"Add Calibration Point", 107, no, no, no, 1167, 2},
    {"Delete Calibration Point", 189, no, no, no, 1166, 2},
    {"Delete Calibration Point", 109, no, no, no, 1166, 2},
    {"Select Previous Projector", 36, no, no, no, 1168, 2},
    {"Select Next Projector", 35, no, no, no, 1169, 2},
    {"LED Toggle View Mode", 77, no, no, no, 1170, 2},
    {"LED Add New Quad", 107, yes, no, no, 1171, 2},
    {"LED Add New Quad", 187, yes, no, no, 1171, 2},
};

// On the Projector View window.
constexpr shortcut_row display_rows[] = {
    {"Solo Display", 83, no, no, yes, 2377, 2},
    {"Hide Display", 72, no, no, yes, 2378, 2},
};

// The seven bindings of each arrow key, told apart by their modifiers.
struct arrow_modifiers {
  bool ctrl, alt, shift;
};
// The position in this array is the link to arrow_key::names: entry i goes with names[i]. Entry 2
// is Ctrl+Shift, the (100x) step, and entry 3 is Alt, which moves all points. Reordering one side
// alone would put labels on the wrong key combinations.
constexpr arrow_modifiers arrow_rows[] = {{no, no, no},   {no, no, yes},  {yes, no, yes}, {no, yes, no},
                                          {no, yes, yes}, {yes, yes, yes}, {yes, yes, no}};

struct arrow_key {
  int key;
  // Shared by all seven bindings of the key, so the command id alone does not tell a plain move
  // from a 10x one.
  int command;
  const char* names[7];
};
constexpr arrow_key arrow_keys[] = {
    {38,
     1160,
     {"Move Calibration Point Up", "Move Calibration Point Up (10x)", "Move Calibration Point Up (100x)",
      "Move All Calibration Points Up", "Move All Calibration Points Up (10x)", "Small Decrease LED Quad Height",
      "Decrease LED Quad Height"}},
    {40,
     1161,
     {"Move Calibration Point Down", "Move Calibration Point Down (10x)", "Move Calibration Point Down (100x)",
      "Move All Calibration Points Down", "Move All Calibration Points Down (10x)",
      "Small Decrease LED Quad Height", "Decrease LED Quad Height"}},
    {37,
     1162,
     {"Move Calibration Point Left", "Move Calibration Point Left (10x)", "Move Calibration Point Left (100x)",
      "Move All Calibration Points Left", "Move All Calibration Points Left (10x)",
      "Small Decrease LED Quad Width", "Decrease LED Quad Width"}},
    {39,
     1163,
     {"Move Calibration Point Right", "Move Calibration Point Right (10x)", "Move Calibration Point Right (100x)",
      "Move All Calibration Points Right", "Move All Calibration Points Right (10x)",
      "Small Decrease LED Quad Width", "Decrease LED Quad Width"}},
};

// Supplies what the shortcuts have in common, the "3D Scene" group and the closing false, and
// wraps the raw mask in a bit_field. The command must arrive complete, with ui_id_base already
// added.
oglui::key_shortcut make_binding(const char* action, int key, bool ctrl, bool alt, bool shift, int command,
                                 std::uint32_t mask) {
  return oglui::key_shortcut(action, "3D Scene", key, ctrl, alt, shift, command, bit_field<std::uint32_t>(mask),
                             false);
}

}  // namespace

// Does not look for earlier bindings: each call with a live toolkit hands over the whole set
// again.
void sg_ui::create_key_shortcuts() {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  const auto add = [&](int item, const shortcut_row& r) {
    ui->add_key_shortcut(item, make_binding(r.action, r.key, r.ctrl, r.alt, r.shift, ui_id_base + r.command, r.mask));
  };
  for (const shortcut_row& r : main_rows) add(ui_container_id, r);
  for (const arrow_key& a : arrow_keys)
    for (int i = 0; i < 7; ++i) {
      // For the Up key (38) and i = 2 this picks Ctrl+Shift and "Move Calibration Point Up
      // (100x)", sent as ui_id_base + 1160 on the first press and on repeats. The literal 7 must
      // match the length of arrow_rows and of names.
      const arrow_modifiers& m = arrow_rows[i];
      ui->add_key_shortcut(ui_container_id,
                           make_binding(a.names[i], a.key, m.ctrl, m.alt, m.shift, ui_id_base + a.command, 6));
    }
  for (const shortcut_row& r : after_arrow_rows) add(ui_container_id, r);
  // Shift+S and Shift+H reuse letters that main_rows binds without Shift; these two rows are
  // registered under a different item id from the rest.
  for (const shortcut_row& r : display_rows) add(ui_id_base + 1115, r);
}

}  // namespace oxel::sg

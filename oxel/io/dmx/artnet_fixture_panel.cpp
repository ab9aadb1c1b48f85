// The fixtures' property panels. Every control has the id of the panel's
// base id plus an offset naming it; every fixture's panel uses the same ids,
// told apart by the string id of the fixture's widget (its id as text).
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/singleton.h"

namespace oxel::io::dmx {

namespace {

using entries = std::vector<std::pair<const char*, int>>;

// The panel's width for its controls.
int panel_width(const oglui::container* panel) { return panel->get_width() - 22; }

// Must run before a control is made: the helpers, lookups and event handlers below work out their
// ids from this static base, which the fixtures share. Building a panel with another id therefore
// moves the base for all of them. Clearing first lets a panel be rebuilt without doubling its
// controls.
void start_panel(oglui::container* panel) {
  artnet_fixture::oglui_base_id_ = panel->get_id();
  panel->delete_all_items(true);
  panel->set_layout_mode(0);
}

// The id is the base plus the offset, so the same offset has to appear in the class's refresh and
// event code. The slider comes back unattached, and the caller adds it to a container.
oglui::slider* make_slider(const std::string& label, int offset, double value, double min_value, double max_value,
                           int width) {
  auto* s = new oglui::slider(label, artnet_fixture::oglui_base_id_ + offset, value, min_value, max_value);
  s->set_size(width, s->get_height());
  return s;
}

oglui::slider* make_universe_slider(int offset, int universe, int width) {
  oglui::slider* s = make_slider("Universe", offset, universe, 0, 32767, width);
  s->set_style(15);
  s->set_precision(0);
  return s;
}

// The offset is fixed at 4, the one show_pan_tilt looks up and the moving lights' handlers decode.
// Both axes cover 16 bits, so a position inside the range passes through low16 without wrapping.
oglui::slider_2d* make_pan_tilt(std::uint16_t pan, std::uint16_t tilt, int width) {
  auto* s = new oglui::slider_2d("Pan/Tilt", artnet_fixture::oglui_base_id_ + 4, oglui::vector2d(pan, tilt),
                                 oglui::vector2d(0, 0), oglui::vector2d(65535, 65535));
  s->set_precision(0);
  s->set_size(width, 30);
  return s;
}

// The selection goes by entry id, not by place in the list: with entries 0 and 16, a value of 16
// picks the second. It is set after the loop because the entry has to be in the list first.
oglui::combo* make_combo(const std::string& label, int offset, const entries& list, int selected, int width) {
  auto* c = new oglui::combo(label, artnet_fixture::oglui_base_id_ + offset);
  for (const auto& [text, entry_id] : list) c->add_item(oglui::combo_item(text, entry_id));
  c->set_selected_by_id(selected);
  c->set_size(width, c->get_height());
  return c;
}

oglui::toggle* make_toggle(const std::string& label, int offset, bool state, int width) {
  auto* t = new oglui::toggle(label, artnet_fixture::oglui_base_id_ + offset, state);
  t->set_size(width, t->get_height());
  return t;
}

// The fixture's widget: the one given when it is the panel, else the panel
// base id's widget whose string id is the fixture's id.
oglui::container* fixture_widget(oglui::widget* panel, std::int32_t fixture_id) {
  // The test is on the id alone: a widget with the base id is taken as the panel without a look at
  // its string id. Another widget, or null, leads to the lookup, which gives null when there is no
  // interface.
  if (panel != nullptr && panel->get_id() == artnet_fixture::oglui_base_id_) return panel;
  if (!singleton<oglui::oglui_interface>::exists()) return nullptr;
  return oglui::as_container(singleton<oglui::oglui_interface>::get_instance()->get_item_by_string_id(
      artnet_fixture::oglui_base_id_, std::to_string(fixture_id), oglui::type_widget));
}

// Whether the fixture's widget was found; a missing one is reported only
// while there is a panel base id to find it by.
bool found_widget(const oglui::container* widget) {
  if (widget != nullptr) return true;
  // A negative base id means there is no panel to search, so the missing widget passes without a
  // report. Either way the caller gets false and skips its refresh.
  if (artnet_fixture::oglui_base_id_ >= 0) OXEL_ASSERT(widget != 0);
  return false;
}

// A control that the panel lacks is skipped without a report. The offset must be the one given to
// make_slider.
void show_slider(oglui::container* p, int offset, double value) {
  if (auto* s = oglui::find_typed_item<oglui::slider>(p, artnet_fixture::oglui_base_id_ + offset, oglui::type_slider))
    s->set_value(value, false);
}

void show_pan_tilt(oglui::container* p, std::uint16_t pan, std::uint16_t tilt) {
  if (auto* s = oglui::find_typed_item<oglui::slider_2d>(p, artnet_fixture::oglui_base_id_ + 4, oglui::type_slider_2d))
    s->set_value(oglui::vector2d(pan, tilt), false);
}

void show_combo(oglui::container* p, int offset, int entry_id) {
  if (auto* c = oglui::find_typed_item<oglui::combo>(p, artnet_fixture::oglui_base_id_ + offset, oglui::type_combo))
    c->set_selected_by_id(entry_id);
}

void show_toggle(oglui::container* p, int offset, bool state) {
  if (auto* t = oglui::find_typed_item<oglui::toggle>(p, artnet_fixture::oglui_base_id_ + offset, oglui::type_toggle))
    t->set_value(state);
}

// The event's offset from the panel base id; false while there is no base.
bool event_offset(const oglui::event& e, int& offset) {
  const int oglui_base_id_ = artnet_fixture::oglui_base_id_;
  if (!OXEL_ASSERT(oglui_base_id_ >= 0)) return false;
  // With base 1000, an event of id 1006 gives offset 6. An id below the base gives a negative
  // offset, which the callers' switches leave to their default case.
  offset = e.id - oglui_base_id_;
  return true;
}

// Cuts off the fraction and keeps the lowest 8 bits, so values outside the range wrap instead of
// being clamped: 254.9 gives 254, 300 gives 44 and -1 gives 255. The step through a 64-bit integer
// matters, as converting an out-of-range double straight to uint8_t is undefined.
std::uint8_t low8(double v) { return static_cast<std::uint8_t>(static_cast<std::int64_t>(v) & 0xFF); }
std::uint16_t low16(double v) { return static_cast<std::uint16_t>(static_cast<std::int64_t>(v) & 0xFFFF); }

// Shared by the two fixtures whose open shutter is 255; the first fixture below has its own list,
// where open is 16.
const entries shutter_0_255 = {{"Shut Closed", 0}, {"Shut Open", 255}};

}  // namespace

// The offsets are the contract between this class's three panel functions: a control added here
// needs the same number in the refresh and in the event switch. They hold for this class alone: 8
// is the intensity here but the shutter in the next fixture.
void barco_dml_1200::build_oglui(oglui::container* panel) {
  if (panel == nullptr) return;
  start_panel(panel);
  const int w = panel_width(panel);
  panel->add_item(make_universe_slider(3, get_universe(1), w));
  panel->add_item(make_pan_tilt(pan, tilt, w));
  panel->add_item(make_slider("Zoom", 6, zoom, 0, 255, w));
  panel->add_item(make_slider("Focus", 7, focus, 0, 255, w));
  panel->add_item(make_slider("Intensity", 8, intensity, 0, 255, w));
  panel->add_item(make_slider("Iris", 9, iris, 0, 255, w));
  panel->add_item(make_combo("Shutter", 13, {{"Shut Closed", 0}, {"Shut Open", 16}}, shutter, w));
  panel->add_item(make_combo("Mode", 10, {{"Light", 0}, {"Video C", 32}, {"Video", 64}}, mode, w));
  panel->add_item(make_combo("source", 11, {{"No Source", 0}, {"RGBHV", 32}, {"HD-SDI", 64}, {"DVI", 96}}, source, w));
  panel->add_item(
      make_combo("Orientation", 12, {{"Normal", 0}, {"Mirror", 32}, {"Flip", 64}, {"Rotate", 96}}, orientation, w));
  panel->add_item(make_combo("Power", 14, {{"Control", 0}, {"Lamp On", 96}, {"Lamp Off", 128}}, power, w));
}

// Takes the panel, another widget or null, as fixture_widget sorts out which one to fill. A
// missing widget ends the refresh without the report that found_widget can make.
void barco_dml_1200::update_oglui(oglui::widget* panel) {
  oglui::container* p = fixture_widget(panel, id);
  if (p == nullptr) return;
  show_slider(p, 3, get_universe(1));
  show_pan_tilt(p, pan, tilt);
  show_slider(p, 6, zoom);
  show_slider(p, 7, focus);
  show_slider(p, 8, intensity);
  show_slider(p, 9, iris);
  show_combo(p, 13, shutter);
  show_combo(p, 10, mode);
  show_combo(p, 11, source);
  show_combo(p, 12, orientation);
  show_combo(p, 14, power);
}

// False tells the caller that there is no base id or that the offset is not one of this fixture's.
// Sliders carry their value in d_value, combos the chosen entry's id in i_value, and the pan/tilt
// pad its two axes in a_data and b_data.
bool barco_dml_1200::on_oglui_event(const oglui::event& e) {
  int offset = 0;
  if (!event_offset(e, offset)) return false;
  switch (offset) {
    case 3: set_universe(static_cast<int>(e.d_value), 1); return true;
    case 4: pan = low16(e.a_data); tilt = low16(e.b_data); return true;
    case 6: zoom = low8(e.d_value); return true;
    case 7: focus = low8(e.d_value); return true;
    case 8: intensity = low8(e.d_value); return true;
    case 9: iris = low8(e.d_value); return true;
    case 10: mode = low8(e.i_value); return true;
    case 11: source = low8(e.i_value); return true;
    case 12: orientation = low8(e.i_value); return true;
    case 13: shutter = low8(e.i_value); return true;
    case 14: power = low8(e.i_value); return true;
    default: return false;
  }
}

void blizzard::build_oglui(oglui::container* panel) {
  if (panel == nullptr) return;
  start_panel(panel);
  const int w = panel_width(panel);
  panel->add_item(make_universe_slider(3, get_universe(1), w));
  panel->add_item(make_pan_tilt(pan, tilt, w));
  // Intensity is held as 0 to 255 but shown in percent, the factor being 100/255, so 128 appears
  // as about 50.2. The refresh has to use the same factor and the event handler its inverse.
  panel->add_item(make_slider("Intensity", 17, intensity * 0.39215686274509803, 0, 100, w));
  panel->add_item(make_toggle("Invert Tilt", 16, tilt_inverted, w));
  panel->add_item(make_toggle("Invert Pan", 15, pan_inverted, w));
  panel->add_item(make_combo("Shutter", 8, shutter_0_255, shutter, w));
}

void blizzard::update_oglui(oglui::widget* panel) {
  oglui::container* p = fixture_widget(panel, id);
  if (!found_widget(p)) return;
  show_slider(p, 3, get_universe(1));
  show_pan_tilt(p, pan, tilt);
  show_slider(p, 17, intensity * 0.39215686274509803);
  show_toggle(p, 16, tilt_inverted);
  show_toggle(p, 15, pan_inverted);
  show_combo(p, 8, shutter);
}

bool blizzard::on_oglui_event(const oglui::event& e) {
  int offset = 0;
  if (!event_offset(e, offset)) return false;
  switch (offset) {
    case 3: set_universe(static_cast<int>(e.d_value), 1); return true;
    case 4: pan = low16(e.a_data); tilt = low16(e.b_data); return true;
    case 8: shutter = low8(e.i_value); return true;
    // Stores the flag and leaves pan and tilt as they are, so the pad keeps its position.
    case 15: pan_inverted = e.b_value; return true;
    case 16: tilt_inverted = e.b_value; return true;
    // The factor is the double just above 2.55, so that 100 gives 255.
    case 17: intensity = low8(e.d_value * 2.5500000000000003); return true;
    default: return false;
  }
}

void zap_yoke::build_oglui(oglui::container* panel) {
  if (panel == nullptr) return;
  start_panel(panel);
  const int w = panel_width(panel);
  panel->add_item(make_universe_slider(3, get_universe(1), w));
  panel->add_item(make_pan_tilt(pan, tilt, w));
  panel->add_item(make_toggle("Invert Tilt", 16, tilt_inverted, w));
  panel->add_item(make_toggle("Invert Pan", 15, pan_inverted, w));
  panel->add_item(make_slider("Zoom", 6, zoom, 0, 255, w));
  panel->add_item(make_slider("Focus", 7, focus, 0, 255, w));
  panel->add_item(make_combo("Shutter", 8, shutter_0_255, shutter, w));
  // The entry ids are command numbers, which the event handler passes to start_command instead of
  // storing them itself. The combo shows zap_command, so a choice that does not take effect gives
  // way to the current command at the next refresh.
  panel->add_item(make_combo("Power", 9,
                             {{"Control", 0},
                              {"Lamp On", 1},
                              {"Lamp Off", 2},
                              {"Yoke Reset", 3},
                              {"Live Video", 4},
                              {"Mire Checker", 5},
                              {"Mire White", 6},
                              {"Mire Grid", 7},
                              {"Mire bar", 8}},
                             zap_command, w));
  panel->add_item(make_combo("Zap Control Mode", 10, {{"Zap Yoke", 0}, {"Zap M-Series", 1}}, zap_control_mode, w));
  // The handler cuts the slider's value to a whole number, so 2.7 is stored as 2 and the next
  // refresh moves the slider there.
  panel->add_item(make_slider("Motor Mode", 14, motor_mode, 0, 4, w));
}

void zap_yoke::update_oglui(oglui::widget* panel) {
  oglui::container* p = fixture_widget(panel, id);
  if (!found_widget(p)) return;
  show_slider(p, 3, get_universe(1));
  show_pan_tilt(p, pan, tilt);
  show_toggle(p, 16, tilt_inverted);
  show_toggle(p, 15, pan_inverted);
  show_slider(p, 6, zoom);
  show_slider(p, 7, focus);
  show_combo(p, 8, shutter);
  show_combo(p, 9, zap_command);
  show_combo(p, 10, zap_control_mode);
  show_slider(p, 14, motor_mode);
}

bool zap_yoke::on_oglui_event(const oglui::event& e) {
  int offset = 0;
  if (!event_offset(e, offset)) return false;
  switch (offset) {
    case 3: set_universe(static_cast<int>(e.d_value), 1); return true;
    case 4: pan = low16(e.a_data); tilt = low16(e.b_data); return true;
    case 6: zoom = low8(e.d_value); return true;
    case 7: focus = low8(e.d_value); return true;
    case 8: shutter = low8(e.i_value); return true;
    // A command being sent keeps the choice from taking effect.
    case 9: start_command(e.i_value); return true;
    case 10: zap_control_mode = e.i_value; return true;
    case 14: motor_mode = low8(e.d_value); return true;
    case 15: pan_inverted = e.b_value; return true;
    case 16: tilt_inverted = e.b_value; return true;
    default: return false;
  }
}

namespace {

oglui::widget* make_row(int width) {
  auto* row = new oglui::widget("", oglui::invalid_id, true, false, true);
  row->set_layout_mode(oglui::layout_mode::row);
  row->set_margin(0);
  row->set_spacing(0);
  row->set_size(width, 16);
  return row;
}

// "DMX Addr : " and the editable address of a break, 1-based.
oglui::widget* make_address_row(int channel_offset, int width) {
  oglui::widget* row = make_row(width);
  auto* caption = new oglui::label("DMX Addr : ", oglui::invalid_id);
  caption->set_alignment(0, 1);
  // Both shares of the width are rounded down, so the two labels do not outgrow the row: a width
  // of 278 gives 194 and 83, together 277.
  caption->set_size(static_cast<int>(0.7 * width), 16);
  row->add_item(caption);
  // The channel offset counts from 0 and is shown from 1; the event handler takes the 1 off again.
  // The id is the same for all breaks, and the string id that the caller sets tells them apart.
  auto* address = new oglui::label(std::to_string(channel_offset + 1), artnet_fixture::oglui_base_id_ + 2);
  address->set_editable(true);
  address->set_style(15);
  address->set_size(static_cast<int>(0.3 * width), 16);
  row->add_item(address);
  return row;
}

// The combined mode is offered for the first break, in the properties widget, and left out of the
// rows for later breaks.
oglui::combo* make_io_mode_combo(int mode, bool with_input_output, int width) {
  entries list = {{"inactive", io_mode_inactive}, {"input", io_mode_input}, {"output", io_mode_output}};
  if (with_input_output) list.emplace_back("input & output", io_mode_input_output);
  return make_combo("IO Mode", 5, list, mode, width);
}

// Needed because the template fixture's breaks and controls share offsets. Gives null both when
// nothing matches and when the item found is not a T, as dynamic_cast passes null through.
template <typename T>
T* find_by_string_id(oglui::container* p, int offset, const std::string& string_id, int type) {
  return dynamic_cast<T*>(p->find_item_by_string_id(artnet_fixture::oglui_base_id_ + offset, string_id, type));
}

// The stream's default format keeps six significant digits and drops trailing zeros: 127 reads
// "127" where std::to_string would give "127.000000", and 1234567 is rounded to "1.23457e+06".
std::string number_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Types 0 and 2 are left out because they are shown as an editable number and a combo. A type
// outside all three groups gets no value widget, and its value events are refused.
bool is_slider_type(std::int32_t type) { return type == 1 || (type >= 3 && type <= 33); }

}  // namespace

// Tells apart widgets with equal ids: fixture 7, break 2, channel 4 gives "7 2 4". Settings that
// belong to a whole break use channel -1. The order and the spaces are what parse_string_id reads
// back.
std::string artnet_fixture::make_string_id(int break_number, int channel) const {
  return std::to_string(id) + " " + std::to_string(break_number) + " " + std::to_string(channel);
}

// The outputs are written after all three numbers have been read, so on failure the caller's
// defaults stand. The fixture number is read just to get past it: "7 2 4" gives break 2 and
// channel 4.
bool artnet_fixture::parse_string_id(const std::string& text, int& break_number, int& channel) {
  std::istringstream in(text);
  std::int64_t fixture = 0;
  int b = 0;
  int c = 0;
  if (!(in >> fixture >> b >> c)) return false;
  break_number = b;
  channel = c;
  return true;
}

// The pointer leads into the fixture's own controls, so it must not be kept past a change that
// removes the entry.
fixture_control* artnet_fixture::find_control(std::int32_t key) {
  auto it = fixture_template.controls.find(key);
  return it == fixture_template.controls.end() ? nullptr : &it->second;
}

// Holds the settings of the whole fixture and of its first break; later breaks get their universe,
// address and mode in build_controls_widget. start_panel has to have set the base id by now.
oglui::widget* artnet_fixture::build_properties_widget(int width) {
  auto* w = new oglui::widget("", oglui::invalid_id, true, false, true);
  w->set_layout_mode(oglui::layout_mode::stacked);
  w->set_margin(0);
  w->set_spacing(0);
  // Starts at 0; update_oglui puts in the real universe, finding the slider by the first break's
  // string id.
  w->add_item(make_universe_slider(1, 0, width));
  w->add_item(make_address_row(get_dmx_channel_offset(1), width));

  oglui::widget* fix_row = make_row(width);
  oglui::slider* fix = make_slider("Fix ID", 8, fix_id, 0, 10000, width);
  fix->set_style(15);
  fix->set_precision(0);
  // Starts disabled to match the lock toggle below, which starts on. Switching the toggle off
  // enables the slider, in the event handler's case 13.
  fix->set_enabled(false);
  const int side = fix->get_height();
  // Leaves room for a square toggle as high as the slider, plus 5: at width 278 and height 20 the
  // slider gets 253.
  fix->set_size(width - side - 5, side);
  fix_row->add_item(fix);
  auto* lock = new oglui::toggle("", oglui_base_id_ + 13, true);
  lock->set_style(132);
  lock->set_size(side, side);
  fix_row->add_item(lock);
  fix_row->set_size(width, side);
  w->add_item(fix_row);

  w->add_item(make_io_mode_combo(get_io_mode(1), true, width));
  w->add_item(make_slider("Uni IN offset", 6, uni_in_offset, 0, 511, width));
  w->add_item(make_slider("Uni OUT offset", 7, uni_out_offset, 0, 511, width));
  w->add_item(make_toggle("Inverted Option", 11, show_invert, width));
  // Comes last, when the children are in place, so that they receive the string id too. The
  // refresh finds them by it, and the lock's handler uses it to reach the Fix ID slider.
  w->set_string_id_recursive(make_string_id(1, -1), true, true);
  return w;
}

oglui::container* artnet_fixture::build_controls_widget(int width) {
  auto* holder = new oglui::container("", oglui::invalid_id, true, false, true, oglui::vector2i(0, 0));
  holder->set_layout_mode(oglui::layout_mode::stacked);
  const auto& controls = fixture_template.controls;
  // Keys grow with the break, 512 to each, so the last entry of the ordered map has the highest
  // break in use.
  const int highest_used_break = controls.empty() ? 0 : controls.rbegin()->second.break_group_value_;
  std::vector<oglui::widget*> sections;
  for (int b = first_break; b <= last_break; ++b) {
    auto* section = new oglui::widget(b == 1 ? "Controls" : "Controls Break " + std::to_string(b), oglui::invalid_id,
                                      true, true, true);
    section->set_layout_mode(oglui::layout_mode::stacked);
    section->set_min_size(width, 30);
    section->set_tooltip("Properties that affects the behavior of the fixture");
    if (b > 1) {
      const std::string sid = make_string_id(b, -1);
      oglui::slider* universe = make_universe_slider(1, get_universe(b), width);
      universe->set_string_id(sid);
      section->add_item(universe);
      oglui::widget* address = make_address_row(get_dmx_channel_offset(b), width);
      address->set_string_id_recursive(sid, true, true);
      section->add_item(address);
      oglui::combo* mode = make_io_mode_combo(get_io_mode(b), false, width);
      mode->set_string_id(sid);
      section->add_item(mode);
      section->add_item(new oglui::line("", oglui::invalid_id));
    }
    // Hidden sections still exist, which keeps a section's index equal to its break minus 1. With
    // controls up to break 2, sections 1 and 2 show, even if break 1 has no control of its own.
    section->set_visible(!controls.empty() && b <= highest_used_break);
    sections.push_back(section);
  }
  for (const auto& [key, control] : controls) {
    // A control whose break has no section is reported and skipped; otherwise the index into the
    // sections below would run outside the vector.
    if (!OXEL_ASSERT(control.break_group_value_ >= 1 &&
                     control.break_group_value_ - 1 < static_cast<int>(sections.size()),
                     "fixture_control_it->second.break_group_value_ - 1 < controls_v.size()"))
      continue;
    // Item ids repeat between breaks because they are built from the channel alone: channel 4 has
    // offset 54 in break 1 and in break 2. The string id adds the break, and the event handler
    // reads both numbers from it.
    const std::string sid = make_string_id(control.break_group_value_, control.dmx_channel);
    const int item_id = oglui_base_id_ + 50 + control.dmx_channel;
    oglui::widget* row = make_row(width);
    oglui::item* shown = nullptr;
    if (control.control_type == 0) {
      oglui::widget* pair = make_row(width);
      auto* caption = new oglui::label(control.name, oglui_base_id_ + 3);
      caption->set_alignment(0, 1);
      caption->set_size(static_cast<int>(0.7 * width), 16);
      pair->add_item(caption);
      auto* value = new oglui::label(number_text(control.value), item_id);
      value->set_editable(true);
      value->set_style(15);
      value->set_size(static_cast<int>(0.3 * width), 16);
      pair->add_item(value);
      shown = pair;
    } else if (is_slider_type(control.control_type)) {
      auto* s = new oglui::slider(control.name, item_id, control.value, control.min_value, control.max_value);
      s->set_precision(control.control_type == 19 ? 0 : 2);
      s->set_size(width, s->get_height());
      shown = s;
    } else if (control.control_type == 2) {
      auto* c = new oglui::combo(control.name, item_id);
      for (const auto& [value, text] : control.predefined_values) c->add_item(oglui::combo_item(text, value));
      c->set_selected_by_id(static_cast<int>(control.value));
      c->set_size(width, c->get_height());
      shown = c;
    }
    if (shown != nullptr) row->add_item(shown);
    // Starts off; the refresh sets its state and shows it while show_invert is on. Offset 12 is
    // common to the controls, so the string id set below says which one is meant.
    auto* invert = new oglui::toggle("", oglui_base_id_ + 12, false);
    invert->set_size(invert->get_height(), invert->get_height());
    row->add_item(invert);
    // Reaches the nested caption and value as well, so one string id leads to all the widgets of
    // the control.
    row->set_string_id_recursive(sid, true, true);
    sections[static_cast<std::size_t>(control.break_group_value_ - 1)]->add_item(row);
  }
  for (oglui::widget* section : sections) holder->add_item(section);
  // Without a pan control the toggle does not exist, and the refresh's lookup for it finds
  // nothing.
  if (find_control_by_type(pan_control_type) != nullptr) {
    auto* descriptors = new oglui::widget("Descriptors", oglui::invalid_id, true, true, true);
    descriptors->set_layout_mode(oglui::layout_mode::stacked);
    descriptors->set_tooltip(
        "Properties that describes the behavior of the fixture that cannot be known by the software without user "
        "inputs");
    oglui::toggle* clockwise = make_toggle("Clockwise Panning", 4, clockwise_panning, width);
    clockwise->set_string_id(make_string_id(1, -1));
    clockwise->set_tooltip("Determines the physical device rotation for positive increments of pan following the "
                           "right-hand rule");
    descriptors->add_item(clockwise);
    holder->add_item(descriptors);
  }
  return holder;
}

// The panel shows the fixture's full state only after an update_oglui call, which sets the first
// break's universe, the invert toggles and the visibility of the controls.
void artnet_fixture::build_oglui(oglui::container* panel) {
  if (panel == nullptr) return;
  start_panel(panel);
  const int w = panel_width(panel);
  panel->add_item(build_properties_widget(w));
  panel->add_item(build_controls_widget(w));
}

// Unlike the fixtures above, this one does not look up its own widget: it searches the given one
// by string ids that contain the fixture's id, so another fixture's controls do not match. Null
// does nothing.
void artnet_fixture::update_oglui(oglui::widget* panel) {
  if (panel == nullptr) return;
  oglui::container* p = panel;
  int control_width = 120;
  for (int b = first_break; b <= last_break; ++b) {
    const std::string sid = make_string_id(b, -1);
    if (auto* s = find_by_string_id<oglui::slider>(p, 1, sid, oglui::type_slider)) {
      s->set_value(get_universe(b), false);
      control_width = s->get_width();
    }
    // The editable texts are shown through `set_label`, which leaves a text
    // being typed alone: the refresh runs at every node update.
    if (auto* l = find_by_string_id<oglui::label>(p, 2, sid, oglui::type_label))
      l->set_label(std::to_string(get_dmx_channel_offset(b) + 1));
    if (auto* c = find_by_string_id<oglui::combo>(p, 5, sid, oglui::type_combo)) c->set_selected_by_id(get_io_mode(b));
  }
  const std::string first = make_string_id(1, -1);
  if (auto* s = find_by_string_id<oglui::slider>(p, 8, first, oglui::type_slider)) s->set_value(fix_id, false);
  if (auto* s = find_by_string_id<oglui::slider>(p, 6, first, oglui::type_slider)) s->set_value(uni_in_offset, false);
  if (auto* s = find_by_string_id<oglui::slider>(p, 7, first, oglui::type_slider)) s->set_value(uni_out_offset, false);
  if (auto* t = find_by_string_id<oglui::toggle>(p, 11, first, oglui::type_toggle)) t->set_value(show_invert);

  for (auto& [key, control] : fixture_template.controls) {
    const std::string sid = make_string_id(control.break_group_value_, control.dmx_channel);
    // The widget's class depends on the control's type, so it is looked up as any item and cast
    // further down. A control without a widget, such as one added since the build, is passed over.
    oglui::item* it = find_by_string_id<oglui::item>(p, 50 + control.dmx_channel, sid, oglui::type_any);
    if (it == nullptr) continue;
    if (auto* t = find_by_string_id<oglui::toggle>(p, 12, sid, oglui::type_toggle)) {
      t->set_visible(show_invert);
      t->set_value(control.is_inverted);
    }
    it->set_visible(control.is_visible);
    it->set_size(show_invert ? control_width - 16 : control_width, it->get_height());
    auto* caption = control.control_type == 0 ? find_by_string_id<oglui::label>(p, 3, sid, oglui::type_label) : nullptr;
    // A hidden control needs no new value, but its caption is a label of its own and has to be
    // hidden separately.
    if (!control.is_visible) {
      if (caption != nullptr) caption->set_visible(false);
      continue;
    }
    if (control.control_type == 0) {
      if (caption != nullptr) {
        caption->set_visible(true);
        caption->apply_text(control.name);
      }
      if (auto* l = dynamic_cast<oglui::label*>(it)) l->set_label(number_text(control.value));
    } else if (is_slider_type(control.control_type)) {
      // If the control's type has changed since the build, the widget is of another class, the
      // cast gives null and the widget keeps its content.
      if (auto* s = dynamic_cast<oglui::slider*>(it)) {
        s->set_value(control.value, false);
        s->set_label(control.name);
      }
    } else if (control.control_type == 2) {
      if (auto* c = dynamic_cast<oglui::combo*>(it)) {
        // The entries are refilled when their number differs, not at every refresh. The selection
        // comes afterwards, since clearing removes the entry it refers to.
        if (c->get_item_count() != static_cast<int>(control.predefined_values.size())) {
          c->clear();
          for (const auto& [value, text] : control.predefined_values) c->add_item(oglui::combo_item(text, value));
        }
        c->set_selected_by_id(static_cast<int>(control.value));
      }
    }
  }
  if (auto* t = find_by_string_id<oglui::toggle>(p, 4, first, oglui::type_toggle)) t->set_value(clockwise_panning);
}

bool artnet_fixture::on_oglui_event(const oglui::event& e) {
  int offset = 0;
  if (!event_offset(e, offset)) return false;
  // These defaults stand when the event's string id does not hold three numbers, which is why the
  // parser's result is not checked.
  int b = 1;
  int channel = -1;
  parse_string_id(e.string_id, b, channel);
  switch (offset) {
    case 1: set_universe(static_cast<int>(e.d_value), b); return true;
    case 2: {
      int address = 0;
      std::istringstream(e.s_value) >> address;
      // The typed address counts from 1 and the stored offset from 0, so 101 becomes 100.
      set_dmx_channel_offset(address - 1, b);
      return true;
    }
    case 4: clockwise_panning = e.b_value; return true;
    case 5: set_io_mode(e.i_value, b); return true;
    case 6: uni_in_offset = static_cast<int>(e.d_value); return true;
    case 7: uni_out_offset = static_cast<int>(e.d_value); return true;
    case 8: fix_id = static_cast<std::int32_t>(e.d_value); return true;
    case 11: show_invert = e.b_value; return true;
    case 12:
      // Keys number the channels through the breaks, 512 to each: break 2, channel 4 is key 516.
      // The event counts as handled even when there is no such control.
      if (fixture_control* c = find_control((b - 1) * 512 + channel)) c->is_inverted = e.b_value;
      return true;
    case 13:
      // The toggle and the Fix ID slider were given the same string id, so the event's own leads
      // to the slider of the same fixture. On means locked, hence the negation; the fixture itself
      // stores nothing.
      if (singleton<oglui::oglui_interface>::exists())
        if (oglui::item* fix = singleton<oglui::oglui_interface>::get_instance()->get_item_by_string_id(
                oglui_base_id_ + 8, e.string_id, oglui::type_slider))
          fix->set_enabled(!e.b_value);
      return true;
    default: break;
  }
  // The offset serves just as a gate to the controls' range; which control is meant comes from the
  // string id.
  if (offset < 50 || offset > 562) return false;
  fixture_control* c = find_control((b - 1) * 512 + channel);
  if (c == nullptr) return false;
  if (c->control_type == 0) {
    double value = 0.0;
    // Text that does not parse, an empty one included, counts as 0.
    if (!(std::istringstream(e.s_value) >> value)) value = 0.0;
    c->value = value;
  } else if (is_slider_type(c->control_type)) {
    c->value = e.d_value;
  } else if (c->control_type == 2) {
    c->value = e.i_value;
  } else {
    return false;
  }
  return true;
}

// The tracked moving light: the page of fixture numbers and the list of
// those shown above the template fixture's panel.

namespace {

// A page is 256 numbers: offset 0 gives 1-256 and offset 2 gives 513-768.
std::string ids_text(int uni_in_offset) {
  const int first = uni_in_offset * 256 + 1;
  return "IDS : " + std::to_string(first) + "-" + std::to_string(first + 255);
}

}  // namespace

// Repeats the base class's steps instead of calling its build, which would start the panel anew
// and clear the two labels and the line added first.
void ml_ostid_fixture::build_oglui(oglui::container* panel) {
  if (panel == nullptr) return;
  start_panel(panel);
  const int w = panel_width(panel);
  auto* ids = new oglui::label(ids_text(uni_in_offset), oglui_base_id_ + 9);
  ids->set_size(w, ids->get_height());
  panel->add_item(ids);
  auto* list = new oglui::label(visible_ids, oglui_base_id_ + 10);
  list->set_editable(true);
  list->set_text_mode(1);
  list->set_size(w, list->get_height());
  panel->add_item(list);
  panel->add_item(new oglui::line("", oglui::invalid_id));
  panel->add_item(build_properties_widget(w));
  panel->add_item(build_controls_widget(w));
}

void ml_ostid_fixture::update_oglui(oglui::widget* panel) {
  oglui::container* p = fixture_widget(panel, id);
  auto* w = dynamic_cast<oglui::widget*>(p);
  if (w == nullptr) return;
  // Goes before the base refresh, so that what it changes in the controls shows in the same pass.
  apply_visible_ids();
  artnet_fixture::update_oglui(w);
  if (auto* ids = oglui::find_typed_item<oglui::label>(w, oglui_base_id_ + 9, oglui::type_label))
    ids->apply_text(ids_text(uni_in_offset));
}

bool ml_ostid_fixture::on_oglui_event(const oglui::event& e) {
  // The base handler goes first; it has no case for offset 10 and returns false, which leaves the
  // edited list to the code below.
  bool handled = artnet_fixture::on_oglui_event(e);
  const int offset = e.id - oglui_base_id_;
  if (!handled && oglui_base_id_ >= 0 && offset == 10) {
    visible_ids = e.s_value;
    apply_visible_ids();
    handled = true;
  }
  // The base handler has stored the new uni_in_offset by now, so the rebuild runs with that value
  // in place.
  if (oglui_base_id_ >= 0 && offset == 6) rebuild_controls();
  return handled;
}

// The pan-tilt-zoom camera: its address, its targets in degrees, the mode and
// the Relative Mode gains, then the camera's own settings. The setters take
// the camera's lock; the control settings queue their commands.

namespace {

constexpr const char* camera_modes_label = "position_mode";
const entries camera_modes = {{"Inactive Mode", 0}, {"Absolute Mode", 1}, {"Relative Mode", 2}};

}  // namespace

void panasonic_camera::build_oglui(oglui::container* panel) {
  if (panel == nullptr) return;
  start_panel(panel);
  const int w = panel_width(panel);
  auto* address = new oglui::label(get_address(), oglui_base_id_ + 2);
  address->set_editable(true);
  address->set_size(w, address->get_height());
  panel->add_item(address);
  oglui::slider* port = make_slider("Port", 3, get_port(), 0, 65535, w);
  port->set_style(15);
  port->set_precision(0);
  panel->add_item(port);
  panel->add_item(new oglui::line("", oglui::invalid_id));
  // Built directly, as make_pan_tilt is tied to unsigned positions from 0 to 65535, while these
  // are signed degrees.
  auto* pan_tilt = new oglui::slider_2d("Pan/Tilt", oglui_base_id_ + 4, oglui::vector2d(get_pan(), get_tilt()),
                                        oglui::vector2d(-175, -120), oglui::vector2d(175, 120));
  pan_tilt->set_precision(2);
  pan_tilt->set_size(w, 30);
  panel->add_item(pan_tilt);
  oglui::slider* zoom = make_slider("Zoom", 5, get_zoom(), 0, 1, w);
  zoom->set_precision(3);
  panel->add_item(zoom);
  panel->add_item(new oglui::line("", oglui::invalid_id));
  oglui::combo* mode = make_combo(camera_modes_label, 8, camera_modes, get_position_mode(), w);
  // Created ahead of its turn because the mode combo takes over its height; it joins the panel
  // further down.
  oglui::slider* extrapolation = make_slider("Extrap (ms)", 7, get_extrapolation(), 0, 2, w);
  mode->set_size(w, extrapolation->get_height());
  panel->add_item(mode);
  panel->add_item(make_slider("Speed", 6, get_speed(), 1, 10, w));
  panel->add_item(make_slider("Falloff", 9, get_falloff(), 0.1, 2, w));
  panel->add_item(extrapolation);
  panel->add_item(make_slider("Focus", 10, get_focus(), 0, 1, w));
  panel->add_item(make_slider("Exposure", 11, get_exposure(), 0, 1, w));
  panel->add_item(make_slider("Gain", 12, get_gain(), 0, 1, w));
  panel->add_item(make_slider("Iris", 13, get_iris(), 0, 1, w));
  panel->add_item(make_toggle("ir_mode", 14, false, w));
}

void panasonic_camera::update_oglui(oglui::widget* panel) {
  oglui::container* p = fixture_widget(panel, id);
  if (!found_widget(p)) return;
  // Has its own lookup because show_pan_tilt takes 16-bit unsigned values, which would lose the
  // sign and the fraction.
  if (auto* s = oglui::find_typed_item<oglui::slider_2d>(p, oglui_base_id_ + 4, oglui::type_slider_2d))
    s->set_value(oglui::vector2d(get_pan(), get_tilt()), false);
  // Not while the address is being typed (see the template fixture's refresh).
  if (auto* l = oglui::find_typed_item<oglui::label>(p, oglui_base_id_ + 2, oglui::type_label))
    l->set_label(get_address());
  show_slider(p, 3, get_port());
  show_slider(p, 5, get_zoom());
  show_slider(p, 7, get_extrapolation());
  show_slider(p, 6, get_speed());
  show_slider(p, 9, get_falloff());
  show_combo(p, 8, get_position_mode());
  show_slider(p, 10, get_focus());
  show_slider(p, 11, get_exposure());
  show_slider(p, 12, get_gain());
  show_slider(p, 13, get_iris());
  show_toggle(p, 14, get_ir_mode());
}

// Numbers go to the setters without low8 or low16, since masking would destroy fractions and
// negative degrees.
bool panasonic_camera::on_oglui_event(const oglui::event& e) {
  int offset = 0;
  if (!event_offset(e, offset)) return false;
  switch (offset) {
    case 2: set_address(e.s_value); return true;
    case 3: set_port(static_cast<int>(e.d_value)); return true;
    case 4: {
      // Held across both calls so that another thread taking this lock cannot see the new pan with
      // the old tilt. As the setters take it too, it has to be a mutex that one thread can lock
      // twice.
      std::lock_guard lock(camera_mutex_);
      set_pan(e.a_data);
      set_tilt(e.b_data);
      return true;
    }
    case 5: set_zoom(e.d_value); return true;
    case 6: set_speed(e.d_value); return true;
    case 7: set_extrapolation(e.d_value); return true;
    case 8: set_position_mode(e.i_value); return true;
    case 9: set_falloff(e.d_value); return true;
    case 10: set_focus(e.d_value); return true;
    case 11: set_exposure(e.d_value); return true;
    case 12: set_gain(e.d_value); return true;
    case 13: set_iris(e.d_value); return true;
    case 14: set_ir_mode(e.b_value); return true;
    default: return false;
  }
}

}  // namespace oxel::io::dmx

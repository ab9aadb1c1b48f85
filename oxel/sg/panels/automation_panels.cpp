// The stage-automation panels of the editor: the receiver's settings (the
// Properties sub-panel of the automation primitive) with its network
// section, and the "Automation" options panel that edits a primitive's
// automation records and shows the live data of the bound axis; their
// per-frame refresh and their events.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/panels/property_controls.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/stage_automation_plugins.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {


namespace {

// Id for widgets that no code here looks up later. A control that is refreshed or handled carries
// ui_id_base plus a fixed offset instead, and that number ties together its creation, the setter
// call in the update method and the case in the event method, so it has to be changed in step
// everywhere it appears.
constexpr int anonymous = oglui::invalid_id;

// A row or section of the network block: no bar, no close button, not
// minimisable, margin 0.
oglui::widget* make_plain(int id, bool row, int spacing) {
  auto* c = new oglui::widget("", id, true, false, true);
  c->set_layout_mode(row ? oglui::layout_mode::row : oglui::layout_mode::stacked);
  c->set_spacing(spacing);
  c->set_margin(0);
  c->set_bar_visible(false);
  c->set_close_button(false);
  c->set_close_button_style(12);
  c->set_minimize_button(false);
  return c;
}

// The height of 18 matches make_field, so caption and field line up. With the width of 60 used for
// the port and address rows, plus the field's 120 and a spacing of 0, a row takes 180 pixels.
oglui::label* make_caption(const std::string& text, int width) {
  auto* l = new oglui::label(text, anonymous);
  l->set_editable(false);
  l->set_alignment(0, 1);
  l->set_size(width, 18);
  return l;
}

// The text starts empty; update_automation_properties later writes the receiver's port or
// multicast address into it.
oglui::label* make_field(int id) {
  auto* l = new oglui::label("", id);
  l->set_editable(true);
  l->set_style(15);
  l->set_alignment(1, 1);
  l->set_size(120, 18);
  return l;
}

// The degree-of-freedom names of the "Automation Axis" combo.
const char* const axis_names[] = {"Translation X",      "Translation Y",      "Translation Z", "Axis Rotation Angle",
                                  "Rotation X",         "Rotation Y",         "Rotation Z",    "Trans Over Rotate X",
                                  "Trans Over Rotate Y", "Trans Over Rotate Z"};

}  // namespace

// ---- The receiver panel ----

oglui::container* sg_ui::create_automation_properties() {
  // The enable, mode, extrapolation and debug controls take their first values from the receiver
  // here. The sliders and the adaptive box start from fixed numbers, which
  // update_automation_properties replaces at the next refresh. A missing scene is allowed: the
  // panel is still built, with default values.
  const int b = ui_id_base;
  auto* panel = new oglui::widget("Properties", b + automation_properties_item, true, true, true);
  panel->set_background_color(panels::property_background);
  panel->set_position(0, 0);
  automation* receiver = sg_ != nullptr ? &sg_->get_automation() : nullptr;
  // Reads one value from the receiver under its mutex. Without a receiver the reader is not run:
  // decltype supplies its result type and a value-initialised result is returned, so the enable
  // toggle gets false and the extrapolation combo gets 0, the id of its "Disabled" entry.
  const auto locked = [&](auto read) {
    if (receiver == nullptr) return decltype(read(*receiver))();
    const std::lock_guard<std::recursive_mutex> lock(receiver->mutex);
    return read(*receiver);
  };
  oglui::toggle* enable = panels::make_toggle("Enable", b + 71, panels::undoable);
  enable->set_value(locked([](automation& a) { return a.active; }));
  panel->add_item(enable);
  auto* modes = panels::sized(new oglui::combo("Automation Mode", b + 72));
  for (const automation_protocol& p : get_automation_protocols())
    modes->add_item(oglui::combo_item(p.protocol_name, p.mode));
  if (receiver != nullptr) {
    // Mode and name are both needed to find the entry, because several protocols can share one
    // mode. Two entries with mode 7 named "A" and "B", for instance, differ by name alone.
    const automation_protocol current = receiver->get_protocol();
    modes->select_by_id_and_name(current.mode, current.protocol_name);
  }
  modes->set_undo_enabled(true);
  panel->add_item(modes);
  panel->add_item(create_automation_network_panel());
  oglui::combo* extrapolation = panels::make_combo("Extrapolation", b + 84,
                                           {{"Extrapolation - Disabled", 0},
                                            {"Extrapolation - Speed", 1},
                                            {"Extrapolation - Acceleration", 2},
                                            {"Extrapolation - Motor Velocity", 3}},
                                           panels::undoable);
  extrapolation->set_selected_by_id(locked([](automation& a) { return a.extrapolation; }));
  panel->add_item(extrapolation);
  oglui::toggle* debug = panels::make_toggle("Output Debug", b + 1007, panels::undoable);
  // Parameter 5 is a number used as a switch: above one half counts as on. The refresh applies the
  // same test, so both show the same state for the same value.
  debug->set_value(locked([](automation& a) { return a.get_filter_parameter(5) > 0.5; }));
  panel->add_item(debug);
  oglui::slider* latency = panels::make_slider("Latency (ms)", b + 83, 0.0, 0.0, 500.0, panels::undoable);
  latency->set_precision(0);
  panel->add_item(latency);
  panel->add_item(panels::make_slider("Filtering %", b + 1002, 0.0, 0.0, 100.0, panels::undoable));
  panel->add_item(panels::make_slider("Position Threshold (mm)", b + 1003, 0.0, 0.0, 1000.0, panels::undoable));
  panel->add_item(panels::make_slider("Update Rate (ms)", b + 1005, 100.0, 1.0, 1000.0, panels::undoable));
  panel->add_item(panels::make_slider("Update Rate Threshold (ms)", b + 1004, 200.0, 1.0, 1000.0, panels::undoable));
  auto* adaptive = panels::property_box("Adaptive Filtering", anonymous, true);
  adaptive->add_item(panels::make_toggle("Enable", b + 1017, panels::undoable));
  adaptive->add_item(panels::make_slider("Speed Threshold (%)", b + 1018, 0.3, 0.0, 100.0, panels::undoable));
  adaptive->add_item(panels::make_slider("Sigma", b + 1019, 1.05, 1.0, 3.0, panels::undoable));
  panel->add_item(adaptive);
  adaptive->minimize();
  create_metadata_panel(panel);
  return panel;
}

oglui::container* sg_ui::create_automation_network_panel() {
  const int b = ui_id_base;
  constexpr int width = panels::property_control_width;
  oglui::widget* section = make_plain(anonymous, false, 2);
  section->add_item(new oglui::line(width, 4, 1.0f, false, anonymous));
  oglui::widget* port_row = make_plain(anonymous, true, 0);
  port_row->add_item(make_caption("Port :", 60));
  port_row->add_item(make_field(b + 88));
  section->add_item(port_row);
  auto* multicast = new oglui::toggle("Enable Multicast", b + 1020, false);
  multicast->set_size(width, 18);
  section->add_item(multicast);
  // Unlike the plain rows around it, this section has an id, because the refresh finds it by that
  // id and hides caption and field together while multicast is off.
  oglui::widget* address = make_plain(b + 1024, false, 0);
  oglui::widget* address_row = make_plain(anonymous, true, 0);
  address_row->add_item(make_caption("Addr :", 60));
  address_row->add_item(make_field(b + 1021));
  address->add_item(address_row);
  section->add_item(address);
  section->add_item(new oglui::label("Network Interface :", anonymous));
  section->add_item(panels::sized(new oglui::combo("Interface", b + 1023)));
  section->add_item(new oglui::line(width, 8, 1.0f, false, anonymous));
  oglui::widget* status_row = make_plain(anonymous, true, 2);
  auto* caption = new oglui::label("Status : ", anonymous);
  status_row->add_item(caption);
  auto* status = new oglui::label("No Activity", b + 1022);
  status->set_alignment(0, 1);
  // The status label takes what the caption leaves of the row, less the row's spacing of 2. With a
  // control width of 200 and a caption 50 wide it would get 200 - 50 - 2 = 148.
  status->set_size(width - caption->get_width() - 2, status->get_height());
  status_row->add_item(status);
  section->add_item(status_row);
  section->add_item(new oglui::line(width, 4, 1.0f, false, anonymous));
  // The section is passed directly because it does not belong to a panel yet:
  // create_automation_properties adds it after this method returns, so a lookup through the
  // interface could not reach the new combo.
  fill_interface_list(section);
  return section;
}

// Rebuilds the "Interface" combo inside the given container. A null scope stands for the view
// window already in the interface, which is how the event handler calls it after a choice. If the
// interface, the window or the combo is missing, nothing changes.
void sg_ui::fill_interface_list(oglui::container* scope) {
  if (scope == nullptr && singleton<oglui::oglui_interface>::exists())
    scope = dynamic_cast<oglui::container*>(singleton<oglui::oglui_interface>::get_instance()->get_item_in_container(
        ui_container_id, ui_id_base + view_window_item, oglui::type_widget));
  if (scope == nullptr) return;
  auto* list = dynamic_cast<oglui::combo*>(scope->find_item(ui_id_base + 1023, oglui::type_combo));
  if (list == nullptr) return;
  list->clear();
  // Id 0 is reserved for automatic selection. That is why the loop below leaves out adapters whose
  // subnet is 0: their entries could not be told apart from this one by id.
  list->add_item(oglui::combo_item("Auto Select", 0));
  socket::network_adapter_manager& adapters = *singleton<socket::network_adapter_manager>::get_instance();
  // The adapter list is scanned again before it is read, so adapters that came or went since the
  // last fill are taken into account.
  adapters.refresh();
  for (const socket::Socket::Adapter& a : adapters.get_adapters())
    if (a.subnet != 0) list->add_item(oglui::combo_item(a.address + " : " + a.name, static_cast<int>(a.subnet)));
  // Clearing the list dropped its entries, so the selection is restored from the receiver's
  // network id, cast to int in the same way as the subnets used as entry ids.
  if (sg_ != nullptr) list->set_selected_by_id(static_cast<int>(sg_->get_automation().get_network_id()));
}

// Turns the packet rate into the status text. Rates up to and including 0.5 count as no activity;
// higher ones are cut, not rounded, to two decimals: 49.987 becomes 4998.7, floor gives 4998, and
// the text is "49.98 Hz".
std::string sg_ui::automation_status_text(double rate_hz) {
  if (rate_hz <= 0.5) return "No Activity";
  std::ostringstream text;
  text << std::floor(rate_hz * 100.0) / 100.0 << " Hz";
  return text.str();
}

void sg_ui::update_automation_properties(oglui::container* root) {
  // A null root, or one that does not contain the properties panel, ends the refresh quietly, so
  // the method may be called while the panel does not exist.
  auto* panel =
      root != nullptr ? dynamic_cast<oglui::container*>(root->find_item(ui_id_base + automation_properties_item,
                                                                        oglui::type_widget))
                      : nullptr;
  if (panel == nullptr || sg_ == nullptr) return;
  const int b = ui_id_base;
  automation& a = sg_->get_automation();
  // One field at a time under the receiver's mutex: its thread works beside us.
  const auto read = [&a](auto field) {
    const std::lock_guard<std::recursive_mutex> lock(a.mutex);
    return field(a);
  };
  panel->set_toggle_value_by_id(b + 71, read([](automation& r) { return r.active; }), false);
  if (auto* modes = dynamic_cast<oglui::combo*>(panel->find_item(b + 72, oglui::type_combo))) {
    const automation_protocol p = a.get_protocol();
    // If the combo has no entry for the current protocol, the selection is cleared, so that an
    // entry for another protocol does not remain shown as the active one.
    if (!modes->select_by_id_and_name(p.mode, p.protocol_name)) modes->set_selected_index(-1);
  }
  panel->set_item_label(b + 88, std::to_string(a.get_port()), false);
  const bool multicast = a.get_multicast_enabled();
  panel->set_toggle_value_by_id(b + 1020, multicast, false);
  // The address section follows the multicast switch, so the field can be seen just while the
  // address is in use; its text is refreshed either way.
  if (oglui::item* address = panel->find_item(b + 1024, oglui::type_widget)) address->set_visible(multicast);
  panel->set_item_label(b + 1021, a.get_multicast_addr(), false);
  panel->set_item_label(b + 1022, automation_status_text(a.get_packet_rate()), false);
  panel->set_combo_selection_by_id(b + 84, a.get_extrapolation(), false);
  panel->set_slider_value(b + 83, a.get_latency(), false);
  panel->set_slider_value(b + 1002, a.get_filter_parameter(0), false);
  panel->set_slider_value(b + 1003, read([](automation& r) { return r.pos_treshold; }), false);
  panel->set_slider_value(b + 1005, read([](automation& r) { return r.update_rate; }), false);
  panel->set_slider_value(b + 1004, read([](automation& r) { return r.update_rate_treshold; }), false);
  panel->set_slider_value(b + 1018, read([](automation& r) { return r.speed_threshold; }), false);
  panel->set_slider_value(b + 1019, read([](automation& r) { return r.sigma; }), false);
  panel->set_toggle_value_by_id(b + 1017, a.get_filter_parameter(6) > 0.5, false);
  panel->set_toggle_value_by_id(b + 1007, a.get_filter_parameter(5) > 0.5, false);
}

// Applies one control's event to the receiver. True means the id belongs to this panel, even when
// the value was refused as with a bad port; false means another id or no scene. The cases use the
// offsets given to the controls at creation.
bool sg_ui::apply_automation_receiver_event(oglui::event& e) {
  if (sg_ == nullptr) return false;
  automation& a = sg_->get_automation();
  // Fields that are assigned directly go through this helper, so the receiver's thread cannot read
  // them in the middle of a change. The mutex is held just for the one assignment.
  const auto write = [&a](auto change) {
    const std::lock_guard<std::recursive_mutex> lock(a.mutex);
    change(a);
  };
  switch (e.id - ui_id_base) {
    case 71: a.set_active(e.b_value); return true;
    // Plug-in protocols share one mode: the entry's text names the protocol.
    case 72: a.set_protocol(automation_protocol{e.i_value, e.s_value}); return true;
    case 84: a.set_extrapolation(e.i_value); return true;
    case 1007: write([&](automation& r) { r.output_debug = e.b_value ? 1.0 : 0.0; }); return true;
    // The slider delivers a double and the cast drops the fraction, so 12.7 is stored as 12
    // milliseconds. The next refresh then shows the stored whole number.
    case 83: a.set_latency(static_cast<std::int32_t>(e.d_value)); return true;
    case 1002: write([&](automation& r) { r.pos_filter = e.d_value; }); return true;
    case 1003: write([&](automation& r) { r.pos_treshold = e.d_value; }); return true;
    case 1005: write([&](automation& r) { r.update_rate = e.d_value; }); return true;
    case 1004: write([&](automation& r) { r.update_rate_treshold = e.d_value; }); return true;
    case 1017: {
      // A toggle sends its state as 0 or 1; any value from one half is on.
      const bool on = e.b_value || e.d_value >= 0.5;
      write([&](automation& r) { r.adaptive_filtering = on; });
      return true;
    }
    case 1018: write([&](automation& r) { r.speed_threshold = e.d_value; }); return true;
    case 1019: write([&](automation& r) { r.sigma = e.d_value; }); return true;
    case 88: {
      // The typed text must be a whole port number; anything else is
      // refused, and the next refresh shows the port kept.
      long long typed = -1;
      // from_chars accepts neither leading spaces nor a plus sign, and the test for stop == end
      // refuses trailing text. "8000" passes; "80a" stops at the letter, an empty text is an
      // error, and a number too large for long long reports out of range. The range check runs
      // after these, on a value that was really parsed.
      const char* begin = e.s_value.data();
      const char* end = begin + e.s_value.size();
      const auto [stop, error] = std::from_chars(begin, end, typed);
      if (error != std::errc() || stop != end || !automation::is_valid_port(typed)) {
        // Qualified: the editor's files have a log_warning function of their own.
        oxel::log_warning.begin_message("automation")
            << "stage automation: the port \"" << e.s_value << "\" is not a port number in 0.." << automation::max_port
            << "; the port stays " << a.get_port() << log_end;
        return true;
      }
      a.set_port(static_cast<std::int32_t>(typed));
      return true;
    }
    case 1020: a.set_multicast_enabled(e.b_value); return true;
    case 1021: a.set_multicast_addr(e.s_value); return true;
    case 1023:
      // The id is the subnet stored in the entry, or 0 for "Auto Select". It must reach the
      // receiver before the refill, because fill_interface_list takes the new selection from the
      // receiver.
      a.set_network_id(static_cast<std::uint32_t>(e.i_value));
      fill_interface_list(nullptr);
      return true;
    case 1008: write([&](automation& r) { r.qpos_polling = e.b_value ? 1.0 : 0.0; }); return true;
    default: return false;
  }
}

// ---- The automation records panel ----

oglui::container* sg_ui::create_automation_panel() {
  // Builds the controls without any record data; update_automation_panel fills the combos and
  // writes the current record's values. The left column holds the record's source side and the
  // right one its axis side.
  const int b = ui_id_base;
  auto* panel = new oglui::widget("Automation", b + automation_panel_item, true, true, true);
  auto* fade_box = new oglui::widget("Auto Fade Box", anonymous, true, true, true);
  fade_box->set_layout_mode(oglui::layout_mode::row);
  auto* fade_boxes = new oglui::combo("Auto Fade Bbox ID", b + 10514);
  fade_boxes->set_size(220, fade_boxes->get_height());
  fade_boxes->add_item(oglui::combo_item("disabled", -1));
  fade_boxes->set_selected_index(0);
  fade_box->add_item(fade_boxes);
  panel->add_item(fade_box);

  auto* options = new oglui::widget("Automation Options", b + 68, true, true, true);
  options->set_minimize_button(true);
  // The record row has the fixed id 46, without the base.
  auto* row = new oglui::widget("", automation_record_row_id, true, false, true);
  row->set_layout_mode(oglui::layout_mode::row);
  auto* add = new oglui::button("Add Automation Data", b + 1012);
  add->set_style(60);
  row->add_item(add);
  row->add_item(new oglui::combo("Automation Data", b + 1013));
  auto* remove = new oglui::button("Delete Automation Data", b + 1014);
  remove->set_style(64);
  row->add_item(remove);
  options->add_item(row);

  auto* columns = new oglui::widget("", anonymous, true, false, true);
  columns->set_layout_mode(oglui::layout_mode::row);
  auto* data = new oglui::widget("Automation Data", b + 69, true, true, true);
  auto* source = new oglui::combo("Automation Source", b + 73);
  source->set_undo_enabled(true);
  data->add_item(source);
  // These two values and the "Axis Value" pair in the other column are the ranges that the record
  // event hands to the curve editor. Both pairs start at 0 and 1.
  for (const auto& [label, offset, value] : {std::tuple{"Src Value #1", 75, 0.0}, std::tuple{"Src Value #2", 76, 1.0}}) {
    auto* s = new oglui::slider(label, b + offset, value, -1000.0, 1000.0);
    s->set_undo_on_release(true);
    data->add_item(s);
  }
  auto* curve = new oglui::toggle("Enable Curve", b + 1015, false);
  curve->set_undo_options(bit_field<std::uint32_t>(1u << oglui::toggle::undo_value_bit));
  data->add_item(curve);
  data->add_item(new oglui::button("Edit Curve", b + 1016));
  auto* screen = new oglui::widget("Screen Control", b + 70, true, true, true);
  auto* active = new oglui::toggle("Active", b + 82, false);
  active->set_undo_options(bit_field<std::uint32_t>(1u << oglui::toggle::undo_value_bit));
  screen->add_item(active);
  for (const auto& [label, offset, value] :
       {std::tuple{"Axis Value #1", 80, 0.0}, std::tuple{"Axis Value #2", 81, 1.0}}) {
    auto* s = new oglui::slider(label, b + offset, value, -1000.0, 1000.0);
    s->set_undo_on_release(true);
    screen->add_item(s);
  }
  screen->add_item(new oglui::toggle("Clamp Values", b + 2202, false));
  auto* axes = new oglui::combo("Automation Axis", b + 74);
  // The entry id equals the index into axis_names and is what the event stores in the record's
  // axis field. Reordering the names would therefore change the meaning of axis numbers already
  // held by records.
  for (int i = 0; i < 10; ++i) axes->add_item(oglui::combo_item(axis_names[i], i));
  // No axis is selected until a refresh finds a current record and selects that record's axis.
  axes->set_selected_index(-1);
  axes->set_undo_enabled(true);
  screen->add_item(axes);
  columns->add_item(data);
  columns->add_item(screen);
  options->add_item(columns);

  // The captions given to these labels are placeholders: once the record's source axis is found,
  // the refresh replaces the whole text with a prefix, a number and a unit.
  auto* live = new oglui::widget("", anonymous, true, false, true);
  for (const auto& [label, offset] : {std::pair{"Position", 77}, std::pair{"Display Position", 1006},
                                      std::pair{"Speed", 78}, std::pair{"Acceleration", 79}}) {
    auto* l = new oglui::label(label, b + offset);
    l->set_size(260, 16);
    l->set_alignment(0, 1);
    live->add_item(l);
  }
  options->add_item(live);
  options->set_size(280, options->get_height());
  panel->add_item(options);
  options->minimize();
  return panel;
}

std::string sg_ui::automation_record_name(std::int32_t axis) {
  // Axis 3 gets a shorter name here than in the axis combo. The range test below keeps other
  // numbers from reading past the ten names, so -1 or 10 gives "no axis".
  if (axis == 3) return "Axis Rotation";
  return axis >= 0 && axis < 10 ? axis_names[axis] : "no axis";
}

void sg_ui::update_automation_panel() {
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::exists()
                                   ? singleton<oglui::oglui_interface>::get_instance()
                                   : nullptr;
  if (ui == nullptr || sg_ == nullptr) return;
  const int b = ui_id_base;
  auto* panel = dynamic_cast<oglui::container*>(
      ui->get_item_in_container(ui_container_id, b + automation_panel_item, oglui::type_widget));
  if (panel == nullptr) return;
  // The comparison has to come before the stored selection is overwritten. The result later forces
  // the record list to be rebuilt even if both primitives have the same number of records.
  const bool selection_changed = selected_sg_model != automation_panel_primitive_;
  automation_panel_primitive_ = selected_sg_model;

  // The receiver's axes as sources, renamed in place while their count holds.
  automation& receiver = sg_->get_automation();
  // One copy of the axes serves the whole refresh, both the source list and the live data, so the
  // two agree even if the receiver changes its axes meanwhile.
  const std::map<std::int32_t, automation_axis> axes = receiver.get_axes();
  if (auto* sources = dynamic_cast<oglui::combo*>(panel->find_item(b + 73, oglui::type_combo))) {
    // The extra one is the "Disabled" entry at the top: three axes make four entries. While the
    // count matches, entries are just renamed by id, which avoids clearing the combo at each
    // refresh.
    if (sources->get_item_count() == static_cast<int>(axes.size()) + 1) {
      for (int i = 0; i < sources->get_item_count(); ++i)
        if (const auto found = axes.find(sources->get_item(i)->id); found != axes.end())
          sources->set_item_name(i, found->second.name);
    } else {
      sources->clear();
      sources->add_item(oglui::combo_item("Disabled", -2));
      for (const auto& [id, axis] : axes) sources->add_item(oglui::combo_item(axis.name, id));
    }
  }

  // The source list above is brought up to date even with nothing selected; everything from here
  // on needs a primitive and a current record.
  primitive* p = get_selected_primitive();
  if (p == nullptr) return;
  automation_data* record = p->get_current_automation_data();
  // When the current id matches no record but the primitive has some, the first one becomes
  // current. This changes the primitive itself, not just the display, so later record events act
  // on the same record that the panel shows.
  if (record == nullptr && p->get_automation_data_count() > 0) {
    p->set_current_ad_id(p->get_automation_data(0)->ad_id);
    record = p->get_current_automation_data();
  }
  if (record == nullptr) return;

  if (auto* records = dynamic_cast<oglui::combo*>(panel->find_item(b + 1013, oglui::type_combo))) {
    const int count = p->get_automation_data_count();
    // A new selection or a changed count rebuilds the list; otherwise names and ids are
    // overwritten in place, which also picks up a record whose axis was changed.
    if (selection_changed || count != automation_panel_record_count_) {
      records->clear();
      for (int i = 0; i < count; ++i) {
        const automation_data* d = p->get_automation_data(i);
        records->add_item(oglui::combo_item(automation_record_name(d->axis), d->ad_id));
      }
      // Centres the combo vertically in its row after the rebuild: a row 40 high and a combo 18
      // high give y = 11.
      if (oglui::item* row = panel->find_item(automation_record_row_id, oglui::type_widget))
        records->set_position(records->get_position().x(), (row->get_height() - records->get_height()) / 2);
      automation_panel_record_count_ = count;
    } else {
      for (int i = 0; i < count && i < records->get_item_count(); ++i) {
        const automation_data* d = p->get_automation_data(i);
        records->set_item_name(i, automation_record_name(d->axis));
        records->set_item_id(i, d->ad_id);
      }
    }
    records->set_selected_by_id(p->get_current_ad_id());
  }

  if (auto* fade_boxes = dynamic_cast<oglui::combo*>(panel->find_item(b + 10514, oglui::type_combo))) {
    const std::vector<primitive*>& all = sg_->get_primitive_list();
    // Entry 0, with id -1, stands for no fade box, so primitive i sits at entry i + 1. For five
    // primitives the combo must have six entries, otherwise it is rebuilt.
    if (fade_boxes->get_item_count() != static_cast<int>(all.size()) + 1) {
      fade_boxes->clear();
      fade_boxes->add_item(oglui::combo_item("No Fade Box", -1));
      for (primitive* each : all) fade_boxes->add_item(oglui::combo_item(each->get_label(), each->get_id()));
    } else {
      for (std::size_t i = 0; i < all.size(); ++i) {
        const oglui::combo_item* entry = fade_boxes->get_item(static_cast<int>(i) + 1);
        // Entries that already show the right id and label are skipped. Both are compared, since a
        // primitive may be renamed, or replaced by another while the count stays the same.
        if (entry->id == all[i]->get_id() && entry->name == all[i]->get_label()) continue;
        fade_boxes->set_item_name(static_cast<int>(i) + 1, all[i]->get_label());
        fade_boxes->set_item_id(static_cast<int>(i) + 1, all[i]->get_id());
      }
    }
    fade_boxes->set_selected_by_id(p->get_fade_bbox());
  }

  // The record has three different numbers: id names the receiver axis it listens to, axis is the
  // degree of freedom it drives, and ad_id identifies the record within its primitive.
  panel->set_combo_selection_by_id(b + 73, record->id, false);
  panel->set_toggle_value_by_id(b + 82, record->active, false);
  panel->set_combo_selection_by_id(b + 74, record->axis, false);
  panel->set_slider_value(b + 75, record->src_v1, false);
  panel->set_slider_value(b + 76, record->src_v2, false);
  panel->set_toggle_value_by_id(b + 1015, record->curve_interpolation_enable, false);
  panel->set_slider_value(b + 80, record->axis_v1, false);
  panel->set_slider_value(b + 81, record->axis_v2, false);
  panel->set_toggle_value_by_id(b + 2202, record->clamp_enable, false);

  // The live data of the bound axis, from the copy: extrapolating it never
  // touches the receiver's own record.
  const auto found = axes.find(record->id);
  if (found == axes.end()) return;
  automation_axis axis = found->second;
  // Fixed notation with eight decimals keeps the number of digits after the point constant while
  // values change: 1.5 is shown as 1.50000000.
  const auto number = [](double v) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(8) << v;
    return text.str();
  };
  // Mode 0 with zero latency gives the position with extrapolation disabled. The second call uses
  // the receiver's own mode and latency, so the two labels show what extrapolation contributes.
  const double position = axis.get_extrapolated_position(0, 0.0);
  const double shown = axis.get_extrapolated_position(receiver.get_extrapolation(), receiver.get_latency());
  panel->set_item_label(b + 77, "P :  " + number(position) + " m", false);
  panel->set_item_label(b + 1006, "P-Pos :  " + number(shown) + " m", false);
  panel->set_item_label(b + 78, "P-Vel :  " + number(axis.speed) + " m/s", false);
  panel->set_item_label(b + 79, "P-Acc :  " + number(axis.acceleration) + " m/s/s", false);
}

// Applies an event of the records panel to the primitives it targets. Offsets in record_controls
// need a current record; 1012 adds a record, 1013 chooses one and 1016 opens the curve editor.
// Other ids return false and leave the primitives untouched.
bool sg_ui::apply_automation_record_event(oglui::event& e) {
  const int c = e.id - ui_id_base;
  static constexpr int record_controls[] = {73, 74, 75, 76, 80, 81, 82, 1014, 1015, 2202};
  const bool on_record = std::find(std::begin(record_controls), std::end(record_controls), c) != std::end(record_controls);
  if (!on_record && c != 1012 && c != 1013 && c != 1016) return false;
  if (c == 1016) {
    // "Edit Curve" opens the editor's curve editor on the record's curve.
    std::istringstream ids(e.string_id);
    std::int32_t first = -1;
    ids >> first;
    edit_automation_curve(first);
    if (curve_editor) curve_editor->show();
    return true;
  }
  const std::vector<primitive*> targets = event_targets(e);
  // The snapshot must be taken before the loop changes anything, as it is the state that undo
  // restores. It stays empty when undo cannot be recorded, and the test at the end then pushes
  // nothing.
  const std::string before = can_record_undo() ? write_primitive_save(targets) : std::string();
  for (primitive* p : targets) {
    if (c == 1012) p->add_default_automation_data();
    else if (c == 1013) p->set_current_ad_id(e.i_value);
    // Each target edits its own current record, so one event can change several primitives. For
    // 1012 and 1013 the pointer stays null and the rest of the loop body is skipped, their work
    // being done above.
    automation_data* record = on_record ? p->get_current_automation_data() : nullptr;
    if (record == nullptr) continue;
    switch (c) {
      case 73: record->id = e.i_value; break;
      case 74: record->axis = e.i_value; break;
      case 75: record->src_v1 = e.d_value; break;
      case 76: record->src_v2 = e.d_value; break;
      case 80: record->axis_v1 = e.d_value; break;
      case 81: record->axis_v2 = e.d_value; break;
      case 82: record->active = e.b_value; break;
      case 1015: record->curve_interpolation_enable = e.b_value; break;
      case 2202: record->clamp_enable = e.b_value; break;
      // The record pointer must not be used after the removal, which is why the curve editor's
      // range update below leaves out 1014.
      case 1014: p->remove_automation_data(record->ad_id); break;
      default: break;
    }
    // The curve editor spans the edited record's ranges.
    if (c != 1014 && curve_editor) curve_editor->set_range(record->src_v1, record->src_v2, record->axis_v1, record->axis_v2);
  }
  // A slider records its step at the end of its move.
  const bool slider = e.type == 4 || e.type == 5 || e.type == 6 || e.type == 7 || e.type == 15;
  // Controls other than sliders push a step at once. For a slider event the step waits for
  // b_value, so the intermediate values of a move change the record without filling the undo
  // history.
  if (!before.empty() && (!slider || e.b_value))
    singleton<undo_manager>::get_instance()->push_action(make_primitive_undo_action(before));
  return true;
}

}  // namespace oxel::sg

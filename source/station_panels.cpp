#include "header/station_panels.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "header/menu_window_support.h"
#include "header/settings_window.h"
#include "header/varelo_model.h"
#include "header/varelo_project_data.h"
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/undo_manager.h"
#include "oxel/undoable_object.h"
#include "platform/window/virtual_keys.h"

namespace menu_windows {

using namespace oxel::oglui;

namespace {

struct resolution_entry {
  const char* text;
  int id;
  int width;
  int height;
};

// The projector presets; "1024x768 T" and the "T" sizes of 1280 are the
// codes of three heads side by side (10243, 12803).
constexpr resolution_entry projector_presets[] = {
    {"Custom", 40018, 0, 0},           {"500x500", 40009, 500, 500},
    {"PAL (720x576)", 40041, 720, 576}, {"NTSC (720x487)", 40042, 720, 487},
    {"1024x768", 40010, 1024, 768},    {"1024x768 T", 10003072, 10243, 768},
    {"1280x720", 40011, 1280, 720},    {"1280x768", 40012, 1280, 768},
    {"1280x768 T", 10003066, 12803, 768}, {"1280x1024 T", 10003067, 12803, 1024},
    {"1280x800", 10003023, 1280, 800}, {"1280x1024", 40013, 1280, 1024},
    {"1400x1050", 40014, 1400, 1050},  {"1440x900", 10003048, 1440, 900},
    {"1680x1050", 10003050, 1680, 1050}, {"1600x1200", 40015, 1600, 1200},
    {"1920x1080", 40016, 1920, 1080},  {"1920x1200", 40017, 1920, 1200}};

constexpr resolution_entry controller_presets[] = {
    {"Custom", 40038, 0, 0},            {"1024x768", 40022, 1024, 768},    {"2048x768", 40023, 2048, 768},
    {"1280x720", 40024, 1280, 720},     {"2560x720", 40025, 2560, 720},    {"1280x768", 40026, 1280, 768},
    {"2560x768", 40027, 2560, 768},     {"1280x800", 10003021, 1280, 800}, {"1280x1024", 40028, 1280, 1024},
    {"2560x1024", 40029, 2560, 1024},   {"1400x1050", 40030, 1400, 1050},  {"2800x1050", 40031, 2800, 1050},
    {"1440x900", 10003049, 1440, 900},  {"1680x1050", 10003005, 1680, 1050}, {"1920x1080", 40034, 1920, 1080},
    {"3840x1080", 40035, 3840, 1080},   {"1600x1200", 40032, 1600, 1200}, {"1920x1200", 40036, 1920, 1200},
    {"3200x1200", 40033, 3200, 1200},   {"3840x1200", 40037, 3840, 1200}};

// The counts seen by the last refresh; -1 before the first.
struct station_counters {
  int stations = -1;
  int outputs = -1;
  int scene_outputs = -1;
};
station_counters& counters() {
  static station_counters c;
  return c;
}

container* station_page() { return as_container(toolkit()->get_item(station_page_id, type_widget)); }

template <typename T>
T* find_in(container* c, int id, int type) {
  return c != nullptr ? dynamic_cast<T*>(c->find_item(id, type)) : nullptr;
}

std::vector<oxel::sg::primitive*> scene_outputs(oxel::varelo_model* model) {
  std::vector<oxel::sg::primitive*> out;
  oxel::sg::scene_graph* scene = scene_of(model);
  if (scene == nullptr) return out;
  std::vector<oxel::sg::primitive*> all = scene->get_primitive_list();
  for (int type : {oxel::sg::projector_type, oxel::sg::led_processor_type})
    for (oxel::sg::primitive* p : all)
      if (p->is_type_of(type)) out.push_back(p);
  return out;
}

std::string output_text(const varelo_output& output) { return output.name.empty() ? output.label : output.name; }

widget* size_row(container* parent, const char* caption, int id) {
  widget* row = make_box();
  row->set_layout_mode(1);
  row->set_margin(0);
  row->add_item(new label(caption, invalid_id));
  auto* field = new label("", id);
  field->set_editable(true);
  field->set_text_mode(3);
  field->set_style(15);
  field->set_size(60, default_item_height);
  row->add_item(field);
  row->hide();
  parent->add_item(row);
  return row;
}

combo* make_output_combo(oxel::varelo_model* model, const std::string& key, int index, int linked) {
  auto* c = new combo(key + " " + std::to_string(index), output_combo_base + index);
  c->add_item(combo_item("no output", -1));
  for (oxel::sg::primitive* p : scene_outputs(model)) c->add_item(combo_item(p->get_label(), p->get_id()));
  c->set_selected_index(-1);
  c->set_selected_by_id(linked);
  return c;
}

void fill_output_combos(container* combos, oxel::varelo_model* model, varelo_data& station) {
  combos->delete_all_items(true);
  std::vector<varelo_output*> outputs = station.get_outputs();
  for (std::size_t i = 0; i < outputs.size(); ++i)
    combos->add_item(make_output_combo(model, station.get_ip_id(), static_cast<int>(i), outputs[i]->linked_output));
}

list_item* make_output_row(const varelo_output& output) {
  auto* row = new list_item(output_text(output), -1);
  row->set_icon(true, 23);
  row->set_style(output.linked_output == -1 ? unlinked_output_look : linked_output_look);
  return row;
}

// Every container of the page carries the station key, so its controls' events do.
void set_page_key(container* page, const std::string& key) { page->set_string_id_recursive(key, true, true); }

void build_outputs_block(container* column, oxel::varelo_model* model, varelo_data* station) {
  auto* outputs = new widget("Outputs", invalid_id, true, true, true);
  outputs->set_margin(0);
  set_content_width(*outputs, 266);
  auto* add = new button("add", add_output_id);
  add->set_width(60);
  // Its event asks the model's question (whether a projector comes with the output).
  outputs->add_item(add);
  auto* rows = new list("Output List", output_list_id, true, false, true);
  rows->set_editable(true);
  rows->set_items_size(140, 16);
  rows->set_size(150, 100);
  auto* combos = new widget("", output_combos_id, true, false, true);
  if (station != nullptr) {
    for (varelo_output* output : station->get_outputs()) rows->add_item(make_output_row(*output));
    fill_output_combos(combos, model, *station);
  }
  outputs->add_item(rows);
  outputs->add_item(combos);
  column->add_item(outputs);
}

void build_resolution_blocks(container* column) {
  auto* mosaic = new toggle("Mosaic Mode (manual)", 10100241, false);
  mosaic->set_width(160);
  mosaic->set_tooltip(
      "Enables Mosaic-Mode, single large OpenGL Context containing all configured outputs.\nThis is the fastest "
      "and most flexible configuration mode, please activate this option when using with nVidia Quadro "
      "Mosaic.\nIf disabled, will auto-create a window for each active gpu output.");
  column->add_item(mosaic);
  auto* msaa = new toggle("Anti Aliasing (MSAA)", 10003116, false);
  msaa->set_width(160);
  column->add_item(msaa);
  column->add_item(new line(160, 8, 1.0f, false, invalid_id));

  auto* projector = new widget("Output Resolution", output_resolution_widget_id, true, true, true);
  projector->set_margin(8);
  set_content_width(*projector, 160);
  auto* presets = new combo("Projector resolution", projector_resolution_id);
  for (const resolution_entry& e : projector_presets) presets->add_item(combo_item(e.text, e.id));
  projector->add_item(presets);
  size_row(projector, "Width : ", 40019);
  size_row(projector, "Height : ", 40020);
  size_row(projector, "Offset X : ", 40046);
  size_row(projector, "Offset Y : ", 40047);
  column->add_item(projector);

  auto* controller = new widget("Controller Resolution", controller_resolution_widget_id, true, true, true);
  controller->set_margin(8);
  set_content_width(*controller, 160);
  auto* sizes = new combo("Controller resolution", controller_resolution_id);
  for (const resolution_entry& e : controller_presets) sizes->add_item(combo_item(e.text, e.id));
  controller->add_item(sizes);
  size_row(controller, "Width : ", 40039);
  size_row(controller, "Height : ", 40040);
  column->add_item(controller);

  auto* sync = new widget("GPU Sync", gpu_sync_widget_id, true, true, true);
  sync->set_margin(8);
  sync->add_item(new toggle("auto_refresh", 10113749, false));
  sync->add_item(new button("refresh", 10113745));
  sync->add_item(new toggle("active", 10113746, false));
  sync->add_item(new toggle("external sync", 10113747, false));
  sync->add_item(new label("", 10113748));
  column->add_item(sync);
}

// Writes a number into a size field and shows or hides its row.
void show_field(container* page, int id, const std::string& text, bool shown) {
  auto* field = find_in<label>(page, id, type_label);
  if (field == nullptr) return;
  field->set_label(text);
  if (container* row = field->get_parent()) {
    if (shown)
      row->show();
    else
      row->hide();
  }
}

void select_preset(combo* c, const resolution_entry* begin, const resolution_entry* end, int w, int h) {
  c->set_selected_index(-1);
  for (const resolution_entry* e = begin; e != end; ++e)
    if (e->width == w && e->height == h && e->width != 0) c->set_selected_by_id(e->id);
}

void update_outputs(container* page, oxel::varelo_model* model, varelo_data& station) {
  auto* rows = find_in<list>(page, output_list_id, type_list);
  auto* combos = find_in<container>(page, output_combos_id, type_widget);
  if (rows == nullptr || combos == nullptr) return;
  std::vector<varelo_output*> outputs = station.get_outputs();
  const int count = static_cast<int>(outputs.size());
  const std::vector<oxel::sg::primitive*> targets = scene_outputs(model);
  if (count == counters().outputs) {
    for (int i = 0; i < count && i < rows->get_row_count(); ++i) {
      list_item* row = rows->get_list_item(i);
      row->set_label(output_text(*outputs[static_cast<std::size_t>(i)]));
      row->set_icon(true, 23);
      row->set_style(outputs[static_cast<std::size_t>(i)]->linked_output == -1 ? unlinked_output_look
                                                                               : linked_output_look);
    }
    if (static_cast<int>(targets.size()) == counters().scene_outputs) {
      for (int i = 0; i < count; ++i) {
        auto* c = find_in<combo>(combos, output_combo_base + i, type_combo);
        if (c == nullptr) continue;
        // Entry 1 onward: the projectors and LED processors, renamed in place.
        std::vector<combo_item> entries{combo_item("no output", -1)};
        for (oxel::sg::primitive* p : targets) entries.emplace_back(p->get_label(), p->get_id());
        c->clear();
        for (const combo_item& e : entries) c->add_item(e);
        c->set_selected_index(-1);
        c->set_selected_by_id(outputs[static_cast<std::size_t>(i)]->linked_output);
        c->set_label(station.get_ip_id() + " " + std::to_string(i));
      }
    } else {
      counters().scene_outputs = static_cast<int>(targets.size());
      fill_output_combos(combos, model, station);
    }
    return;
  }
  counters().outputs = count;
  counters().scene_outputs = static_cast<int>(targets.size());
  rows->clear();
  for (varelo_output* output : outputs) rows->add_item(make_output_row(*output));
  fill_output_combos(combos, model, station);
}


}  // namespace

void reset_station_panel_counters() { counters() = station_counters(); }

void build_station_panel(container* page, oxel::varelo_model* model) {
  if (page == nullptr) return;
  if (!OXEL_ASSERT(model != 0, "varelo_model_ != 0")) return;
  Varelo::data& data = model->get_data();
  page->delete_all_items(true);
  page->set_layout_mode(1);
  varelo_data* selected = data.get_selected_varelo_data();
  const std::string key = selected != nullptr ? selected->get_ip_id() : std::string();

  auto* selection = new widget("Varelo-Drevan Selection", station_selection_id, true, true, true);
  set_content_width(*selection, 160);
  auto* stations = new list("Varelo List", station_list_id, true, false, true);
  stations->set_items_size(140, 16);
  stations->set_size(150, 160);
  auto menu = std::make_shared<contextual_menu>("", 339);
  menu->add_button(menu_button("Sync From Server", 340));
  stations->set_contextual_menu(menu);
  const std::vector<std::string>& keys = data.get_station_keys();
  const std::string& local = data.get_local_varelo();
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == local) stations->add_item(new list_item("(local) " + keys[i], static_cast<int>(i)));
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] != local) stations->add_item(new list_item(keys[i], static_cast<int>(i)));
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == data.get_selected_varelo()) stations->select_item_by_custom_id(static_cast<int>(i));
  selection->add_item(stations);
  page->add_item(selection);

  auto* station = new widget(key, station_widget_id, true, true, true);
  station->set_margin(8);
  station->set_spacing(8);
  station->set_layout_mode(1);
  widget* first = make_box();
  first->set_margin(0);
  widget* second = make_box();
  second->set_margin(0);
  build_outputs_block(first, model, selected);
  build_resolution_blocks(second);
  station->add_item(first);
  station->add_item(second);
  page->add_item(station);
  set_page_key(page, key);
  counters().outputs = selected != nullptr ? selected->get_output_count() : -1;
  counters().scene_outputs = static_cast<int>(scene_outputs(model).size());
}

void update_station_panel(oxel::varelo_model* model) {
  if (!OXEL_ASSERT(model != 0, "varelo_model_ != 0")) return;
  container* page = station_page();
  if (page == nullptr) return;
  Varelo::data& data = model->get_data();
  // The key list follows the station map (a station added since it was made is listed).
  data.update_station_keys();
  const int station_count = static_cast<int>(data.get_station_keys().size());
  if (station_count != counters().stations) {
    counters().stations = station_count;
    build_station_panel(page, model);
  }
  const std::vector<std::string>& keys = data.get_station_keys();
  if (auto* stations = find_in<list>(page, station_list_id, type_list))
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == data.get_selected_varelo()) stations->select_item_by_custom_id(static_cast<int>(i));
  varelo_data* station = data.get_selected_varelo_data();
  if (station == nullptr) {
    set_page_key(page, "");
    return;
  }
  const ui_options& ui = station->ui;
  if (auto* w = find_in<container>(page, station_widget_id, type_widget)) w->set_label(station->get_ip_id());
  if (auto* t = find_in<toggle>(page, 10100241, type_toggle)) {
    t->set_enabled(true);
    t->set_value(!station->auto_window_creation);
  }
  if (auto* t = find_in<toggle>(page, 10003401, type_toggle)) {
    t->set_enabled(true);
    t->set_value(ui.draw_canvas_view);
  }
  if (auto* t = find_in<toggle>(page, 10100294, type_toggle)) {
    t->set_enabled(station->auto_window_creation);
    t->set_value(station->letter_boxed_window);
  }
  if (auto* t = find_in<toggle>(page, 10003116, type_toggle)) {
    t->set_enabled(true);
    t->set_value(station->msaa);
  }

  varelo_output* output = station->get_output(station->selected_output);
  auto* presets = find_in<combo>(page, projector_resolution_id, type_combo);
  if (presets != nullptr && find_in<label>(page, 40019, type_label) && find_in<label>(page, 40020, type_label)) {
    presets->set_selected_index(-1);
    int w = ui.projector_resolution_x;
    int h = ui.projector_resolution_y;
    if (ui.custom_projector_resolution) {
      presets->set_selected_by_id(40018);
      if (output != nullptr) {
        if (output->c_width >= 1) w = output->c_width;
        if (output->c_height > 0) h = output->c_height;
      }
      const bool shown = output != nullptr || station->auto_window_creation;
      show_field(page, 40019, std::to_string(w), shown);
      show_field(page, 40020, std::to_string(h), shown);
    } else {
      select_preset(presets, std::begin(projector_presets), std::end(projector_presets), w, h);
      show_field(page, 40019, std::to_string(w), false);
      show_field(page, 40020, std::to_string(h), false);
    }
  }
  const bool offsets = ui.custom_projector_resolution && !station->auto_window_creation && output != nullptr;
  show_field(page, 40046, offsets && output->o_x >= 0 ? std::to_string(output->o_x) : "", offsets);
  show_field(page, 40047, offsets && output->o_y >= 0 ? std::to_string(output->o_y) : "", offsets);

  if (auto* sizes = find_in<combo>(page, controller_resolution_id, type_combo)) {
    if (auto* w = find_in<container>(page, controller_resolution_widget_id, type_widget)) w->set_enabled(true);
    sizes->set_selected_index(-1);
    if (ui.custom_controller_resolution)
      sizes->set_selected_by_id(40038);
    else
      select_preset(sizes, std::begin(controller_presets), std::end(controller_presets), ui.controller_resolution_x,
                    ui.controller_resolution_y);
    show_field(page, 40039, std::to_string(ui.controller_resolution_x), ui.custom_controller_resolution);
    show_field(page, 40040, std::to_string(ui.controller_resolution_y), ui.custom_controller_resolution);
  }
  if (auto* w = find_in<container>(page, output_resolution_widget_id, type_widget))
    w->set_children_enabled(!station->auto_window_creation || station->letter_boxed_window);
  if (auto* w = find_in<container>(page, controller_resolution_widget_id, type_widget))
    w->set_children_enabled(ui.draw_canvas_view && !station->auto_window_creation);
  // No frame-lock board on this platform: periodic refresh off, synchronisation off.
  if (auto* b = find_in<button>(page, 10113745, type_button)) b->set_enabled(true);

  set_page_key(page, station->get_ip_id());
  update_outputs(page, model, *station);
}

void update_counters(oxel::varelo_model* model) {
  container* panel = as_container(toolkit()->get_item(317, type_any));
  if (panel == nullptr || model == nullptr) return;
  const std::vector<int> triplet = model->get_output_triplet();
  if (triplet.size() < 3) return;
  const std::pair<int, int> labels[] = {{319, triplet[1]}, {320, triplet[0]}, {321, triplet[2]}};
  for (const auto& [id, value] : labels)
    if (item* l = panel->find_item(id, type_label)) l->set_label(std::to_string(value));
}

void update_frame_rate_panel(oxel::varelo_model* model) {
  container* box = as_container(toolkit()->get_item(frame_rate_box_id, type_widget));
  if (box == nullptr || model == nullptr) return;
  oxel::show::show_interface* show = model->get_show();
  if (show == nullptr) return;
  if (auto* rates = find_in<combo>(box, 10003038, type_combo)) {
    const std::pair<int, int> entries[] = {{23976, 10113742}, {24000, 10003043}, {25000, 10003044},
                                           {29970, 10003045}, {30000, 10003046}, {50000, 10003094},
                                           {59940, 10113743}, {60000, 10003095}};
    const int rate = show->get_show_data().master_clock.get_frame_rate();
    for (const auto& [thousandths, id] : entries)
      if (thousandths == rate) rates->set_selected_by_id(id);
  }
  oxel::show::show_data& d = show->get_show_data();
  const std::pair<int, const oxel::timing::time*> times[] = {{10003118, &d.sequence_show_time},
                                                            {10003119, &d.composition_show_time},
                                                            {10003121, &d.region_show_time},
                                                            {10003120, &d.clip_show_time}};
  for (const auto& [id, time] : times)
    if (item* l = box->find_item(id, type_label)) l->set_label(time->to_string());
}

void update_sync_panel(oxel::varelo_model* model) {
  container* page = as_container(toolkit()->get_item(sync_page_id, type_widget));
  if (page == nullptr || model == nullptr) return;
  if (oxel::show::show_interface* show = model->get_show()) {
    const oxel::show::show_data& d = show->get_show_data();
    page->set_slider_value(10003203, d.time_code_sync_max_frame_offset, false);
    page->set_slider_value(10003204, d.audio_sync_max_frame_offset, false);
    page->set_slider_value(10003205, d.freerun_sync_max_frame_offset, false);
    // The clock's own network sync limits, where the page has items for them.
    page->set_slider_value(10003201, d.master_clock.get_network_sync_max_frame_offset(), false);
    page->set_slider_value(10003202, d.master_clock.get_network_sync_max_avg_frame_offset(), false);
    page->set_slider_value(10003208, d.master_clock.get_network_sync_max_system_time_frame_offset(), false);
  }
  page->set_toggle_value_by_id(10003206, model->get_data().accurate_vsync, false);
  if (item* l = page->find_item(10003207, type_label)) {
    std::ostringstream text;
    text << model->get_data().vsync_fps;
    l->set_label(text.str());
  }
}

void update_system_panel(oxel::varelo_model* model) {
  container* box = as_container(toolkit()->get_item(system_box_id, type_widget));
  if (box == nullptr || model == nullptr) return;
  if (auto* check = dynamic_cast<check_box*>(box->find_item(10003087, type_check_box)))
    check->set_value(model->get_local_station().ui.auto_move_windows);
}

void update_ui_options_panel() {
  oglui_interface* ui = toolkit();
  container* box = as_container(ui->get_item(ui_options_box_id, type_widget));
  if (box == nullptr) return;
  box->set_slider_value(302, std::max(1.0, static_cast<double>(ui->get_global_brightness())), false);
  box->set_slider_value(303, ui->get_widget_opacity(), false);
  box->set_slider_value(292, ui->get_snap_distance(), false);
  box->set_slider_value(337, ui->get_system_zoom(), false);
}

void update_undo_panel() {
  container* box = as_container(toolkit()->get_item(undo_box_id, type_widget));
  if (box == nullptr) return;
  box->delete_all_items(true);
  box->set_margin(10);
  set_content_width(*box, 160);
  oxel::undo_manager* undo = oxel::singleton<oxel::undo_manager>::get_instance();
  for (const std::string& name : undo->get_object_names()) {
    std::string shown = name;
    for (char& c : shown)
      if (c == '_') c = ' ';
    const oxel::undoable_object* object = undo->get_object(name);
    auto* t = new toggle(shown, 602, object != nullptr && object->is_undo_enabled());
    t->set_string_id(name);
    box->add_item(t);
  }
}

}  // namespace menu_windows

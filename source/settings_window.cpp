#include "header/settings_window.h"

#include <string>
#include <vector>

#include "header/menu_window_support.h"
#include "header/station_panels.h"
#include "header/varelo_model.h"
#include "header/varelo_project_data.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/ui/show_interface.h"

namespace menu_windows {

using namespace oxel::oglui;

namespace {

// A box whose background is drawn although it has no frame.
class filled_box : public widget {
 public:
  explicit filled_box(const std::string& name = {}, int id = invalid_id, bool framed = false)
      : widget(name, id, true, framed, true) {
    draw_background_ = true;
  }
};

widget* framed_box(const std::string& name, int id) { return new widget(name, id, true, true, true); }

line* separator(int width, int height) { return new line(width, height, 1.0f, false, invalid_id); }

template <typename T>
T* sized(T* it, int width, int height) {
  it->set_size(width, height);
  return it;
}

const std::array<oxel::show::clip_color, oxel::show::clip_kind_count>& clip_colors(oxel::varelo_model* model) {
  if (model != nullptr && model->get_show() != nullptr) return model->get_show()->get_show_data().default_clips_color;
  return oxel::show::get_default_clip_colors();
}

void color_button(item* b, const oxel::show::clip_color& c) {
  const color4 colour{c.r, c.g, c.b, c.a};
  b->set_colors(colour, colour);
}

container* create_system_box(oxel::varelo_model* model) {
  widget* box = framed_box("System", system_box_id);
  box->set_margin(10);
  box->set_max_size(200, box->get_max_size().y());
  box->set_layout_alignment(0, 0);
  const std::pair<const char*, int> buttons[] = {{"System Properties", 10003113},
                                                 {"Computer Management", 10003114},
                                                 {"NVIDIA Control Panel", 280},
                                                 {"Display Settings", 281},
                                                 {"Audio Volumes", 282}};
  for (const auto& [name, id] : buttons) box->add_item(sized(new button(name, id), 180, default_item_height));
  box->add_item(separator(180, 8));
  const bool move = model != nullptr && model->get_local_station().ui.auto_move_windows;
  box->add_item(sized(new check_box("Move OS Windows to Top Left", 10003087, move), 180, 16));
  return box;
}

container* create_ui_options_box() {
  oglui_interface* ui = toolkit();
  widget* box = framed_box("UI Options", ui_options_box_id);
  box->set_margin(10);
  box->set_min_size(200, 0);
  box->set_max_size(200, box->get_max_size().y());
  box->set_layout_alignment(0, 0);
  auto* focus = sized(new button("Set Network Focus", 10113750), 180, default_item_height);
  focus->set_tooltip("Sets application focus as foreground process/window, applies on all connected systems.");
  box->add_item(focus);
  auto* brightness = new slider("Brightness", 302, ui->get_global_brightness(), 0.1, 1.5);
  brightness->set_unclamped_edit(false);
  box->add_item(sized(brightness, 180, default_item_height));
  box->add_item(sized(new slider("Widget opacity", 303, ui->get_widget_opacity(), 0.0, 1.0), 180, default_item_height));
  box->add_item(sized(new slider("Snap distance", 292, ui->get_snap_distance(), 0.0, 20.0), 180, default_item_height));
  // The toolkit keeps its scale as the system zoom.
  box->add_item(sized(new slider("Display Scale", 337, ui->get_system_zoom(), 0.1, 3.0), 180, default_item_height));
  return box;
}

container* create_clip_colors_box(oxel::varelo_model* model) {
  widget* box = framed_box("Default Clip Colors", clip_colors_box_id);
  box->set_margin(10);
  box->set_min_size(160, 0);
  box->set_max_size(160, box->get_max_size().y());
  box->set_layout_alignment(0, 0);
  const auto& colors = clip_colors(model);
  for (int kind : default_color_clip_kinds()) {
    const std::string name = oxel::varelo_model::get_clip_kind_name(kind);
    auto* b = new button(name, clip_color_button_id);
    b->set_tooltip(name);
    b->set_string_id(std::to_string(kind));
    color_button(b, colors[static_cast<std::size_t>(kind)]);
    b->set_style(46);
    box->add_item(b);
  }
  box->add_item(separator(140, 8));
  box->add_item(new button("Reset Colors", 403));
  box->add_item(separator(140, 8));
  box->add_item(new button("Override All Clips", 404));
  return box;
}

// One combo's refresh of the Control page. Adding entries selects the first
// one, so the selection is cleared after every change of the entries.
void update_master_combo(combo& c, const std::vector<varelo_data*>& stations, const std::string& master) {
  const std::size_t n = stations.size();
  std::vector<combo_item> entries;
  if (c.get_item_count() == static_cast<int>(n + 2)) {
    for (int k = 0; k < c.get_item_count(); ++k) entries.push_back(*c.get_item(k));
    for (std::size_t i = 0; i < n; ++i)
      if (stations[i] != nullptr) entries[i + 2].name = stations[i]->get_ip_id();
  } else {
    entries = {combo_item("-inactive-", -1), combo_item("-default-", -1)};
    for (varelo_data* station : stations)
      if (station != nullptr) entries.emplace_back(station->get_ip_id(), -1);
  }
  c.clear();
  for (const combo_item& entry : entries) c.add_item(entry);
  c.set_selected_index(-1);
  for (std::size_t k = 2; k < entries.size(); ++k)
    if (entries[k].name == master) c.set_selected_index(static_cast<int>(k));
  if (master == "-inactive-")
    c.set_selected_index(0);
  else if (c.get_selected_index() < 0)
    c.set_selected_index(1);
}

}  // namespace

const std::array<int, 11>& default_color_clip_kinds() {
  static const std::array<int, 11> kinds = {0, 1, 3, 19, 15, 9, 5, 12, 13, 20, 21};
  return kinds;
}

void create_settings_window(oxel::varelo_model* model) {
  oglui_interface* ui = toolkit();
  if (ui->get_container(settings_window_id, type_tab_widget) != nullptr) return;
  auto* settings = new tab_widget("Settings", settings_window_id, true, true, false);
  settings->set_bar_height(18);
  settings->set_resize_grip_size(18);

  auto* station = new widget("Varelo", station_page_id, true, true, true);
  station->set_margin(10);
  station->set_layout_alignment(0, 0);
  build_station_panel(station, model);

  container* general = create_general_page(model);
  settings->add_tab(station);
  settings->add_tab(general);
  settings->add_tab(create_sync_page());
  settings->add_tab(create_control_page());
  ui->add_container(settings);
  update_undo_panel();
}

container* create_general_page(oxel::varelo_model* model) {
  auto* page = new widget("General", general_page_id, true, true, true);
  page->set_layout_alignment(0, 0);
  auto* outer = new filled_box();
  outer->set_margin(10);
  outer->set_layout_alignment(0, 0);
  widget* columns = make_box();
  columns->set_layout_mode(1);
  columns->set_layout_alignment(0, 0);

  widget* left = make_box();
  left->set_margin(0);
  left->add_item(create_system_box(model));
  left->add_item(create_ui_options_box());
  columns->add_item(left);
  columns->add_item(create_clip_colors_box(model));
  widget* right = make_box();
  right->set_margin(0);
  right->add_item(framed_box("Undo / Redo", undo_box_id));
  right->add_item(create_frame_rate_box());
  columns->add_item(right);

  outer->add_item(columns);
  page->add_item(outer);
  return page;
}

container* create_frame_rate_box() {
  auto* box = new widget("", frame_rate_box_id, true, false, true);
  widget* rate = framed_box("Frame rate", invalid_id);
  rate->set_margin(10);
  rate->set_min_size(160, 0);
  auto* rates = new combo("Frame rate", 10003038);
  rates->set_width(140);
  const std::pair<const char*, int> entries[] = {{"23.976 FPS", 10113742}, {"24 FPS", 10003043},
                                                 {"25 FPS", 10003044},     {"29.97 FPS", 10003045},
                                                 {"30 FPS", 10003046},     {"50 FPS", 10003094},
                                                 {"59.94 FPS", 10113743},  {"60 FPS", 10003095}};
  for (const auto& [text, id] : entries) rates->add_item(combo_item(text, id));
  rate->add_item(rates);
  box->add_item(rate);

  widget* timeline = framed_box("Timeline", invalid_id);
  timeline->set_margin(5);
  timeline->set_spacing(4);
  set_content_width(*timeline, 160);
  timeline->add_item(new label("Default values", invalid_id));
  timeline->add_item(separator(150, 8));
  const std::pair<const char*, int> rows[] = {
      {"Sequence : ", 10003118}, {"Composition : ", 10003119}, {"Region : ", 10003121}, {"Clip : ", 10003120}};
  for (const auto& [caption, id] : rows) {
    widget* row = make_box();
    row->set_layout_mode(1);
    row->set_margin(0);
    row->set_spacing(0);
    set_content_width(*row, 150);
    auto* name = new label(caption, invalid_id);
    name->set_position_policy(position_policy::middle_left);
    auto* time = new label("00:00:00:00", id);
    time->set_position_policy(position_policy::middle_right);
    time->set_editable(true);
    time->set_text_mode(5);
    time->set_style(15);
    row->add_item(name);
    row->add_item(time);
    timeline->add_item(row);
  }
  box->add_item(timeline);
  return box;
}

container* create_sync_page() {
  auto* page = new filled_box("Sync", sync_page_id);
  page->set_spacing(10);
  page->set_margin(10);
  page->set_layout_mode(1);
  page->set_layout_alignment(1, 0);

  auto* left = new filled_box();
  left->set_layout_alignment(1, 0);
  left->add_item(new label("Time Code Sync", invalid_id));
  left->add_item(separator(160, 8));
  left->add_item(new label("Max Frame Offset :", invalid_id));
  auto* offset = new slider("", 10003203, 2, 0, 10);
  offset->set_style(15);
  left->add_item(sized(offset, 160, 12));
  page->add_item(left);

  auto* right = new filled_box();
  right->set_layout_alignment(1, 0);
  right->add_item(new label("Accurate V-Sync", invalid_id));
  right->add_item(separator(180, 8));
  right->add_item(sized(new toggle("Enable", 10003206, false), 180, 16));
  right->add_item(new label("Refresh Rate [1-240 Hz] :", invalid_id));
  auto* rate = new label("60.0", 10003207);
  rate->set_editable(true);
  rate->set_text_mode(3);
  rate->set_style(15);
  right->add_item(sized(rate, 180, 16));
  page->add_item(right);
  return page;
}

container* create_control_page() {
  auto* page = new filled_box("Control", control_page_id);
  page->set_spacing(10);
  page->set_margin(10);
  page->set_layout_mode(1);
  page->set_layout_alignment(1, 0);
  const std::pair<const char*, int> boxes[] = {{"Auto Calib Control", autocalib_combo_id}, {"IO Control", io_combo_id}};
  for (const auto& [caption, id] : boxes) {
    auto* box = new filled_box();
    box->set_layout_alignment(1, 0);
    box->add_item(new label(caption, invalid_id));
    box->add_item(new combo("", id));
    page->add_item(box);
  }
  return page;
}

void update_control_page(oxel::varelo_model* model) {
  if (model == nullptr) return;
  item* found = toolkit()->get_item(control_page_id, type_widget);
  container* page = as_container(found);
  if (page == nullptr) return;
  Varelo::data& data = model->get_data();
  const std::vector<varelo_data*> stations = data.get_varelo_data_list();
  const std::pair<int, std::string> masters[] = {{autocalib_combo_id, data.get_autocalib_master()},
                                                 {io_combo_id, data.get_io_master()}};
  for (const auto& [id, master] : masters) {
    auto* c = dynamic_cast<combo*>(page->find_item(id, type_combo));
    if (c != nullptr) update_master_combo(*c, stations, master);
  }
}

void update_clip_colors(oxel::varelo_model* model) {
  container* box = as_container(toolkit()->get_item(clip_colors_box_id, type_widget));
  if (box == nullptr) return;
  const auto& colors = clip_colors(model);
  for (int kind = 0; kind < oxel::show::clip_kind_count; ++kind) {
    item* b = box->find_item_by_string_id(clip_color_button_id, std::to_string(kind), type_button);
    if (b != nullptr) color_button(b, colors[static_cast<std::size_t>(kind)]);
  }
}

}  // namespace menu_windows

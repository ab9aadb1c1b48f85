// The Primitive Presets widget of the editor: a page for plain primitives
// (speeds, the current key's pose and opacity, the key list) and a page for
// projectors, cameras and moving lights (keys, views, references, fixture
// presets), their refresh from the editor's device and the handling of their
// events on the primitives their selection text names; and the "Add
// Preset..." dialog.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/gl_skin_texture.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Item offsets from ui_id_base.
enum primitive_panel_offset : int {
  // An item's full id is ui_id_base plus its offset: the refresh adds the base to find an item and
  // the event handlers subtract it before their switch. The numbers are also used in range tests
  // and arithmetic, so a new item needs a value of its own outside the runs reserved below.
  properties = 16,
  plain_page = 17,
  device_page = 18,
  speed_t = 24,
  acc_t = 25,
  speed_r = 26,
  acc_r = 27,
  speed_s = 28,
  acc_s = 29,
  add_key_button = 30,
  locked_key = 31,
  key_list = 32,
  add_device_key = 33,
  device_key_list = 34,
  add_visibility_combo = 35,
  reference_combo = 36,
  visibility_list = 38,
  add_reference_view_button = 39,
  view_list = 40,
  preset_widget = 42,
  art_net = 51,
  caci_slider = 52,
  replace_reference_button = 66,
  fixture_preset_box = 67,
  add_fixture_preset = 68,
  fixture_preset_list = 69,
  save_fixture = 70,
  load_fixture = 71,
  visibility_drop = 72,
  hide_show_box = 79,
  hide_show_toggle = 80,
  opacity_slider = 81,
  opacity_duration_slider = 82,
  // First of nine consecutive offsets, 84 to 92: translate, rotate and scale, each as three
  // components. The refresh writes them as translate_x + 0, 3 or 6 plus the component, and
  // process_primitive_event decodes them the same way, so the run must stay unbroken and in this
  // order.
  translate_x = 84,
  scale_z = 92,
  reference_combo_b = 96,
  view_list_b = 97,
  led_properties = 100,
  add_quad_button = 101,
  quad_list = 102,
  view_mode_combo = 103,
  out_width = 104,
  out_height = 105,
  width_offset = 106,
  height_offset = 107,
  // Upper end of the range, starting at led_properties, that process_primitive_event offers to
  // process_led_processor_event. An LED control with an offset above this would not reach that
  // handler.
  led_last = 130,
  reset_moving_light = 131,
  add_select_preset = 132,
  add_preset_dialog = 133,
  new_name_label = 134,
  apply_button = 135,
  cancel_button = 136,
  reset_saved_pose = 137,
};

using oglui::toolkit;

// Decides which of the two pages the panel shows. The event code uses is_calibrated_device instead
// when it needs a projector key, so the two tests should not be swapped for each other.
bool is_device(const primitive& p) {
  const std::int32_t t = p.type();
  return t == projector_type || t == camera_type || t == moving_light_type || t == led_processor_type;
}

void refresh_view(primitive& p) {
  // Primitives of other types pass through untouched, so callers can use this after a key or view
  // change without testing the type first.
  if (p.is_type_of(virtual_camera_type))
    if (auto* camera = dynamic_cast<virtual_camera*>(&p)) camera->refresh();
}

// Moves element `from` towards `to` one swap at a time: moving down it ends
// just before `to`, moving up at `to`. The final position.
template <class Swap>
int move_stepwise(int from, int to, int count, Swap swap_with_next) {
  // A start outside the list makes no swap at all. The fixture preset list relies on this: its
  // first row is no preset and arrives here as -1.
  if (from < 0 || from >= count) return from;
  // The target may equal count, which stands for the place after the last element.
  to = std::clamp(to, 0, count);
  // The callback gets the lower index of the pair to swap. With count 5, moving 1 to 4 swaps at 1
  // and 2 and ends at 3; moving 3 to 1 swaps at 2 and 1 and ends at 1. Moving down by one, 1 to 2,
  // swaps nothing, since the element already stands just before 2.
  int at = from;
  if (to > from) {
    while (at < to - 1) swap_with_next(at++);
  } else {
    while (at > to) swap_with_next(--at);
  }
  return at;
}

// The skin icon that deletes a list row.
constexpr int delete_icon_style = 23;

// Fills the list with (label, custom id) rows: relabelled in place while the
// count holds, built again with delete icons otherwise.
void fill_list(oglui::list* rows, const std::vector<std::pair<std::string, int>>& entries, int selected_index) {
  // Callers pass the result of a cast straight in, so a list that is absent from the panel is
  // skipped here.
  if (rows == nullptr) return;
  // An equal count does not mean equal content: a reorder, a rename or a switch to another
  // primitive can leave the count as it was. So the rows are kept but brought up to date one by
  // one.
  if (rows->get_row_count() == static_cast<int>(entries.size())) {
    for (int i = 0; i < rows->get_row_count(); ++i) {
      oglui::list_item* row = rows->get_list_item(i);
      if (row == nullptr) continue;
      if (row->get_label() != entries[static_cast<std::size_t>(i)].first)
        row->set_label(entries[static_cast<std::size_t>(i)].first);
      // The id is written even when the label matches, because two keys may share a name and the
      // event handlers find a key by id.
      row->set_custom_id(entries[static_cast<std::size_t>(i)].second);
    }
  } else {
    // With a different count the old rows can't be matched to the entries, so the list starts
    // empty and the new rows are added in one call.
    rows->clear();
    std::vector<oglui::list_item*> made;
    for (const auto& [label, id] : entries) {
      auto* row = new oglui::list_item(label, id);
      row->set_icon(true, delete_icon_style);
      made.push_back(row);
    }
    rows->add_list_items(made);
  }
  // A row that is already selected is not selected again on a refresh. An index of -1 stands for
  // no selection and is passed on as it is.
  if (selected_index != rows->get_selected_index()) rows->select_item(selected_index);
}

// The skin picture that marks the row of the key (or fixture preset) the
// current scene preset names.
constexpr oglui::skin_style preset_mark_style = 50;
// The styles of a "Hide/Show" toggle that blocks and of one that does not.
constexpr int hide_show_blocking_style = 93;
constexpr int hide_show_plain_style = 15;
constexpr int preset_mark_state = 3;
constexpr double preset_mark_opacity = 0.8;

// Marks the row at `marked` with that picture and clears the picture of every
// other row; -1 marks none. Without the picture in the skin no row is marked.
void mark_row(oglui::list* rows, int marked) {
  if (rows == nullptr) return;
  oglui::skin_texture* found = nullptr;
  // The pointer starts as null and the cast of null is null, so a texture that is not found and
  // one of another class both end as "no picture" below.
  toolkit()->get_skin().find_texture(found, preset_mark_style, preset_mark_state);
  auto* picture = dynamic_cast<oglui::gl_skin_texture*>(found);
  // Rows survive a refresh when fill_list only relabels them, and with them an old mark. That is
  // why the loop visits the unmarked rows too. If the picture is null, the row at `marked` also
  // takes the clearing branch.
  for (int i = 0; i < rows->get_row_count(); ++i) {
    oglui::list_item* row = rows->get_list_item(i);
    if (row == nullptr) continue;
    if (i == marked && picture != nullptr)
      row->set_icon_texture(picture->get_texture(), preset_mark_opacity);
    else if (row->get_icon_texture().is_valid())
      row->clear_icon();
  }
}

}  // namespace

std::string sg_animation_key_interface::get_panel_selection_text() {
  std::vector<std::int32_t> ids;
  if (sg_ != nullptr) {
    // Task mode 1 takes the animation selection; other modes take the selected primitives.
    const bool animation = sg_->sg_ui_.task_mode == 1;
    for (primitive* p : animation ? sg_->get_animation_selection() : sg_->get_selected_primitives())
      ids.push_back(p->get_id());
    // With nothing selected the text names the editor's device, the same primitive the panel
    // displays, so the controls still act on what is shown.
    if (ids.empty())
      if (primitive* device = get_editor_device()) ids.push_back(device->get_id());
  }
  // Without a scene graph or a device the id list is empty. The second argument is the user data,
  // which stays empty here; the hide/show toggles build their own text to fill it.
  return make_selection_string(ids, "");
}

// Pushes the state of the editor's device into the widgets, one way. Plain primitives are finished
// at an early return; devices go on to the key, view, fixture preset and visibility lists, and LED
// processors last to their own controls.
void sg_animation_key_interface::update_primitive_preset_panel() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || sg_ == nullptr) return;
  const int b = ui_id_base;
  // The properties widget serves as the sign that the panel has been built; without it there is
  // nothing to refresh.
  if (ui->get_item(b + properties, oglui::type_widget) == nullptr) return;
  const auto item_at = [&](int offset, int type) { return ui->get_item(b + offset, type); };
  const auto as_list = [&](int offset) { return dynamic_cast<oglui::list*>(item_at(offset, oglui::type_list)); };
  const auto show = [&](int offset, bool visible, bool enabled) {
    if (oglui::item* it = item_at(offset, oglui::type_widget)) {
      it->set_visible(visible);
      it->set_enabled(enabled);
    }
  };
  primitive* p = get_editor_device();
  // With no primitive the plain page stays visible but disabled, so the panel does not collapse.
  // Its sliders keep their last values.
  if (p == nullptr) {
    show(plain_page, true, false);
    show(device_page, false, false);
    return;
  }
  const bool device = is_device(*p);
  // The two calls use opposite conditions, so exactly one page is visible at a time.
  show(plain_page, !device, true);
  show(device_page, device, true);
  const int selected = static_cast<int>(sg_->get_selected_primitives().size());
  primitive_animation_key_set& keys = p->get_animation_keys();
  std::vector<std::pair<std::string, int>> key_rows;
  // Stays -1 if no key carries current_id, and the list then gets no selection. Keys are matched
  // by id, while the lists select by index.
  int current_key = -1;
  for (int i = 0; i < keys.get_key_count(); ++i) {
    key_rows.emplace_back(keys.get_key(i)->name, keys.get_key(i)->id);
    if (keys.get_key(i)->id == keys.current_id) current_key = i;
  }
  if (!device) {
    const auto slider = [&](int offset, double v) {
      if (auto* s = dynamic_cast<oglui::slider*>(item_at(offset, oglui::type_slider))) s->set_value(v, false);
    };
    slider(speed_t, p->get_max_speed_t());
    slider(speed_r, p->get_max_speed_r());
    slider(speed_s, p->get_max_speed_s());
    // Without a current key the pose and opacity sliders are left as they were.
    if (primitive_animation_key* key = keys.get_current_key()) {
      slider(opacity_slider, key->opacity);
      slider(opacity_duration_slider, key->opacity_dur);
      // For c = 1 this sets offsets 85, 88 and 91: the second component of translate, rotate and
      // scale.
      for (int c = 0; c < 3; ++c) {
        slider(translate_x + c, key->translate[c]);
        slider(translate_x + 3 + c, key->rotate[c]);
        slider(translate_x + 6 + c, key->scale[c]);
      }
    }
    if (auto* locked = dynamic_cast<oglui::toggle*>(item_at(locked_key, oglui::type_toggle)))
      locked->set_value(keys.auto_save_locked);
    fill_list(as_list(key_list), key_rows, current_key);
    return;
  }
  // The key and fixture preset the current scene preset names for the device.
  scene_state_key* preset = get_current_scene_preset();
  // Null when there is no current scene preset or it has no entry for this device; the marking
  // loops below then find nothing and the marks are cleared.
  scene_animation_key_data* entry = preset != nullptr ? preset->find_entry(p->get_id()) : nullptr;
  if (oglui::list* rows = as_list(device_key_list)) {
    // Filling comes before marking, as fill_list may replace the rows and mark_row works on the
    // rows it finds. Selection and mark are separate: the selection is the key set's current key,
    // the mark is the key the scene preset names.
    fill_list(rows, key_rows, current_key);
    int marked = -1;
    for (int i = 0; entry != nullptr && i < keys.get_key_count(); ++i)
      if (keys.get_key(i)->id == entry->primitive_animation_key_id) marked = i;
    mark_row(rows, marked);
    // The rows belong to this one device, whereas an event is applied to each primitive its
    // selection text names. With more than one primitive selected the list is therefore disabled.
    rows->set_enabled(selected <= 1);
  }
  show(led_properties, p->type() == led_processor_type, true);
  show(fixture_preset_box, p->type() != led_processor_type, true);
  show(art_net, p->type() == moving_light_type, true);
  projector_animation_key* key = p->get_current_projector_key();
  if (key != nullptr) {
    std::vector<std::pair<std::string, int>> views;
    // A view whose reference id finds no primitive is listed as "Manual" with id -1. It still
    // takes a row, so that row indices match view indices; cur_vc and the view events depend on
    // that.
    for (view_control& v : key->get_views()) {
      primitive* reference = sg_->get_primitive(v.get_prim_ref_id());
      views.emplace_back(reference != nullptr ? reference->get_label() : "Manual",
                         reference != nullptr ? reference->get_id() : -1);
    }
    fill_list(as_list(view_list), views, key->cur_vc);
    // The extra first row shifts the presets down by one: cur_fd = -1 selects row 0 and preset 2
    // sits in row 3. The row's custom id holds the preset's index, not its own id, with -1 for the
    // extra row.
    std::vector<std::pair<std::string, int>> fixtures{{"Reference Visibility", -1}};
    for (std::size_t i = 0; i < key->fix_presets.size(); ++i)
      fixtures.emplace_back(key->fix_presets[i].name, static_cast<int>(i));
    if (oglui::list* rows = as_list(fixture_preset_list)) {
      fill_list(rows, fixtures, key->cur_fd + 1);
      int marked = -1;
      // The scene preset stores the preset's id, so the search compares ids and turns the index it
      // finds into a row by adding 1. A negative stored id means no preset is named, and no row is
      // marked.
      for (std::size_t i = 0; entry != nullptr && entry->fix_preset_id >= 0 && i < key->fix_presets.size(); ++i)
        if (key->fix_presets[i].id == entry->fix_preset_id) marked = static_cast<int>(i) + 1;
      mark_row(rows, marked);
      rows->set_enabled(selected <= 1);
    }
    std::vector<std::pair<std::string, int>> seen;
    // The current fixture data's list takes precedence, then the current view's own list. With
    // neither, the pointer stays null and the visibility rows keep their last content, while the
    // toggles are given an empty list.
    const fix_data* data = key->get_current_fix_data();
    const std::vector<visibility_entry>* list =
        data != nullptr ? &data->visibility_list
                        : (key->get_current_view() != nullptr ? &key->get_current_view()->get_visibility_list() : nullptr);
    if (list != nullptr)
      for (const visibility_entry& entry : *list)
        if (primitive* shown = sg_->get_primitive(entry.id)) seen.emplace_back(shown->get_label(), entry.id);
    fill_list(as_list(visibility_list), seen, -1);
    // The view's own list (no fixture preset chosen) shows but cannot be switched.
    update_hide_show_toggles(list, key->get_fix_data(key->cur_fd) != nullptr);
  }
  // The visibility combo offers the surfaces; its first entry always shows.
  if (auto* additions = dynamic_cast<oglui::combo*>(item_at(add_visibility_combo, oglui::type_combo))) {
    // Filled afresh on each refresh so that it follows the scene's surfaces. It works as a command
    // menu rather than a setting: the selection goes back to the first entry, and an event
    // carrying that entry's id adds nothing unless the id finds a primitive.
    additions->clear();
    additions->add_item(oglui::combo_item("add primitive", -1));
    for (const std::int32_t id : sg_->get_surface_ids())
      if (primitive* surface = sg_->get_primitive(id)) additions->add_item(oglui::combo_item(surface->get_label(), id));
    additions->set_selected_by_id(-1);
  }
  if (auto* references = dynamic_cast<oglui::combo*>(item_at(reference_combo, oglui::type_combo))) {
    references->clear();
    // An LED processor maps existing primitives, so its reference combo has no "Manual" entry.
    if (p->type() != led_processor_type) references->add_item(oglui::combo_item("Manual", -1));
    for (const std::int32_t id : sg_->get_surface_ids())
      if (primitive* surface = sg_->get_primitive(id)) references->add_item(oglui::combo_item(surface->get_label(), id));
    // Clearing the combo loses its selection, so the choice is restored from the member that the
    // add and replace buttons also read.
    references->set_selected_by_id(reference_primitive_id);
  }
  if (auto* slider = dynamic_cast<oglui::slider*>(item_at(caci_slider, oglui::type_slider)))
    slider->set_value(caci, false);
  if (auto* processor = dynamic_cast<led_processor*>(p)) {
    if (auto* led_key = dynamic_cast<led_processor_animation_key*>(keys.get_current_key())) {
      // The views list shows the primitives the processor maps.
      std::vector<std::pair<std::string, int>> mapped;
      // The test for a negative value keeps the first match if an id occurs twice: for ids 7, 9, 7
      // with 7 current, row 0 is selected and not row 2.
      int current = -1;
      for (const std::int32_t id : led_key->get_primitive_ids()) {
        primitive* shown = sg_->get_primitive(id);
        if (id == led_key->get_current_primitive_id() && current < 0) current = static_cast<int>(mapped.size());
        // An id whose primitive can't be found still gets a row with an empty label. Skipping it
        // would shift the later rows, and the delete event removes a mapped id by its row index.
        mapped.emplace_back(shown != nullptr ? shown->get_label() : "", id);
      }
      fill_list(as_list(view_list), mapped, current);
      update_led_processor_panel(*processor, *led_key);
    }
  }
}

// Keeps one toggle per visibility entry, reusing the toggles while their number fits. The toolkit
// must exist at this point; the panel refresh has checked that before it calls here.
void sg_animation_key_interface::update_hide_show_toggles(const std::vector<visibility_entry>* entries,
                                                          bool editable) {
  oglui::oglui_interface* ui = toolkit();
  auto* box = dynamic_cast<oglui::container*>(ui->get_item(ui_id_base + hide_show_box, oglui::type_widget));
  if (box == nullptr || sg_ == nullptr) return;
  // Stands in for a null list, so that case runs through the same path as an empty one and takes
  // away the remaining toggles.
  const std::vector<visibility_entry> none;
  const std::vector<visibility_entry>& shown = entries != nullptr ? *entries : none;
  std::vector<oglui::item*> toggles = box->get_items();
  if (toggles.size() != shown.size()) {
    box->remove_items(toggles, true);
    // One square per row of the visibility list beside them, so that the
    // column keeps to its least width and the list's names show whole.
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // The toggles share one id, so the id alone can't tell them apart in an event. The string id
      // set further down does that.
      auto* toggle = new oglui::toggle("b", ui_id_base + hide_show_toggle, false);
      toggle->set_size(oglui::default_item_height, oglui::default_item_height);
      box->add_item(toggle);
    }
    // Read again because the earlier copy still holds the items that were just removed.
    toggles = box->get_items();
  }
  // Each toggle names the selection and, as user data, its primitive.
  std::string ignored;
  // The panel text is parsed back into ids because the text must be composed anew for each toggle,
  // with that toggle's entry as its user data.
  std::vector<std::int32_t> selection;
  for (primitive* p : parse_selection(*sg_, get_panel_selection_text(), ignored)) selection.push_back(p->get_id());
  for (std::size_t i = 0; i < shown.size() && i < toggles.size(); ++i) {
    auto* toggle = dynamic_cast<oglui::toggle*>(toggles[i]);
    if (toggle == nullptr) continue;
    const visibility_entry& entry = shown[i];
    // Null for an id that finds no primitive and for a primitive that is not an object; the toggle
    // is then disabled, though it still shows the entry's stored state.
    auto* shape = dynamic_cast<object*>(sg_->get_primitive(entry.id));
    // An object whose blending mode is "Blocker" always blocks.
    const bool blocking_object = shape != nullptr && shape->is_blocker();
    const bool blocks = entry.blocker || blocking_object;
    toggle->set_value(blocks);
    toggle->set_style(blocks ? hide_show_blocking_style : hide_show_plain_style);
    // Off as well for an object that blocks by itself, since changing the entry's flag would not
    // alter the result.
    toggle->set_enabled(editable && shape != nullptr && !blocking_object);
    // For entry 12 the user data is "12". process_device_event turns it back into a number and
    // looks up the visibility entry with that id.
    toggle->set_string_id(make_selection_string(selection, std::to_string(entry.id)));
  }
}

void sg_animation_key_interface::update_led_processor_panel(led_processor& p, led_processor_animation_key& key) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const int b = ui_id_base;
  const auto slider = [&](int offset, double v) {
    if (auto* s = dynamic_cast<oglui::slider*>(ui->get_item(b + offset, oglui::type_slider))) s->set_value(v, false);
  };
  slider(out_width, p.out_w);
  slider(out_height, p.out_h);
  slider(width_offset, p.w_off);
  slider(height_offset, p.h_off);
  if (auto* modes = dynamic_cast<oglui::combo*>(ui->get_item(b + view_mode_combo, oglui::type_combo)))
    modes->set_selected_by_id(p.coordinate_mode);
  std::vector<std::pair<std::string, int>> quads;
  for (int i = 0; i < key.get_quad_count(); ++i) quads.emplace_back(key.get_quad(i)->name, key.get_quad(i)->id);
  // A null cast is fine here, as fill_list returns at once. The quad's id goes into the row, but
  // the quad events use the row index, so the rows must keep the order of the key's quads.
  fill_list(dynamic_cast<oglui::list*>(ui->get_item(b + quad_list, oglui::type_list)), quads, key.cur_q);
}

// Returns true if the event was used up. False, as for a primitive or current key of another kind,
// lets process_primitive_event try its later handlers.
bool sg_animation_key_interface::process_led_processor_event(primitive& p, oglui::event& e) {
  auto* processor = dynamic_cast<led_processor*>(&p);
  auto* key = processor != nullptr ? dynamic_cast<led_processor_animation_key*>(p.get_current_key()) : nullptr;
  if (key == nullptr) return false;
  switch (e.id - ui_id_base) {
    // The current quad is handed over as the basis for the new one.
    case add_quad_button: key->add_quad(key->get_current_quad()); return true;
    case quad_list:
      if (e.event_type == oglui::event_type::selection_changed) {
        key->cur_q = e.i_value;
      } else if (e.event_type == oglui::event_type::rename) {
        // The index is checked through get_quad, and an empty name is ignored so that the quad
        // keeps its old one.
        if (led_processor_quad* quad = key->get_quad(e.i_value))
          if (!e.s_value.empty()) quad->name = e.s_value;
      } else if (e.event_type == oglui::event_type::button_pressed) {
        key->remove_quad(e.i_value);
      } else if (e.event_type == oglui::event_type::selection_moved) {
        // Like the other lists: neighbours swap one step at a time; the
        // current quad index stays as it is.
        move_stepwise(e.i_value, static_cast<int>(e.a_data + e.c_data), key->get_quad_count(),
                      [key](int at) { std::swap(*key->get_quad(at), *key->get_quad(at + 1)); });
      } else {
        return false;
      }
      return true;
    case view_mode_combo: processor->coordinate_mode = e.i_value; return true;
    case out_width: processor->out_w = e.d_value; return true;
    case out_height: processor->out_h = e.d_value; return true;
    case width_offset: processor->w_off = e.d_value; return true;
    case height_offset: processor->h_off = e.d_value; return true;
    default: return false;
  }
}

// Builds the dialog on first use and finds it by id afterwards. Hiding leaves it in place, so
// later calls only update its selection text, visibility and position.
void sg_animation_key_interface::show_add_preset_dialog(bool show, const std::string& string_id) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const int b = ui_id_base;
  auto* dialog = dynamic_cast<oglui::widget*>(ui->get_item(b + add_preset_dialog, oglui::type_widget));
  if (dialog == nullptr) {
    dialog = new oglui::widget("Add Preset...", b + add_preset_dialog, false, true, false);
    dialog->set_margin(10);
    dialog->set_spacing(10);
    ui->add_container(dialog);
    // The shortcuts carry the ids of the two buttons, so a key press and a click end in the same
    // cases of process_primitive_event.
    ui->add_key_shortcut(dialog->get_id(), oglui::key_shortcut("Apply", "Add Preset", 13, b + apply_button,
                                                               bit_field<std::uint32_t>(2u), false));
    ui->add_key_shortcut(dialog->get_id(), oglui::key_shortcut("Cancel", "Add Preset", 27, b + cancel_button,
                                                               bit_field<std::uint32_t>(2u), false));
    dialog->add_item(new oglui::label("Preset Name : ", oglui::invalid_id));
    // The label takes the stored name when the dialog is built. Edits then travel the other way:
    // the label's event writes new_preset_name, which Apply reads.
    auto* name = new oglui::label(new_preset_name, b + new_name_label);
    name->set_editable(true);
    name->set_style(15);
    dialog->add_item(name);
    auto* row = new oglui::widget("", oglui::invalid_id, true, false, true);
    row->set_layout_mode(1);
    row->add_item(new oglui::button("Apply", b + apply_button));
    row->add_item(new oglui::button("Cancel", b + cancel_button));
    dialog->add_item(row);
  }
  // Done on each call, as the dialog outlives the selection it was opened for. The children need
  // the text too, because Apply and Cancel act on the primitives named in their own event.
  dialog->set_string_id_recursive(string_id, true, true);
  dialog->set_visible(show);
  // Centres the dialog on the mouse: at x = 500 with a width of 200 its left edge lands on 400.
  const oglui::vector2i at = ui->get_mouse_position();
  dialog->set_position(at.x() - dialog->get_width() / 2, at.y() - dialog->get_height() / 2);
}

// Runs the event on each primitive its text names and returns true if at least one of them handled
// it. The handlers are tried in order: the common switch, the pose sliders, the LED controls, the
// LED processor's use of the shared view controls, and last process_device_event.
bool sg_animation_key_interface::process_primitive_event(oglui::event& e) {
  if (sg_ == nullptr) return false;
  const int offset = e.id - ui_id_base;
  std::string user_data;
  bool applied = false;
  for (primitive* p : parse_selection(*sg_, e.string_id, user_data)) {
    primitive_animation_key_set& keys = p->get_animation_keys();
    primitive_animation_key* current = keys.get_current_key();
    // Null for primitives that are not calibrated devices, which keeps them out of
    // process_device_event at the end of the loop.
    projector_animation_key* key = is_calibrated_device(*p) ? p->get_current_projector_key() : nullptr;
    // Assumed true, so a case must clear it to let later handlers see the event. Cases that ignore
    // their value, such as a negative speed or a missing current key, still count as handled.
    bool done = true;
    switch (offset) {
      case speed_t: if (e.d_value >= 0.0) p->set_max_speed_t(e.d_value); break;
      case acc_t: if (e.d_value >= 0.0) p->set_max_acc_t(e.d_value); break;
      case speed_r: if (e.d_value >= 0.0) p->set_max_speed_r(e.d_value); break;
      case acc_r: if (e.d_value >= 0.0) p->set_max_acc_r(e.d_value); break;
      case speed_s: if (e.d_value >= 0.0) p->set_max_speed_s(e.d_value); break;
      case acc_s: if (e.d_value >= 0.0) p->set_max_acc_s(e.d_value); break;
      case opacity_slider: if (current != nullptr) current->opacity = e.d_value; break;
      case opacity_duration_slider: if (current != nullptr) current->opacity_dur = e.d_value; break;
      case add_key_button:
      case add_device_key:
        keys.add_key("");
        // Saved after the key is added, so that the scene preset is written from the changed key
        // set.
        save_current_scene_preset();
        break;
      case new_name_label: new_preset_name = e.s_value; break;
      case apply_button:
        keys.add_key(new_preset_name);
        save_current_scene_preset();
        show_add_preset_dialog(false, e.string_id);
        break;
      case cancel_button: show_add_preset_dialog(false, e.string_id); break;
      case locked_key: keys.auto_save_locked = e.b_value; break;
      case key_list:
      case device_key_list:
        if (e.event_type == oglui::event_type::button_pressed) {
          keys.remove_key(e.caller_id);
          // Deleting the last key puts an unnamed one in its place, so a key set emptied from the
          // list does not stay without keys.
          if (keys.get_key_count() == 0) keys.add_key("");
          refresh_view(*p);
        } else if (e.event_type == oglui::event_type::rename) {
          if (primitive_animation_key* named = keys.find_key(e.caller_id)) named->name = e.s_value;
        } else if (e.event_type == oglui::event_type::selection_changed) {
          // Remembered because the line after it overwrites the id. Choosing the row that is
          // already current still saves and refreshes, but does not apply the preset entry again.
          const std::int32_t before = keys.current_id;
          keys.current_id = e.caller_id;
          save_current_scene_preset();
          if (keys.current_id != before) apply_preset_entry(p, nullptr);
          refresh_view(*p);
        } else if (e.event_type == oglui::event_type::selection_moved) {
          // The list reports the target in two parts, which are added and cut to a whole index.
          // The keys then move by neighbour swaps, so the other keys keep their relative order.
          move_stepwise(e.i_value, static_cast<int>(e.a_data + e.c_data), keys.get_key_count(),
                        [&keys](int at) { keys.move_key(at, false); });
        } else {
          done = false;
        }
        break;
      default: done = false; break;
    }
    if (!done && offset >= translate_x && offset <= scale_z && current != nullptr) {
      // Offset 88 gives (88 - 84) % 3 = 1, and 88 lies below 90 but not below 87, so the value
      // goes to rotate[1].
      const int c = (offset - translate_x) % 3;
      if (offset < translate_x + 3) current->translate[c] = e.d_value;
      else if (offset < translate_x + 6) current->rotate[c] = e.d_value;
      else current->scale[c] = e.d_value;
      done = true;
    }
    if (!done && offset >= led_properties && offset <= led_last) done = process_led_processor_event(*p, e);
    // LED processors share the add, replace and view list controls with projectors but apply them
    // to the mapped primitive ids. This must come before process_device_event, which would treat
    // the same offsets as views.
    if (!done && p->type() == led_processor_type) {
      if (auto* led_key = dynamic_cast<led_processor_animation_key*>(current)) {
        done = true;
        if (offset == add_reference_view_button) {
          if (sg_->get_primitive(reference_primitive_id) != nullptr) led_key->add_primitive_id(reference_primitive_id);
        } else if (offset == replace_reference_button) {
          // The current id is removed before the new one is added, so it is read while it still
          // names the primitive to be replaced.
          led_key->remove_primitive_id(led_key->get_current_primitive_id());
          if (sg_->get_primitive(reference_primitive_id) != nullptr) led_key->add_primitive_id(reference_primitive_id);
        } else if ((offset == view_list || offset == view_list_b) && e.event_type == oglui::event_type::button_pressed) {
          led_key->remove_primitive_at(e.i_value);
        } else {
          done = false;
        }
      }
    }
    if (!done && key != nullptr) done = process_device_event(*p, *key, e, user_data);
    // Accumulates over the loop: a primitive that does not handle the event can't undo the result
    // of an earlier one.
    applied = applied || done;
  }
  return applied;
}

// Handles the controls that work on a projector key: views, visibility and fixture presets. The
// user data matters to the hide/show toggles alone. Returning false reports an offset or event
// type that has no meaning here.
bool sg_animation_key_interface::process_device_event(primitive& p, projector_animation_key& key, oglui::event& e,
                                                     const std::string& user_data) {
  const int offset = e.id - ui_id_base;
  io::artnet* fixtures = singleton<io::artnet>::get_instance();
  // Takes the pan and tilt of the fixture the key is linked to, then has the key store its pose in
  // the same data. Null, as when no fixture preset is current, is accepted and changes nothing.
  const auto store_fixture_position = [&](fix_data* data) {
    if (data == nullptr) return;
    data->pan = fixtures->get_fixture_pan(key.fix_id);
    data->tilt = fixtures->get_fixture_tilt(key.fix_id);
    key.store_pose_in_fix_data(data);
  };
  const int type = e.event_type;
  switch (offset) {
    case view_list:
    case view_list_b:
      if (type == oglui::event_type::selection_changed) {
        key.cur_vc = e.i_value;
        refresh_view(p);
      } else if (type == oglui::event_type::button_pressed) {
        key.remove_view(e.i_value);
      } else if (type == oglui::event_type::selection_moved) {
        move_stepwise(e.i_value, static_cast<int>(e.a_data + e.c_data), key.get_view_count(),
                      [&key](int at) { key.move_view(at, false); });
      } else {
        return false;
      }
      return true;
    case visibility_list:
      if (type == oglui::event_type::button_pressed) {
        // Rows can be deleted from a fixture preset only. While the view's own list is shown there
        // is no fixture data, and the event is used up without effect.
        if (fix_data* data = key.get_current_fix_data()) data->remove_visibility_id(e.caller_id);
      } else if (type == oglui::event_type::drop) {
        // A drop goes through the scene graph to the current views and does not use the key passed
        // in.
        sg_->add_surfaces_to_current_views(e.l_value);
      } else {
        return false;
      }
      return true;
    case visibility_drop:
      if (type != oglui::event_type::drop) return false;
      sg_->add_surfaces_to_current_views(e.l_value);
      return true;
    case hide_show_toggle:
      // Both lookups may fail, for example when no fixture preset is current. Nothing changes
      // then, but the event still counts as handled.
      if (fix_data* data = key.get_current_fix_data())
        if (visibility_entry* entry = data->find_visibility_entry(std::atoi(user_data.c_str())))
          entry->blocker = e.b_value;
      return true;
    case add_visibility_combo:
      if (sg_->get_primitive(e.i_value) != nullptr) key.add_visibility_id(e.i_value);
      return true;
    case add_reference_view_button: add_reference_view(&p, reference_primitive_id); return true;
    case replace_reference_button: set_view_reference(&p, reference_primitive_id); return true;
    case fixture_preset_list:
      if (type == oglui::event_type::selection_changed) {
        // Undoes the shift of the extra first row: row 0 gives -1, the state without a fixture
        // preset, and row 3 gives preset 2.
        key.cur_fd = e.i_value - 1;
        save_current_scene_preset();
      } else if (type == oglui::event_type::rename) {
        // Here caller_id is used as an index into the presets, matching the custom id the refresh
        // gave the row.
        if (fix_data* data = key.get_fix_data(e.caller_id)) data->name = e.s_value;
      } else if (type == oglui::event_type::button_pressed) {
        // "Reference Visibility" (-1) is no fixture preset: its delete icon
        // removes nothing and leaves the current one.
        if (e.caller_id < 0) return true;
        key.remove_fix_data(e.caller_id);
        save_current_scene_preset();
      } else if (type == oglui::event_type::selection_moved) {
        // Rows are turned into preset indices by taking off 1 at both ends. Dragging the
        // "Reference Visibility" row gives a start of -1, which move_stepwise refuses, so that row
        // stays first.
        move_stepwise(e.i_value - 1, static_cast<int>(e.a_data) - 1, static_cast<int>(key.fix_presets.size()),
                      [&key](int at) { key.move_fix_data(at, false); });
      } else {
        return false;
      }
      return true;
    case add_fixture_preset:
      // The new preset is filled with the fixture's present position before the scene preset is
      // saved.
      store_fixture_position(key.add_fix_data());
      save_current_scene_preset();
      return true;
    case save_fixture: store_fixture_position(key.get_current_fix_data()); return true;
    case load_fixture: apply_preset_entry(&p, nullptr); return true;
    case reset_saved_pose:
      // The stored pose is reset first; the current view, if there is one, is then updated from
      // its calibration, relative to the parent's world matrix.
      key.reset_fix_data_pose();
      if (view_control* view = key.get_current_view()) view->update_from_calibration(p.get_parent_world_matrix());
      return true;
    case reset_moving_light:
      if (p.type() != moving_light_type) return false;
      sg_->sg_ui_.clear_moving_light_calibration(&p);
      return true;
    default: return false;
  }
}

// Gives the current projector key a view on the reference primitive, either by taking over a lone
// manual view or by adding one.
void sg_animation_key_interface::add_reference_view(primitive* p, std::int32_t reference_id) {
  if (p == nullptr || sg_ == nullptr || !is_calibrated_device(*p)) return;
  projector_animation_key* key = p->get_current_projector_key();
  if (key == nullptr) return;
  view_control* view = key->get_current_view();
  // A single view with reference id -1 is reused, so a key with one unassigned view does not end
  // up with a spare. With two views, or one that already has a reference, a new view is added and
  // the current one is left alone.
  if (key->get_view_count() != 1 || view == nullptr || view->get_prim_ref_id() != -1) view = &key->add_view();
  primitive* reference = sg_->get_primitive(reference_id);
  // Comes after the view has been chosen: an id that finds no primitive, as with "Manual", still
  // leaves the added view in place, without a reference.
  if (reference == nullptr) return;
  view->set_reference_primitive(reference, true);
  // The reference is entered in the view's own visibility list as well, so it shows up there
  // without a separate step.
  view->add_visibility_id(reference_id);
  calibration::calibration_3d_interface& calibration = view->get_calib_interface();
  if (p->type() == moving_light_type) {
    calibration.set_calibration_mode(1);
    // Links the calibration to the same fixture id from which pan and tilt are read when a preset
    // is stored.
    calibration.linked_fixture_id = key->fix_id;
  } else {
    calibration.set_calibration_mode(0);
  }
}

// Changes the reference of the current view and, unlike add_reference_view, neither adds a view
// nor touches the calibration mode.
void sg_animation_key_interface::set_view_reference(primitive* p, std::int32_t reference_id) {
  if (p == nullptr || sg_ == nullptr || !is_calibrated_device(*p)) return;
  projector_animation_key* key = p->get_current_projector_key();
  view_control* view = key != nullptr ? key->get_current_view() : nullptr;
  primitive* reference = sg_->get_primitive(reference_id);
  // Both must exist before anything is changed, so choosing "Manual" or an id that finds no
  // primitive leaves the view as it is.
  if (view == nullptr || reference == nullptr) return;
  view->set_reference_primitive(reference, false);
  view->add_visibility_id(reference_id);
}

}  // namespace oxel::sg

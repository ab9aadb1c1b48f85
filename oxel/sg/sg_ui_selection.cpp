// The editor's selection: the primitive list's events, the pick in the 3D
// view, the calibration device list with its "Solo" and "Hide/Show"
// buttons, the two list filters and the "3D Scene Search" window.
#include <algorithm>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

using oglui::toolkit;

// A null action is dropped here, so callers can hand over a builder's result directly: the
// builders return null while undo recording is off.
void push(std::unique_ptr<undo_action> action) {
  if (action) singleton<undo_manager>::get_instance()->push_action(std::move(action));
}

// Decides what the device list may show and what can become the default calibration display. LED
// processors count as devices here, although the calibration mark is kept only on what casts to
// projector.
bool is_device(const primitive& p) {
  return p.is_type_of(projector_type) || p.is_type_of(camera_type) || p.is_type_of(moving_light_type) ||
         p.is_type_of(led_processor_type);
}

// The word of the primitive's kind in its search text; the device list
// knows only the device words.
std::string kind_word(const primitive& p, bool devices_only) {
  // A default object gets this word only in the full search, so a filter on the device list cannot
  // match it. In the device list, a primitive that is no device ends with an empty word, which
  // search_text leaves out.
  if (!devices_only && p.type() == default_object_type) return "object screen";
  if (p.is_type_of(projector_type)) return "projector";
  if (p.is_type_of(camera_type)) return "camera";
  if (p.is_type_of(moving_light_type)) return "moving light";
  if (p.type() == led_processor_type) return "led processor";
  if (devices_only) return "";
  switch (p.type()) {
    case virtual_camera_type: return "virtual";
    case morvane_primitive_type: return "kalvex morvane tracking";
    case volumetric_model_type: return "volumetric fx";
    default: return "";
  }
}

// Label, model name, metadata and kind word, lower-cased and joined by
// spaces; a projector, camera or moving light adds the number of the
// fixture its current key drives.
std::string search_text(primitive& p, bool devices_only) {
  std::string text = string_utils::to_lower(p.get_label()) + " " + string_utils::to_lower(p.get_model_name()) + " " +
                     string_utils::to_lower(p.get_smd());
  const std::string kind = kind_word(p, devices_only);
  if (!kind.empty()) text.append(" ").append(kind);
  const std::int32_t t = p.type();
  // The fixture number comes from the current key, so the same device can match another number
  // once its key changes. Without a current key no number is added, and the device is still found
  // by its other words.
  if (t == projector_type || t == camera_type || t == moving_light_type)
    if (const projector_animation_key* key = p.get_current_projector_key()) {
      text += ' ';
      text += std::to_string(singleton<io::artnet>::get_instance()->get_fixture_fix_id(key->fix_id));
    }
  return text;
}

// Each word must occur somewhere in the text, as a substring and in free order: "cam 12" matches
// "front camera 112", since "cam" lies in "camera" and "12" in "112". With no words the loop never
// fails, so a blank filter lets everything through.
bool matches(const std::string& text, const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (text.find(w) == std::string::npos) return false;
  return true;
}

// The query is lower-cased because search_text lower-cases the label, model name and metadata; the
// substring test itself is case-sensitive.
std::vector<std::string> query_words(const std::string& query) {
  return string_utils::split(string_utils::to_lower(query), ' ', false);
}

// Reads the id lists that buttons and table events carry as text: "12|7" gives {12, 7}. Empty
// pieces are skipped, so empty text gives an empty list and not an id 0. A piece that does not
// start with a number becomes 0, as atoi returns.
std::vector<std::int32_t> ids_in(const std::string& text) {
  std::vector<std::int32_t> ids;
  for (const std::string& piece : string_utils::split(text, '|', false))
    if (!piece.empty()) ids.push_back(std::atoi(piece.c_str()));
  return ids;
}

// The reverse of ids_in: {12, 7} becomes "12|7", and an empty list becomes empty text. Order and
// duplicates are kept.
std::string joined(const std::vector<std::int32_t>& ids) {
  std::string text;
  for (const std::int32_t id : ids) {
    if (!text.empty()) text += '|';
    text += std::to_string(id);
  }
  return text;
}

// Points straight into the primitive, so the result must be used before the primitive can be
// removed. The casts turn a null primitive into null, so callers may pass an id lookup that
// failed; a primitive of another kind gives null too.
bool* hidden_flag(primitive* p) {
  if (auto* device = dynamic_cast<projector*>(p)) return &device->calibration_hidden;
  if (auto* processor = dynamic_cast<led_processor*>(p)) return &processor->calibration_hidden;
  return nullptr;
}

// Item ids of the search window, from the editor's base.
constexpr int search_window = 401;
constexpr int search_type_combo = 403;
constexpr int search_format_combo = 404;
constexpr int search_next = 405;
constexpr int search_previous = 406;
constexpr int search_table = 407;

// The format entries of "Default Object Filter" that name no model.
const char* const search_formats[] = {"All Types", "IDX", "XSI", "OBJ", "FBX"};

}  // namespace

// ---- Filters and matching ----

void sg_ui::match_primitives(const std::string& query, const std::vector<primitive*>& candidates,
                             std::vector<std::int32_t>& out) const {
  // Matches are appended in candidate order and out is not cleared, so the caller empties it
  // first, as filter_primitive_list and update_search_results do. The words are split once, ahead
  // of the loop.
  const std::vector<std::string> words = query_words(query);
  for (primitive* p : candidates)
    if (p != nullptr && matches(search_text(*p, false), words)) out.push_back(p->get_id());
}

void sg_ui::filter_primitive_list(const std::string& text) {
  dirty = true;
  search_filter = text;
  // The old ids go before the scene is checked, so that without a scene the filter shows nothing
  // instead of ids from an earlier one.
  filtered_primitive_ids.clear();
  if (sg_ != nullptr) match_primitives(text, sg_->get_primitive_list(), filtered_primitive_ids);
}

void sg_ui::filter_display_list(const std::string& text) {
  search_display_filter = text;
  filtered_display_ids.clear();
  if (sg_ == nullptr) return;
  // Uses the device form of the search text, where words such as "object screen" do not exist.
  // Primitives that are no devices are left out even when the filter is blank.
  const std::vector<std::string> words = query_words(text);
  for (primitive* p : sg_->get_primitive_list())
    if (is_device(*p) && matches(search_text(*p, true), words)) filtered_display_ids.push_back(p->get_id());
}

bool sg_ui::is_model_name_filter(const std::string& format_filter) {
  // True for text that is none of the fixed entries, which is then taken as a model's name. The
  // comparison is by content and case-sensitive: "OBJ" is a format, while "obj" would count as a
  // model name.
  return std::find(std::begin(search_formats), std::end(search_formats), format_filter) == std::end(search_formats);
}

// ---- Selection ----

void sg_ui::set_calibration_marks(const std::vector<std::int32_t>& ids) {
  // The ids replace the whole set of marks: a projector not in the list loses its mark, and an
  // empty list clears them all. Ids of primitives that do not cast to projector have no effect.
  if (sg_ == nullptr) return;
  for (primitive* p : sg_->get_primitive_list())
    if (auto* device = dynamic_cast<projector*>(p))
      device->selected_for_calibration = std::find(ids.begin(), ids.end(), p->get_id()) != ids.end();
}

void sg_ui::choose_default_calibration_display() {
  // An existing choice is never overridden, so this can be called repeatedly. Otherwise the marks
  // are cleared and the first device in the scene's list order is taken; a scene without devices
  // leaves no display chosen.
  if (sg_ == nullptr || get_selected_calibration_display() != nullptr) return;
  set_calibration_marks({});
  for (primitive* p : sg_->get_primitive_list())
    if (is_device(*p)) {
      set_selected_calibration_display(p->get_id());
      return;
    }
}

// Returns true when the command belongs to the selection, even if the handler then ignores the
// event; false leaves it to the caller. A new command needs a case here as well as in its handler.
bool sg_ui::run_selection_command(int c, oglui::event& e, bool undo_possible) {
  switch (c) {
    case 3: on_primitive_list_event(e, undo_possible); return true;
    case pick_command: on_pick_event(e, undo_possible); return true;
    case 1113: case 2340: case 2341: case 2342: case 2343: case 2377: case 2378:
      on_device_list_command(c, e);
      return true;
    case 2334: case 2335: case 2336: case 2337: {
      oglui::oglui_interface* ui = toolkit();
      // The commands come in pairs around one filter box: 2334 and 2335 use box 2334, 2336 and
      // 2337 use box 2336. The even command brings new filter text, the odd one puts the cursor in
      // the box.
      const int box = c <= 2335 ? 2334 : 2336;
      auto* label = ui != nullptr ? dynamic_cast<oglui::label*>(ui->get_item_in_container(
                                        ui_container_id, ui_id_base + box, oglui::type_label))
                                  : nullptr;
      if (c == 2334 || c == 2336) {
        if (c == 2334) filter_primitive_list(e.s_value);
        else filter_display_list(e.s_value);
        // Focus moves on to the filtered list only once the label has left edit mode; moving it
        // while the user still types would take the keyboard from the box.
        if (label != nullptr && !label->is_editing()) {
          if (c == 2334) focus_primitive_list();
          else if (oglui::item* list = ui->get_item_in_container(ui_container_id, ui_id_base + 1113, oglui::type_list))
            ui->set_focus_item(list);
        }
      } else if (!e.network_event && label != nullptr) {
        ui->set_focus_item(label);
        label->set_edit_mode(true);
      }
      return true;
    }
    default:
      // Of this range, on_search_command acts on 402 to 408; 400 and 401 reach its default branch
      // and do nothing, yet are reported as handled.
      if (c >= 400 && c <= 408) {
        on_search_command(c, e);
        return true;
      }
      return false;
  }
}

void sg_ui::on_primitive_list_event(oglui::event& e, bool undo_possible) {
  primitive* p = sg_->get_primitive(e.caller_id);
  switch (e.event_type) {
    case 0: {  // the row's remove button
      // The selected primitive is read before the removal, because the test below asks whether the
      // removed row was the selected one. After the removal p serves only as an address to compare
      // and must not be dereferenced.
      const primitive* single = sg_->get_selected_primitive();
      if (p != nullptr) sg_->remove_primitive(e.caller_id);
      if (single == p) {
        oglui::oglui_interface* ui = toolkit();
        auto* list = ui != nullptr ? dynamic_cast<oglui::list*>(
                                         ui->get_item_in_container(ui_container_id, ui_id_base + 3, oglui::type_list))
                                   : nullptr;
        // The row is looked up by id before update_oglui runs, so that its neighbours can still be
        // found. With row 4 removed, the selection goes to row 5, or to row 3 if there is no row
        // 5.
        const int row = list != nullptr ? list->get_index_by_custom_id(e.caller_id) : -1;
        if (row >= 0) {
          const oglui::list_item* next = list->get_list_item(row + 1);
          if (next == nullptr) next = list->get_list_item(row - 1);
          if (next != nullptr) {
            select_primitives({next->get_custom_id()});
            select_model(next->get_custom_id(), false);
          }
        }
      }
      focus_primitive_list();
      update_oglui();
      layout_view_panel();
      break;
    }
    case 7:  // label edited
      if (p == nullptr) break;
      {
        // The record must be written before set_label, since it is the state an undo returns to.
        // Without undo the saving is skipped altogether.
        const std::string before = undo_possible ? write_primitive_save({p}) : std::string();
        p->set_label(e.s_value);
        if (undo_possible) push(make_primitive_undo_action(before));
      }
      focus_primitive_list();
      break;
    case 13: {  // selection changed
      select_primitives(e.l_value_ids);
      // The event carries the whole new selection plus the row that caused it. If that row is no
      // longer in the list, the click deselected it and no model is made current, which -1 stands
      // for.
      const bool listed = std::find(e.l_value_ids.begin(), e.l_value_ids.end(), e.caller_id) != e.l_value_ids.end();
      select_model(listed ? e.caller_id : -1, false);
      update_oglui();
      layout_view_panel();
      break;
    }
    case 14: {  // rows dropped: they keep their place in the world
      // The record of the root is taken before anything moves, so one undo brings back both the
      // old parents and the old transforms.
      if (undo_possible) push(make_root_primitive_undo_action());
      struct kept_place {
        primitive* moved;
        const primitive* parent;
        math::matrix<4, 4, double> world;
      };
      // World matrices are read before the move, because a new parent changes what a local
      // transform means. A primitive at x = 2 under a parent at x = 10 stands at 12 in the world;
      // setting that matrix again after the move keeps it there. Ids that no longer exist are
      // skipped.
      std::vector<kept_place> places;
      for (const std::int32_t id : e.l_value_ids)
        if (primitive* moved = sg_->get_primitive(id))
          places.push_back({moved, moved->get_parent(), moved->get_world_matrix(true)});
      move_primitives(&sg_->get_root(), e.l_value_ids, static_cast<std::int32_t>(e.b_data), e.c_data > 0.5,
                      e.d_data > 0.5);
      // Only a primitive that got another parent is written back; one merely reordered under the
      // same parent keeps its local transform untouched.
      for (const kept_place& k : places)
        if (k.moved->get_parent() != k.parent) k.moved->set_world_matrix(k.world, true);
      break;
    }
    case 19: case 20:  // row collapsed or expanded
      if (p != nullptr) {
        p->children_collapsed = e.event_type == 19;
        p->invalidate();
      }
      break;
    default:
      break;
  }
}

void sg_ui::on_pick_event(oglui::event& e, bool undo_possible) {
  if (e.event_type != 13) return;
  // The record is made from the selection as it stands before the pick and is pushed after the
  // change, under the name that make_inverse_action and apply_action know as a selection.
  const std::string before = undo_possible ? write_primitive_selection(sg_->get_selected_primitives()) : std::string();
  // The sign of a_data chooses the mode: negative selects, zero or more aims the camera. When
  // selecting, a positive b_data adds to the selection.
  if (e.a_data < 0.0) {
    if (e.b_data <= 0.0) {
      e.l_value.push_back(e.i_value);
    } else {
      // An adding pick toggles, but the last selected primitive stays.
      e.l_value = sg_->get_selected_primitive_ids();
      const auto found = std::find(e.l_value.begin(), e.l_value.end(), e.i_value);
      if (found == e.l_value.end()) e.l_value.push_back(e.i_value);
      else if (e.l_value.size() >= 2) e.l_value.erase(found);
    }
    select_primitives(e.l_value);
    select_model(e.l_value.empty() ? -1 : e.i_value, e.b_value);
  } else {
    // An aim pick: the selected camera looks at the picked primitive (the
    // frame's pick names it by id, as for a selection pick).
    primitive* picked = sg_->get_primitive(e.i_value);
    // Aiming needs a selected virtual camera and a picked primitive that exists; otherwise nothing
    // moves. The target is the primitive's own origin carried into world space.
    if (auto* camera = dynamic_cast<virtual_camera*>(get_selected_primitive()); camera != nullptr && picked != nullptr)
      camera->look_at(picked->get_world_matrix(true).transform_point({0.0, 0.0, 0.0}));
  }
  if (undo_possible) push(make_named_undo_action(before, "primitives_undo_selection"));
}

void sg_ui::on_device_list_command(int c, oglui::event& e) {
  switch (c) {
    case 1113: {
      // The marks are set first because the next lines read the mark of the clicked device: it
      // becomes the selected display if it is marked now, and -1 clears the choice if the click
      // unmarked it.
      set_calibration_marks(e.l_value_ids);
      const auto* device = dynamic_cast<const projector*>(sg_->get_primitive(e.caller_id));
      set_selected_calibration_display(device != nullptr && device->selected_for_calibration ? e.caller_id : -1);
      break;
    }
    case 2340:
      if (bool* hidden = hidden_flag(sg_->get_primitive(std::atoi(e.string_id.c_str())))) *hidden = e.b_value;
      // Changing visibility by hand ends the solo state, here as in the "Hide/Show" commands
      // below.
      solo_display_id = -1;
      break;
    case 2377:
      // A local command names no device, so the id and the new state are filled in from the
      // selected display: with display 5 already solo the value is false and solo ends, with
      // another or none it is true. A network event is used with the id and value it brings. Both
      // then run the code of 2342.
      if (!e.network_event) {
        const primitive* display = get_selected_calibration_display();
        if (display == nullptr) break;
        e.string_id = std::to_string(display->get_id());
        e.b_value = solo_display_id != display->get_id();
      }
      [[fallthrough]];
    case 2342: solo_display_id = e.b_value ? std::atoi(e.string_id.c_str()) : -1; break;
    case 2378:
      // The local form acts on the marked projectors and writes their ids into the event, so that
      // it can share the code of 2343, which reads them from there.
      if (!e.network_event) {
        std::vector<std::int32_t> marked;
        for (const primitive* p : sg_->get_primitive_list())
          if (const auto* device = dynamic_cast<const projector*>(p); device != nullptr && device->selected_for_calibration)
            marked.push_back(p->get_id());
        e.string_id = joined(marked);
      }
      [[fallthrough]];
    case 2343:
      // Each flag is flipped on its own, so a mixed group stays mixed: one hidden and one shown
      // device swap states. An id listed twice would flip back. Ids without a hidden flag are
      // passed over.
      for (const std::int32_t id : ids_in(e.string_id))
        if (bool* hidden = hidden_flag(sg_->get_primitive(id))) *hidden = !*hidden;
      solo_display_id = -1;
      break;
    case 2341: refresh_device_list_buttons(e); break;
    default: break;
  }
}

void sg_ui::refresh_device_list_buttons(const oglui::event& e) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const auto find = [&](int offset) { return ui->get_item(ui_id_base + offset, oglui::type_any); };
  auto* list = dynamic_cast<oglui::list*>(find(1113));
  oglui::item* solo = find(2342);
  oglui::item* hide = find(2343);
  oglui::item* full = find(2344);
  oglui::item* merge = find(2381);
  oglui::item* clean = find(2387);
  // All six widgets must be there before one is touched, so a panel that is only partly built is
  // left as it is.
  if (list == nullptr || solo == nullptr || hide == nullptr || full == nullptr || merge == nullptr || clean == nullptr)
    return;
  // The enabled states follow one selected row, while the id lists further down cover all selected
  // rows. With no row selected, the states stay as they were.
  if (const oglui::list_item* row = list->get_selected_list_item()) {
    const std::int32_t id = row->get_custom_id();
    if (auto* solo_toggle = dynamic_cast<oglui::toggle*>(solo)) solo_toggle->set_value(id == solo_display_id);
    solo->set_string_id(std::to_string(id));
    if (const primitive* p = sg_->get_primitive(id)) {
      const bool busy = singleton<calibration::structured_light_auto_calibration>::get_instance()->is_busy();
      const bool camera = p->is_type_of(camera_type);
      const bool device = p->is_type_of(projector_type);
      // Cameras can be neither soloed nor hidden from here. The other two buttons are also locked
      // while the automatic calibration is busy.
      solo->set_enabled(!camera);
      hide->set_enabled(!camera);
      full->set_enabled((device || camera) && !busy);
      merge->set_enabled(device && !busy);
      merge->set_visible(config_singleton::get_static_menu_state(39));
    }
  }
  // For a network event the buttons keep the ids they carry; only a local event writes the local
  // selection into them.
  if (e.network_event) return;
  std::vector<std::int32_t> ids;
  for (const oglui::list_item* row : list->get_selected_items()) ids.push_back(row->get_custom_id());
  // The buttons carry the selected rows as "12|7", the form that ids_in reads back when 2343 runs.
  // The solo button is not in this list, as it holds the single id set above.
  for (oglui::item* button : {hide, full, merge, clean}) button->set_string_id(joined(ids));
}

// ---- The "3D Scene Search" window ----

void sg_ui::update_search_results() {
  scene_search.results.clear();
  if (sg_ == nullptr) return;
  std::vector<primitive*> candidates;
  // The type filter -1 stands for all types. A model's name in the format filter is used only
  // together with the default object type; with other types it has no effect.
  if (scene_search.type_filter == -1)
    candidates = sg_->get_primitive_list();
  else if (scene_search.type_filter == default_object_type && is_model_name_filter(scene_search.format_filter))
    candidates = sg_->get_primitives_by_model_name(scene_search.format_filter);
  else
    candidates = sg_->get_primitives_of_type(scene_search.type_filter);
  std::string query = scene_search.query;
  // A file format becomes one more search word: query "box" with "FBX" turns into "box .fbx", so
  // both parts must occur in the search text. "All Types" adds nothing.
  for (const char* format : {"IDX", "XSI", "OBJ", "FBX"})
    if (scene_search.format_filter == format) query += " ." + string_utils::to_lower(format);
  if (query.empty()) {
    for (const primitive* p : candidates) scene_search.results.push_back(p->get_id());
    return;
  }
  match_primitives(query, candidates, scene_search.results);
}

void sg_ui::open_scene_search() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  auto* window = dynamic_cast<oglui::widget*>(ui->get_item(ui_id_base + search_window, oglui::type_widget));
  // The window is built once and found again by its id on later calls, which only refresh and
  // raise it.
  if (window == nullptr) {
    const int x = ui->get_screen_width() / 2, y = ui->get_screen_height() / 2;
    window = new oglui::widget("3D Scene Search", ui_id_base + search_window, true, true, false, oglui::vector2i(x, y));
    build_scene_search_panel(window);
    ui->add_container(window);
    window->set_position(x, y);
  }
  // The results are computed before the table is filled, because update_search_window only shows
  // what scene_search already holds.
  update_search_results();
  update_search_window();
  ui->set_foreground_container(window);
}

void sg_ui::update_search_window() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || sg_ == nullptr) return;
  if (ui->get_item(ui_id_base + search_window, oglui::type_widget) == nullptr) return;
  if (auto* types = dynamic_cast<oglui::combo*>(ui->get_item(ui_id_base + search_type_combo, oglui::type_combo)))
    types->set_selected_by_id(scene_search.type_filter);
  if (auto* formats = dynamic_cast<oglui::combo*>(ui->get_item(ui_id_base + search_format_combo, oglui::type_combo))) {
    // The format can be chosen only for default objects. The stored filter is kept while the combo
    // is disabled, and update_search_results still reads it.
    formats->set_enabled(scene_search.type_filter == default_object_type);
    for (int i = 0; i < formats->get_item_count(); ++i)
      if (formats->get_item(i)->name == scene_search.format_filter) formats->set_selected_index(i);
  }
  auto* table = dynamic_cast<oglui::table_widget*>(ui->get_item(ui_id_base + search_table, oglui::type_table_widget));
  if (table == nullptr) return;
  // The table never has fewer than ten rows: 3 results give 3 filled and 7 blank rows, 25 results
  // give 25. Every row is cleared first, so text of a longer earlier list does not stay behind.
  const int rows = std::max(10, static_cast<int>(scene_search.results.size()));
  table->set_row_count(rows);
  for (int r = 0; r < rows; ++r) {
    table->clear_row(r);
    table->set_row_header(r, "");
  }
  for (int r = 0; r < static_cast<int>(scene_search.results.size()); ++r) {
    const primitive* p = sg_->get_primitive(scene_search.results[static_cast<std::size_t>(r)]);
    // A result whose primitive is gone leaves its row blank instead of closing the gap, since row
    // r must stay results[r] for go_to_search_result.
    if (p == nullptr) continue;
    table->set_row_header(r, std::to_string(p->get_id()));
    table->set_cell_text(0, r, std::to_string(r + 1));
    table->set_cell_text(1, r, p->get_label());
    table->set_cell_text(2, r, p->get_model_name());
  }
}

// Cases that break have changed the query or a filter and reach the refresh at the end; cases that
// return do their own work and skip it.
void sg_ui::on_search_command(int c, oglui::event& e) {
  switch (c) {
    case 408: open_scene_search(); return;
    case 402: scene_search.query = e.s_value; break;
    case 403: scene_search.type_filter = e.i_value; break;
    case 404: scene_search.format_filter = e.event_name; break;
    case search_next: case search_previous: go_to_search_result(c == search_next); return;
    case search_table: {
      if (e.event_type != 5 && e.event_type != 13) return;
      const std::vector<std::int32_t> ids = ids_in(e.s_data);
      if (ids.empty()) return;
      select_primitives(ids);
      const std::int32_t clicked = std::atoi(e.s_value.c_str());
      std::int32_t model = -1;
      if (std::find(ids.begin(), ids.end(), clicked) != ids.end()) {
        model = clicked;
        // With shift held, the far end of the range becomes current: for ids 3, 8, 12 a click on
        // 12 gives 3, and a click on 3 gives 12. A clicked id that is not in the selection leaves
        // -1, so no model is current.
        if (e.key_modifiers_state.shift && ids.size() >= 2) model = ids.back() == clicked ? ids.front() : ids.back();
      }
      select_model(model, false);
      return;
    }
    default: return;
  }
  update_search_results();
  update_search_window();
}

void sg_ui::go_to_search_result(bool next) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || ui->get_item(ui_id_base + search_window, oglui::type_widget) == nullptr) return;
  auto* table = dynamic_cast<oglui::table_widget*>(ui->get_item(ui_id_base + search_table, oglui::type_table_widget));
  if (table == nullptr || scene_search.results.empty()) return;
  update_search_results();
  update_search_window();
  const std::vector<int> rows = table->get_selection().get_selected_rows();
  const std::vector<std::int32_t>& results = scene_search.results;
  std::int32_t reference = -1;
  if (!rows.empty()) {
    // From a selection of several rows, next starts at its last row and previous at its first, so
    // the step leaves the range. A padding row past the results gives no reference, and the search
    // starts at the first result.
    const int index = next ? rows.back() : rows.front();
    if (index >= 0 && index < static_cast<int>(results.size())) reference = results[static_cast<std::size_t>(index)];
  }
  const auto found = std::find(results.begin(), results.end(), reference);
  std::size_t current = 0;
  if (found != results.end()) {
    const std::size_t at = static_cast<std::size_t>(found - results.begin());
    // Steps wrap around: of 5 results, next from index 4 gives 0, and previous from 0 gives (0 + 5
    // - 1) % 5 = 4. The size is added before subtracting because the index is unsigned.
    current = next ? (at + 1) % results.size() : (at + results.size() - 1) % results.size();
  }
  sg_->deselect_all();
  if (primitive* p = sg_->get_primitive(results[current])) p->sel = true;
  table->select_single_row(static_cast<int>(current));
  select_model(results[current], false);
}

}  // namespace oxel::sg

// The editor's undo: its actions carry the record of the state before a
// change (a state record of the editor or a text of the scene); the inverse
// an undo or redo needs is built at that moment from the live scene, so an
// action can be undone and redone any number of times.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"

namespace oxel::sg {

namespace {

// An action's name decides how its text is read, so the builders, make_inverse_action and
// apply_action must agree on these names. The selection's name is also written out as a literal
// where on_pick_event builds its action.
constexpr const char* undo_text_tag = "undo_text";
constexpr const char* scene_undo = "sg_undo_action";
constexpr const char* root_undo = "root_primitive_undo_action";
constexpr const char* primitive_undo = "primitive_undo_action";
constexpr const char* selection_undo = "primitives_undo_selection";
constexpr const char* settings_undo = "sg_ui_undo_action";
constexpr const char* view_undo = "sg_view_undo_action";
constexpr const char* camera_view_undo = "sg_vc_undo_action";
constexpr const char* preset_undo = "scene_preset_undo";

// The record travels as one encoded value, so that it reads back byte for byte.
std::unique_ptr<undo_action> make_action(undoable_object* owner, const std::string& text, const std::string& name) {
  auto action = std::make_unique<undo_action>(owner, name);
  action->set_undo_data(xml_stream::make_shared_element(undo_text_tag, xml_stream::encode_text(text)));
  return action;
}

// Accepts null, so the result of an id lookup can be tested directly.
bool is_camera_family(const primitive* p) { return p != nullptr && p->is_type_of(virtual_camera_type); }

// The integer after each `tag` token of the text, in text order.
std::vector<std::int32_t> values_after(const std::string& text, const std::string& tag) {
  std::istringstream in(text);
  std::vector<std::int32_t> values;
  std::string token;
  // Tokens are split at white space, so a tag is found only if spaces surround it: "<vc_id> 7
  // </vc_id>" gives 7, "<vc_id>7" gives nothing. A tag followed by no number is skipped, and the
  // error state is cleared so that the scan goes on; at the end of the text it is left set and the
  // loop stops.
  while (in >> token) {
    if (token != tag) continue;
    std::int32_t value = 0;
    if (in >> value) values.push_back(value);
    else if (!in.eof()) in.clear();
  }
  return values;
}

}  // namespace

bool sg_ui::can_record_undo() const {
  // Both switches must be on: the editor's own and the manager's. The builders test this, most of
  // them by way of make_named_undo_action.
  return is_undo_enabled() && singleton<undo_manager>::get_instance()->is_enable_;
}

std::string sg_ui::get_undo_text(const undo_action& action) {
  const xml_stream_ptr data = action.get_undo_data();
  // An action without data, or with data under another tag, gives empty text, which the readers
  // then treat as a record without entries.
  return data != nullptr && data->get_tag() == undo_text_tag ? xml_stream::decode_text(data->get_value_text()) : "";
}

std::string sg_ui::write_data_text() const {
  std::ostringstream out;
  write_data(out);
  return out.str();
}

// ---- Builders ----

std::unique_ptr<undo_action> sg_ui::make_named_undo_action(const std::string& text, const std::string& name) {
  // Returns null while recording is off, which callers must expect. The text is the state before
  // the change, so it has to be written before the edit and passed in.
  return can_record_undo() ? make_action(this, text, name) : nullptr;
}

std::unique_ptr<undo_action> sg_ui::make_sg_undo_action() {
  if (!can_record_undo() || sg_ == nullptr) return nullptr;
  // Records the whole scene, unlike the root record below, which holds only what the root
  // primitive saves.
  std::ostringstream out;
  sg_->write_xml(out);
  return make_action(this, out.str(), scene_undo);
}

std::unique_ptr<undo_action> sg_ui::make_root_primitive_undo_action() {
  if (!can_record_undo() || sg_ == nullptr) return nullptr;
  std::ostringstream out;
  sg_->get_root().save(out);
  return make_action(this, out.str(), root_undo);
}

std::unique_ptr<undo_action> sg_ui::make_primitive_undo_action(const std::string& text) {
  return make_named_undo_action(text, primitive_undo);
}

std::unique_ptr<undo_action> sg_ui::make_sg_ui_undo_action(const std::string& text) {
  return make_named_undo_action(text, settings_undo);
}

std::unique_ptr<undo_action> sg_ui::make_sg_view_undo_action(const std::string& text) {
  return make_named_undo_action(text, view_undo);
}

std::unique_ptr<undo_action> sg_ui::make_sg_vc_undo_action(primitive* p, std::int32_t key_id, int view_index) {
  if (!can_record_undo()) return nullptr;
  // The view is recorded as it is at this moment, so the call belongs before the edit. If the
  // primitive has no such view, there is no action.
  const sg::view_control* view = find_camera_view(p, key_id, view_index);
  if (view == nullptr) return nullptr;
  // A plain virtual camera has no key: its record names none.
  const bool own_view = p->type() == virtual_camera_type;
  std::ostringstream out;
  // The spaces around each number are needed: values_after reads these tags back when the inverse
  // is built. Key 3 and view 0 of camera 7 are written as "<vc_id> 7 </vc_id>", "<ak_id> 3
  // </ak_id>" and "<vc_index> 0 </vc_index>".
  out << "<vcd>\n<vc_id> " << p->get_id() << " </vc_id>\n<ak_id> " << (own_view ? -1 : key_id)
      << " </ak_id>\n<vc_index> " << (own_view ? -1 : view_index) << " </vc_index>\n<vc_vc> ";
  view->save_xml(out);
  out << " </vc_vc>\n</vcd>\n";
  return make_action(this, out.str(), camera_view_undo);
}

// ---- Inverses ----

std::unique_ptr<undo_action> sg_ui::make_inverse_primitive_action(const undo_action& action) {
  if (sg_ == nullptr) return nullptr;
  std::istringstream in(get_undo_text(action));
  // Collects the live primitives that the old record names and saves them as they are now. The old
  // record serves only as a list of ids and types; its data is not applied here.
  std::vector<primitive*> now;
  std::int32_t id = -1;
  std::int32_t type = -1;
  std::string token;
  bool in_entry = false;
  // A saved primitive's children are named inside its data the same way:
  // those that exist are recorded as entries of their own.
  while (in >> token && token != "</primitive_save>") {
    if (token == "<sg_list_iter>") {
      in_entry = true;
    } else if (token == "</sg_list_iter>") {
      in_entry = false;
    } else if (!in_entry) {
      continue;
    } else if (token == "<key>" || token == "<type>") {
      // A tag without a number is passed over after the error state is cleared; a text that ends
      // here stops the scan, and what was found so far is still saved.
      std::int32_t value = -1;
      if (!(in >> value)) {
        if (in.eof()) break;
        in.clear();
        continue;
      }
      (token == "<key>" ? id : type) = value;
    } else if (token == "<data>") {
      // The data tag closes the lookup, so key and type must stand before it. A primitive that is
      // gone, or whose id now belongs to another type, is left out of the inverse.
      primitive* p = sg_->get_primitive(id);
      if (p != nullptr && p->type() == type) now.push_back(p);
    }
  }
  return make_primitive_undo_action(write_primitive_save(now));
}

std::unique_ptr<undo_action> sg_ui::make_inverse_view_action(const undo_action& action) {
  if (sg_ == nullptr) return nullptr;
  const std::string text = get_undo_text(action);
  // Only the first camera id counts, and it must still name a camera; otherwise the record is
  // written without one. Edited primitives that no longer exist are dropped.
  const std::vector<std::int32_t> camera_ids = values_after(text, "<vc_id>");
  primitive* camera = camera_ids.empty() ? nullptr : sg_->get_primitive(camera_ids.front());
  if (!is_camera_family(camera)) camera = nullptr;
  std::vector<primitive*> edited;
  for (const std::int32_t id : values_after(text, "<cur_p_id>"))
    if (primitive* p = sg_->get_primitive(id)) edited.push_back(p);
  return make_sg_view_undo_action(write_sgui_data(camera, edited));
}

std::unique_ptr<undo_action> sg_ui::make_inverse_vc_action(const undo_action& action) {
  if (sg_ == nullptr) return nullptr;
  const std::string text = get_undo_text(action);
  // All three numbers must be present, since together they name one view. A plain camera's record
  // holds -1 for key and index, and these are passed on unchanged.
  const std::vector<std::int32_t> ids = values_after(text, "<vc_id>");
  if (ids.empty()) return nullptr;
  const std::vector<std::int32_t> indices = values_after(text, "<vc_index>");
  if (indices.empty()) return nullptr;
  const std::vector<std::int32_t> keys = values_after(text, "<ak_id>");
  if (keys.empty()) return nullptr;
  primitive* p = sg_->get_primitive(ids.front());
  if (!is_camera_family(p)) return nullptr;
  return make_sg_vc_undo_action(p, keys.front(), indices.front());
}

// Reads the live scene, so it has to run before apply_action overwrites the state it records. Null
// means that no inverse can be made: no scene, recording off, an unknown name or a target that is
// gone.
std::unique_ptr<undo_action> sg_ui::make_inverse_action(const undo_action& action) {
  if (sg_ == nullptr) return nullptr;
  const std::string& name = action.get_name();
  if (name == scene_undo) return make_sg_undo_action();
  if (name == root_undo) return make_root_primitive_undo_action();
  if (name == settings_undo) return make_sg_ui_undo_action(write_data_text());
  if (name == primitive_undo) return make_inverse_primitive_action(action);
  if (name == view_undo) return make_inverse_view_action(action);
  if (name == camera_view_undo) return make_inverse_vc_action(action);
  if (name == selection_undo) return make_named_undo_action(write_primitive_selection(sg_->get_selected_primitives()), name);
  if (name == preset_undo) {
    // The presets are written out as they stand now, in the same form that apply_action gives back
    // to read_xml.
    std::ostringstream now;
    sg_->get_scene_presets().write_xml(now);
    return make_named_undo_action(now.str(), name);
  }
  return nullptr;
}

// ---- Apply ----

void sg_ui::apply_action(const undo_action& action) {
  if (sg_ == nullptr) return;
  const std::string& name = action.get_name();
  // Each branch reads the text with the counterpart of the writer that made it, so a change to one
  // format has to be made on both sides.
  std::istringstream in(get_undo_text(action));
  sg_animation_key_interface& presets = sg_->get_scene_presets();
  if (name == scene_undo) {
    sg_->read_xml(in);
    update_oglui();
  } else if (name == settings_undo) {
    read_data(in);
    update_oglui();
  } else if (name == view_undo) {
    read_sgui_data(in);
    update_oglui();
  } else if (name == camera_view_undo) {
    read_vcd(in.str());
  } else if (name == root_undo) {
    sg_->get_root().restore(in);
  } else if (name == primitive_undo) {
    // Cameras and devices show the view of their restored key.
    for (const std::int32_t id : read_primitive_save(in))
      if (auto* camera = dynamic_cast<virtual_camera*>(sg_->get_primitive(id))) camera->refresh();
    presets.update_ui();
  } else if (name == selection_undo) {
    read_primitive_selection(in);
  } else if (name == preset_undo) {
    // The current preset is noted before read_xml replaces it. Applying a preset acts on the
    // scene, so it is done only if the current one really changed: going from 2 to 2 just
    // refreshes the list.
    const std::int32_t before = presets.cur;
    presets.read_xml(in);
    if (presets.cur != before) presets.apply_scene_preset(presets.cur);
    presets.update_ui();
  } else {
    // An unknown name leaves the scene as it is and skips the refresh below.
    return;
  }
  // Any applied record may have moved or changed geometry, so the depth maps are dropped for all
  // kinds alike, before the scene is marked for update.
  sg_->sg_renderer_.invalidate_depth_maps();
  sg_->mark_for_update();
}

}  // namespace oxel::sg

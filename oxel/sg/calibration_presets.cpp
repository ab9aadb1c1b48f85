// Calibration presets: a device's current projector key copied through the
// clipboard and pasted onto another device, replacing its key or merging the
// copied points into its current view.
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/log_manager.h"
#include "oxel/sg/calibration_preset_internal.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/xml_stream.h"

namespace oxel::sg {

namespace detail {

// An empty string is the only sign of "no preset" the caller gets, so open_paste_calibration_box
// tests for nothing else.
std::string calibration_preset_clipboard_text(const clipboard_data& record) {
  const xml_stream_ptr content = record.get_content();
  // A record of the preset's own type is passed on without a look at its tree;
  // parse_calibration_preset does the structural checks when the paste is confirmed.
  if (record.get_type_name() == calibration_preset_type) return content != nullptr ? content->to_string() : "";
  // Another program (or another copy of this one) hands over plain text.
  if (record.get_type_name() != clipboard_data::text_type) return "";
  const std::string text = record.get_text();
  // A plain substring search rules out ordinary text before the cost of building a tree. It proves
  // little by itself, since the tag could sit anywhere in the text, so the tree is checked as
  // well.
  if (text.find("<pak_stream>") == std::string::npos) return "";
  const xml_stream_ptr tree = xml_stream::make_shared(text, true);
  if (tree == nullptr || tree->get_tag() != "root" || tree->find_child("pak_stream") == nullptr) return "";
  return text;
}

// Walks root, pak_stream, data and then the key's block, giving up at the first level that is
// absent, so a returned preset has always had a key element.
std::optional<calibration_preset_text> parse_calibration_preset(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const xml_stream_ptr root = xml_stream::make_shared(text, true);
  if (root == nullptr) return std::nullopt;
  calibration_preset_text out;
  out.root_tagged = root->get_tag() == "root";
  root->get_value("pak_type", out.pak_type);
  const xml_stream_ptr stream = root->find_child("pak_stream");
  const xml_stream_ptr data = stream != nullptr ? stream->find_child("data") : nullptr;
  // Only the first child of data counts; copy_calibration puts exactly one there.
  const xml_stream_ptr key = data != nullptr ? data->get_first_child() : nullptr;
  if (key == nullptr) return std::nullopt;
  out.pak = key->to_string();
  return out;
}

}  // namespace detail

namespace {

constexpr int key_list_offset = 32;
// Offsets are added to ui_id_base to form event ids: copy_calibration accepts this one, while the
// confirmation offset ties the paste box's buttons to paste_calibration.
constexpr int projector_key_list_offset = 34;
constexpr int paste_confirmation_offset = 45;

xml_stream_ptr number_element(const std::string& tag, int value) {
  return xml_stream::make_shared_element(tag, std::to_string(value));
}

}  // namespace

// Returns false, with the clipboard untouched, unless the event has the projector key list's id
// and the editor's device is calibrated and has a current key.
bool sg_animation_key_interface::copy_calibration(const oglui::event& e) {
  if (e.id != ui_id_base + projector_key_list_offset) return false;
  primitive* device = get_editor_device();
  if (device == nullptr || !is_calibrated_device(*device)) return false;
  projector_animation_key* key = device->get_current_projector_key();
  if (key == nullptr) return false;
  std::ostringstream written;
  key->write(written);
  // The key can only write itself to a stream, so its text is read back as a tree that can be hung
  // under data.
  std::istringstream in(written.str());
  auto root = xml_stream::create("root");
  auto stream = xml_stream::create("pak_stream");
  stream->add_child(number_element("p_id", device->get_id()));
  stream->add_child(number_element("pak_id", key->id));
  stream->add_child(number_element("pak_type", key->get_key_type()));
  auto data = xml_stream::create("data");
  data->add_child(xml_stream::make_shared_from_stream(in, true));
  stream->add_child(data);
  root->add_child(stream);
  clipboard_data record(detail::calibration_preset_type);
  record.set_content(root);
  singleton<clipboard>::get_instance()->write(record);
  return true;
}

// Only asks the question. The key is changed later, by paste_calibration, when a button's event
// comes back.
bool sg_animation_key_interface::open_paste_calibration_box(const oglui::event& e) {
  clipboard* board = singleton<clipboard>::get_instance();
  board->read();
  const std::string text = detail::calibration_preset_clipboard_text(board->get_data());
  if (text.empty() || !singleton<oglui::oglui_interface>::exists()) return false;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  oglui::event base;
  base.event_type = 0;
  base.id = ui_id_base + paste_confirmation_offset;
  base.string_id = e.string_id;
  // The preset travels inside the event, so what gets pasted is what was on the clipboard when the
  // box opened, even if the clipboard changes meanwhile.
  base.s_data = text;
  // The three events are equal except for i_value, which is how paste_calibration tells the
  // buttons apart.
  oglui::event replace = base, merge = base, cancel = base;
  replace.i_value = paste_replace;
  merge.i_value = paste_merge;
  cancel.i_value = paste_cancel;
  auto* box = new oglui::message_box("Paste Calibration Options", "", oglui::invalid_id, ui->get_mouse_position(), true,
                                     oglui::message_box_button("Replace Calibration", paste_replace, replace, 13),
                                     oglui::message_box_button("Merge Points", paste_merge, merge),
                                     oglui::message_box_button("Cancel", paste_cancel, cancel, 27));
  ui->push_modal_container(box, false);
  return true;
}

// Device and key are looked up afresh here, not carried over from the opening of the box. Every
// check that can refuse the paste comes before the first change to the key.
bool sg_animation_key_interface::paste_calibration(const oglui::event& e) {
  if (e.id != ui_id_base + paste_confirmation_offset || e.s_data.empty()) return false;
  const std::optional<detail::calibration_preset_text> preset = detail::parse_calibration_preset(e.s_data);
  if (!preset) return false;
  // The text comes from outside: a foreign root is logged, not asserted.
  if (!preset->root_tagged)
    singleton<log_manager>::get_instance()->add_message("the pasted calibration preset's root is not \"root\"",
                                                        WARNING, "Scene");
  primitive* device = get_editor_device();
  if (device == nullptr || !is_calibrated_device(*device)) return false;
  projector_animation_key* key = device->get_current_projector_key();
  // The copied block is read by a projector_animation_key, so a preset from a key of another kind
  // is refused before any reading.
  if (key == nullptr || key->get_key_type() != preset->pak_type) return false;
  view_control* view = key->get_current_view();
  if (e.i_value == paste_replace) {
    // Reading the block also takes over the copied key's id. The key's own id is put back so that
    // references to it still find it.
    const std::int32_t own_id = key->id;
    std::istringstream in(preset->pak);
    key->read(in);
    key->id = own_id;
    // The read may have rebuilt the views, so the pointer fetched earlier must not be used after
    // it.
    view = key->get_current_view();
  } else if (e.i_value == paste_merge) {
    // A temporary key gives the copied block somewhere to be parsed without touching the device's
    // key. It dies at the end of this branch, so source and from must not be used beyond it.
    projector_animation_key copied("State Key", -1);
    std::istringstream in(preset->pak);
    copied.read(in);
    const view_control* source = copied.get_current_view();
    if (view != nullptr && source != nullptr) {
      // The copied reference primitive is taken only when the view has none (-1); an existing
      // reference wins.
      if (view->get_prim_ref_id() == -1) view->set_prim_ref_id(source->get_prim_ref_id());
      const calibration::calibration_3d_interface& from = source->get_calib_interface();
      std::vector<bool> active = from.get_is_active();
      view->get_calib_interface().set_correspondences(from.get_points_3d(true), from.pixels, active, false, true, true);
    }
  }
  // Points alone do not move the device: the view has to be brought up to date from its
  // calibration first, and the camera refreshed after it.
  if (view != nullptr) view->update_from_calibration(device->get_parent_world_matrix());
  if (auto* camera = dynamic_cast<virtual_camera*>(device)) camera->refresh();
  return true;
}

}  // namespace oxel::sg

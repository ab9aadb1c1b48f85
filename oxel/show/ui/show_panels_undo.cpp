// Undo of the keyframe editor's and the preview windows' edits of one clip.
#include <sstream>
#include <string>

#include "oxel/show/sequence_text.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/show_undo.h"

namespace oxel::show {

namespace {

// Saves one clip as text before an edit and writes that text back on undo, for both the keyframe
// editor and the preview windows. Each push method hands its panel, action name and label to
// save_clip, which builds the action; apply_action passes it to restore_clip. The two constants
// tell the panels' actions apart, and they also serve as the payload's outer tag.
constexpr const char* kf_editor_save = "kf_editor_save_layer_container";
constexpr const char* canvas_save = "canvas_save_layer_container";

// Looks the clip up by id on every call, so an action holds no pointer to it; null when there is
// no show data, or either id no longer finds anything.
std::shared_ptr<layer_container> find_clip(const show_data* data, int sub_sequence_id, int container_id) {
  if (data == nullptr) return nullptr;
  const sub_sequence* part = find_sub_sequence_in_show(data->sequence_iface, sub_sequence_id);
  return part ? find_container_in_sub_sequence(*part, container_id) : nullptr;
}

// The payload of both actions: the two ids and the clip's text.
std::unique_ptr<undo_action> save_clip(undoable_object& owner, const show_data* data, const char* name,
                                       const std::string& label, int sub_sequence_id, int container_id) {
  // Checked before the lookup and the writing, so a refused recording costs no text; callers get
  // null here just as for a clip that is not found.
  if (!can_record_undo(owner)) return nullptr;
  const auto clip = find_clip(data, sub_sequence_id, container_id);
  if (!clip) return nullptr;
  std::ostringstream out;
  out << "<" << name << ">\n";
  out << "<sub_sequence_id>\n" << sub_sequence_id << "\n</sub_sequence_id>\n";
  out << "<container_id>\n" << container_id << "\n</container_id>\n";
  std::ostringstream record;
  write_container(record, *clip);
  write_payload_object(out, "layer_container", record.str());
  out << "</" << name << ">\n";
  return make_show_action(owner, name, label, out.str());
}

// Reads the clip text back into the clip; false when nothing was restored.
bool restore_clip(const show_data* data, const undo_action& action) {
  // Both checks below come before the clip is touched: a missing payload, clip or clip text leaves
  // the show as it was.
  const xml_stream_ptr payload = action.get_undo_data();
  if (!payload) return false;
  const auto clip = find_clip(data, read_payload_int(*payload, "sub_sequence_id"),
                              read_payload_int(*payload, "container_id"));
  const std::string text = get_object_text(*payload, "layer_container");
  if (!clip || text.empty()) return false;
  std::istringstream in(text);
  // Reads into the existing object instead of replacing it, so whatever else shares this clip sees
  // the restored values.
  read_container(in, *clip);
  return true;
}

}  // namespace

std::unique_ptr<undo_action> keyframe_editor::push_kf_editor_save_layer_container(int sub_sequence_id,
                                                                                  int container_id,
                                                                                  const std::string& label) {
  return save_clip(*this, get_show_data(), kf_editor_save, label, sub_sequence_id, container_id);
}

std::unique_ptr<undo_action> keyframe_editor::make_inverse_action(const undo_action& action) {
  if (action.get_name() != kf_editor_save) return nullptr;
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return nullptr;
  // Takes only the ids and label from the action; the text comes from the clip as it is now. So
  // this must run before apply_action: if the action holds state A and the clip is at B, the
  // inverse holds B, and applying then brings back A.
  return push_kf_editor_save_layer_container(read_payload_int(*payload, "sub_sequence_id"),
                                             read_payload_int(*payload, "container_id"), action.get_label());
}

void keyframe_editor::apply_action(const undo_action& action) {
  if (action.get_name() != kf_editor_save) return;
  // The callback runs only after a restore, never for an action that changed nothing.
  if (restore_clip(get_show_data(), action) && has_update_callback()) call_update_callback(6);
}

std::unique_ptr<undo_action> preview_window_manager::push_canvas_save_layer_container(int sub_sequence_id,
                                                                                      int container_id) {
  return save_clip(*this, get_show_data(), canvas_save, canvas_save, sub_sequence_id, container_id);
}

std::unique_ptr<undo_action> preview_window_manager::make_inverse_action(const undo_action& action) {
  if (action.get_name() != canvas_save) return nullptr;
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return nullptr;
  // No label is passed on, unlike in the keyframe editor: the push method uses the action name as
  // its label.
  return push_canvas_save_layer_container(read_payload_int(*payload, "sub_sequence_id"),
                                          read_payload_int(*payload, "container_id"));
}

void preview_window_manager::apply_action(const undo_action& action) {
  if (action.get_name() == canvas_save) restore_clip(get_show_data(), action);
}

}  // namespace oxel::show

// The keyframe editor's "keyframes copy" record: the selected keyframes of
// the selected clip to the clipboard, and their paste onto the selected clip
// at the first view's time.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/show/clip_text.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"

namespace oxel::show {

namespace {

// copy_keyframes writes its record under this name and keyframes_root compares against it, so
// writer and reader must share one spelling.
constexpr const char* record_type = "keyframes copy";

// The record's tree: its own record, or the text another copy of the
// program left on the desktop clipboard when it holds a keyframe copy (a
// root with "clip_id" or "min_time"); null for anything else.
xml_stream_ptr keyframes_root(const clipboard_data& record) {
  if (record.get_type_name() == record_type) return record.get_content();
  if (record.get_type_name() != clipboard_data::text_type) return nullptr;
  const std::string text = record.get_text();
  // Leading blanks are skipped, then the text must open with exactly "<root>"; a declaration or an
  // attribute in front of that closing bracket makes it refused before any parsing.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || text.compare(first, 6, "<root>") != 0) return nullptr;
  xml_stream_ptr root = xml_stream::make_shared(text.substr(first), true);
  // One of the two children is enough here. A root with "clip_id" alone passes, and
  // paste_keyframes then stops where it misses "min_time".
  if (root == nullptr || (root->find_child("min_time") == nullptr && root->find_child("clip_id") == nullptr))
    return nullptr;
  return root;
}

}  // namespace

// With no clip selected the record is still written, holding a bare root without the children the
// paste reads.
void keyframe_editor::copy_keyframes() {
  clipboard_data record(record_type);
  xml_stream_ptr root = xml_stream::create("root");
  show_data* data = get_show_data();
  const auto clip = data != nullptr ? data->sequence_iface.get_selected_container(true) : nullptr;
  if (clip) {
    root->add_child(xml_stream::create("clip_id", clip->id));
    const std::vector<container_keyframe*> keys = clip->get_selected_keyframes();
    // The search starts at the show's maximum time: selected keyframes at 30 and 50 give 30, while
    // an empty selection leaves the maximum itself as "min_time".
    timing::time earliest = data->max_show_time;
    for (const container_keyframe* key : keys) earliest = std::min(earliest, key->time);
    root->add_child(xml_stream::create("min_time", earliest.to_frames()));
    xml_stream_ptr list = xml_stream::create("keyframes");
    for (const container_keyframe* key : keys) {
      std::stringstream text;
      write_keyframe(text, *key);
      xml_stream_ptr entry = xml_stream::create("key");
      entry->add_child(xml_stream::make_shared_from_stream(text, true));
      list->add_child(entry);
    }
    root->add_child(list);
  }
  record.set_content(root);
  singleton<clipboard>::get_instance()->write(record);
}

void keyframe_editor::paste_keyframes() {
  show_data* data = get_show_data();
  if (data == nullptr || views.empty()) return;
  clipboard* board = singleton<clipboard>::get_instance();
  board->read();
  const xml_stream_ptr root = keyframes_root(board->get_data());
  if (root == nullptr) return;
  OXEL_ASSERT(root->get_tag() == "root", "root_stream->get_tag() == \"root\"");
  const auto clip = data->sequence_iface.get_selected_container(true);
  if (!clip) return;
  // The undo step is taken before the clip is touched, since it has to hold the state ahead of the
  // paste. A clip that belongs to no sub-sequence is pasted onto without one.
  if (const sub_sequence* part = data->sequence_iface.find_sub_sequence_of_container(clip->id))
    if (auto action = push_kf_editor_save_layer_container(part->id, clip->id, "Paste Keyframe(s)"))
      singleton<undo_manager>::get_instance()->push_action(std::move(action));
  const xml_stream_ptr min_time = root->find_child("min_time");
  if (min_time == nullptr) return;
  std::int64_t min_frames = 0;
  std::istringstream(min_time->get_value_text()) >> min_frames;
  timing::time m;
  m.from_frames(min_frames);
  const xml_stream_ptr list = root->find_child("keyframes");
  const std::vector<xml_stream_ptr> keys = list != nullptr ? list->find_children("key") : std::vector<xml_stream_ptr>{};
  if (keys.empty()) return;
  // Clearing waits until there is something to paste, so an empty list leaves the selection alone;
  // afterwards the pasted keyframes are the selected ones.
  clip->clear_keyframe_selection();
  const timing::time reference = views.front().current_time;
  for (const xml_stream_ptr& entry : keys) {
    const xml_stream_ptr form = entry->get_first_child();
    if (form == nullptr) continue;
    container_keyframe k;
    std::istringstream text(form->to_string());
    read_keyframe(text, k);
    k.selected = true;
    k.locked = false;
    k.changed = true;
    // Keyframe times count from the clip's start. Copied times 30 and 50 with m at 30, a view time
    // of 140 and a clip start of 100 become 10 and 30, so the earliest lands on the view's time
    // and the spacing survives.
    k.time = k.time + reference - m - clip->start;
    // add_keyframe_at is given show time, hence the clip's start is added back: 10 becomes 110 in
    // the example above.
    if (container_keyframe* target = clip->add_keyframe_at(k.time + clip->start, k.parameter_name)) {
      // Assigning k would clear the target's lock, so it is read first and restored after. A
      // locked target counts as the default keyframe and goes back to time zero, taking the pasted
      // value but not the pasted time.
      const bool is_default = target->locked;
      *target = k;
      target->locked = is_default;
      if (is_default) target->time = timing::time();
      target->changed = true;
      clip->sort_keyframes(k.parameter_name);
    }
    // This sits outside the test for a target, so a parameter that has a default keyframe gets its
    // animation switched on by the paste either way.
    if (clip->has_default_keyframe(k.parameter_name)) clip->set_keyframes_enabled(k.parameter_name, true);
  }
}

}  // namespace oxel::show

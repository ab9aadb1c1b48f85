// Copying clips of the timeline to the clipboard and pasting them back.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/log_stream.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/xml_stream.h"

namespace oxel::show {
namespace {

// Written by copy_containers and compared by paste_containers, so both sides must use this same
// name for a record to be recognised.
constexpr const char* record_type = "timeline containers";
// A starting value above real row indices, so that the first std::min in copy_containers replaces
// it.
constexpr int no_layer_offset = 999999999;

template <typename T>
xml_stream_ptr element(const std::string& tag, const T& value) {
  return xml_stream::create(tag, value);
}

// The saved form of a clip or region as an element tree.
template <typename Write>
xml_stream_ptr tree_of(Write&& write) {
  // The writer produces text, which is parsed again so that the saved form nests in the record as
  // child elements and not as one long string.
  std::stringstream text;
  write(text);
  return xml_stream::make_shared_from_stream(text, true);
}

// The tags of a clip's saved form, older forms included.
bool is_clip_record(const std::string& tag) {
  // The paste checks the tag before it hands the text to read_container, and skips an entry whose
  // tag is not in this list.
  return tag == "lc_v4" || tag == "lc_v3" || tag == "lc2" || tag == "layer_container" || tag == "layer_keyframe";
}

timing::time from_frames(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

}  // namespace

// Builds a "root" element with one "container_iter" per clip, followed by the offsets that
// paste_containers needs to place the clips relative to each other. With no usable clip the record
// is still written, as an empty root, so it takes the place of the previous clipboard content and
// a later paste adds nothing. A region is saved just when there are clips as well.
void time_line::copy_containers(bool with_region) {
  clipboard_data record(record_type);
  xml_stream_ptr root = xml_stream::create("root");
  show_data* data = get_show_data();
  sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  std::vector<std::shared_ptr<layer_container>> clips;
  if (s != nullptr) {
    clips = s->get_selected_containers();
    std::erase_if(clips, [](const auto& clip) { return !clip || clip->state.mm == clip_kind_master; });
  }
  if (!clips.empty()) {
    // The sequence's end is the starting value for the search. The smallest clip start becomes the
    // zero point of the copy: clips at frames 100 and 130 are later pasted 0 and 30 frames after
    // the paste time.
    timing::time earliest = s->duration;
    for (const auto& clip : clips) earliest = std::min(earliest, clip->start);
    int layer_offset = no_layer_offset;
    bool multi = false;
    int first_screen = 0;
    bool first = true;
    for (const auto& clip : clips) {
      sub_sequence* screen = s->find_sub_sequence_of_container(clip->id);
      layer* row = s->find_layer_of_container(clip);
      if (screen == nullptr || row == nullptr) continue;
      const int index = screen->get_layer_index(row->id);
      // The topmost copied row is the zero point for rows, in the same way as the earliest start
      // is for time.
      layer_offset = std::min(layer_offset, index);
      // Clips from more than one screen switch the record to multi mode, in which the paste goes
      // by the saved screen ids and row indices instead of the current screen and row.
      if (first) first_screen = screen->screen_id;
      else if (screen->screen_id != first_screen) multi = true;
      first = false;
      xml_stream_ptr entry = xml_stream::create("container_iter");
      entry->add_child(element("seq_id", s->id));
      entry->add_child(element("ss_screen_id", screen->screen_id));
      entry->add_child(element("layer_id", row->id));
      entry->add_child(element("layer_index_in_ss", index));
      xml_stream_ptr saved = xml_stream::create("container");
      saved->add_child(tree_of([&](std::ostream& out) { write_container(out, *clip); }));
      entry->add_child(saved);
      root->add_child(entry);
    }
    if (with_region) {
      sub_sequence* master = s->find_sub_sequence_by_screen(-1);
      const time_region* region = master != nullptr ? master->get_current_region() : nullptr;
      if (region != nullptr) {
        // With a region, times count from the region's start, so a clip 30 frames into the region
        // lands 30 frames after the paste time. Multi mode is forced, which puts the clips back on
        // their own screens and rows.
        earliest = region->start;
        multi = true;
        xml_stream_ptr saved = xml_stream::create("region");
        saved->add_child(tree_of([&](std::ostream& out) { write_time_region(out, *region); }));
        root->add_child(saved);
      }
    }
    // Saved as whole frames, the unit in which the paste does its arithmetic.
    root->add_child(element("time_offset", earliest.to_frames()));
    root->add_child(element("layer_offset", layer_offset));
    root->add_child(element("multi_sub_seq", multi ? 1 : 0));
  }
  record.set_content(root);
  singleton<clipboard>::get_instance()->write(record);
}

// Returns the number of clips stored; a pasted region does not count. The result is 0 without a
// current sequence or with a clipboard that holds no readable record. An entry that cannot be
// placed is skipped and the remaining ones are still tried.
int time_line::paste_containers(const timing::time& at, bool skip_region) {
  show_data* data = get_show_data();
  sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  if (s == nullptr) return 0;
  clipboard* board = singleton<clipboard>::get_instance();
  // The read comes first so that get_data below gives the present clipboard content.
  board->read();
  const clipboard_data& record = board->get_data();
  xml_stream_ptr root;
  if (record.get_type_name() == record_type) {
    root = record.get_content();
  } else if (record.get_type_name() == clipboard_data::text_type) {
    // Another copy of the program leaves its clips on the desktop clipboard
    // as the record's text; any other text pastes nothing.
    const std::string text = record.get_text();
    // Leading blanks are allowed, but the text must then begin with exactly "<root>". Text made of
    // blanks alone leaves first at npos, which has to be caught before compare uses it as a
    // position.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text.compare(first, 6, "<root>") != 0) return 0;
    root = xml_stream::make_shared(text.substr(first), true);
  } else {
    return 0;
  }
  if (root == nullptr || root->get_tag() != "root") {
    log_warning.begin_message("show.timeline") << "the clipboard's clips cannot be read" << log_end;
    return 0;
  }
  // A record that lacks these elements pastes with offsets of 0 and in single-screen mode.
  std::int64_t time_offset = 0;
  int layer_offset = 0;
  int multi = 0;
  if (const auto found = root->find_child("time_offset")) {
    std::istringstream value(found->get_value_text());
    value >> time_offset;
  }
  if (const auto found = root->find_child("layer_offset")) found->parse_current_value(layer_offset);
  if (const auto found = root->find_child("multi_sub_seq")) found->parse_current_value(multi);

  sub_sequence* current_screen = s->get_current_sub_sequence();
  if (current_screen == nullptr) current_screen = s->find_sub_sequence_by_screen(-1);
  // A row added for a pasted clip becomes current (the last one stays).
  const std::vector<std::pair<int, int>> current_before = s->get_current_layer_ids();
  int added = 0;
  bool cleared = false;
  // Where each copied clip's layer landed, and each pasted clip: the pasted
  // clips take the copies' layers as their sources in place of the originals.
  std::map<int, int> layer_map;
  std::vector<std::shared_ptr<layer_container>> pasted;
  const std::vector<xml_stream_ptr> entries = root->find_children("container_iter");
  // The clipboard's text may come from any program: a row index may lie past
  // the target's rows by at most the number of clips of the record, so a
  // damaged index cannot make the paste append rows without end.
  const int most_new_rows = static_cast<int>(entries.size());
  int refused_rows = 0;
  const std::int64_t paste_frame = at.to_frames();
  for (const xml_stream_ptr& entry : entries) {
    int screen_id = -1;
    int index = -1;
    int source_layer_id = -1;
    if (const auto found = entry->find_child("layer_id")) found->parse_current_value(source_layer_id);
    if (const auto found = entry->find_child("ss_screen_id")) found->parse_current_value(screen_id);
    if (const auto found = entry->find_child("layer_index_in_ss")) found->parse_current_value(index);
    const xml_stream_ptr saved = entry->find_child("container");
    const xml_stream_ptr form = saved != nullptr ? saved->get_first_child() : nullptr;
    if (form == nullptr || !is_clip_record(form->get_tag())) {
      log_warning.begin_message("show.timeline") << "a copied clip cannot be read" << log_end;
      continue;
    }
    layer_container clip;
    std::istringstream text(form->to_string());
    read_container(text, clip);
    sub_sequence* screen = current_screen;
    // The row is kept in 64 bits because the sum below mixes integers taken from the clipboard,
    // which could overflow an int.
    std::int64_t row = index;
    if (multi != 0) {
      screen = s->find_sub_sequence_by_screen(screen_id);
    } else if (screen != nullptr) {
      // Moves the copied rows to the current one and keeps their distances: rows 2 and 4 with
      // layer_offset 2 and current row 3 become 3 and 5. The std::max keeps the topmost clip from
      // landing above row 1.
      row = row + std::max(1, screen->get_current_layer_index()) - static_cast<std::int64_t>(layer_offset);
    }
    if (screen == nullptr) continue;
    screen->minimized = false;
    // Clips that would start before 0 lose their part before it.
    const std::int64_t start = paste_frame + (clip.start.to_frames() - time_offset);
    // Example: a region starts at frame 100, a clip at 60 lasts 50 frames, and the paste is at 10.
    // The start becomes 10 + (60 - 100) = -30, so 20 frames are kept and begin at 0. A clip that
    // ends at or before 0 keeps nothing and is skipped.
    if (start < 0) {
      const std::int64_t kept = start + clip.duration.to_frames();
      if (kept < 1) continue;
      clip.start = timing::time();
      clip.duration = from_frames(kept);
    } else {
      clip.start = from_frames(start);
    }
    // Only the start is checked against the sequence's end; a clip that begins inside and runs
    // past it is still pasted at its length.
    if (clip.start >= s->duration) continue;
    if (row < 0) continue;
    // With 3 clips in the record and 4 rows on the screen, row 7 is accepted (7 - 4 = 3) and row 8
    // is refused.
    if (row - static_cast<std::int64_t>(screen->layers.size()) > most_new_rows) {
      ++refused_rows;
      continue;
    }
    // The two checks above bound the row, so the cast keeps its value and the loop below ends
    // after a limited number of added rows.
    index = static_cast<int>(row);
    while (static_cast<int>(screen->layers.size()) <= index) screen->add_layer(false);
    // The old selection is dropped when the first clip reaches a valid row. A paste in which no
    // clip gets that far leaves the selection as it was.
    if (!cleared) {
      for (const auto& other : s->get_selected_containers()) other->selected = false;
      cleared = true;
    }
    // The id in the record names the copied clip, whereas the stored copy is addressed through
    // stored->id. Both are needed for the mappings below.
    const int copied_id = clip.id;
    layer* target = screen->layers[static_cast<std::size_t>(index)];
    if (source_layer_id != -1) layer_map[source_layer_id] = target->id;
    const auto stored = screen->add_container_copy(target->id, clip);
    if (!stored) continue;
    stored->selected = true;
    // The copied clip's I/O mappings drive the pasted one too.
    if (const sub_sequence* origin = data->sequence_iface.find_sub_sequence_of_container(copied_id)) {
      const sequence* origin_sequence = data->sequence_iface.find_sequence_of_sub_sequence(origin->id);
      std::ostringstream dropped;
      get_remapped_mappings_text(dropped, copied_id, stored->id, origin->id, screen->id,
                                 origin_sequence != nullptr ? origin_sequence->id : -1, s->id);
    }
    pasted.push_back(stored);
    ++added;
  }
  if (refused_rows > 0)
    log_warning.begin_message("show.timeline")
        << refused_rows << " pasted clip(s) name a row far past the last row; they were left out" << log_end;
  // This waits until the loop has ended because a clip may draw on a layer whose own clip comes
  // later in the record, and layer_map is complete only now.
  for (const auto& clip : pasted) clip->remap_source_layers(layer_map);
  // Uses the current layers noted before the loop, since adding rows has changed them in the
  // meantime.
  s->settle_current_layer(current_before);
  if (!skip_region) {
    sub_sequence* master = s->find_sub_sequence_by_screen(-1);
    const xml_stream_ptr saved = root->find_child("region");
    if (master != nullptr && saved != nullptr && saved->get_first_child() != nullptr) {
      time_region region;
      std::istringstream text(saved->get_first_child()->to_string());
      read_time_region(text, region);
      // The region is laid down at the paste time with its saved length. The name is then set
      // through get_current_region, which relies on the added region being the current one.
      master->add_time_region_between(at, at + region.duration);
      if (time_region* made = master->get_current_region()) made->name = region.name;
    }
  }
  return added;
}

}  // namespace oxel::show

/*
 * Builds and rewrites the reference text by which I/O mappings name sequences, sub-sequences and
 * clips, and passes it to the mapping manager singleton. Switching and copying mappings start from
 * ids and build the text through `make_mapping_reference`. Renumbering goes the other way: the
 * manager is given a callback that runs `follow_renumbering` on existing text, with the id maps
 * held by reference for the length of the call.
 */
#include "oxel/show/show_mappings.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"

namespace oxel::show {

namespace {

void add_reference(std::string& text, const char* tag, int id) {
  if (id == -1) return;
  text += tag;
  text += ' ';
  text += std::to_string(id);
  text += ' ';
}

}  // namespace

// Ids (-1, 3, 7) give "</ssid> 3 </cid> 7 ", with a blank after the last id too; three times -1
// gives an empty text.
std::string make_mapping_reference(int sequence_id, int sub_sequence_id, int container_id) {
  std::string text;
  add_reference(text, "</sid>", sequence_id);
  add_reference(text, "</ssid>", sub_sequence_id);
  add_reference(text, "</cid>", container_id);
  return text;
}

void set_container_mappings_active(int container_id, bool active) {
  if (container_id == -1) return;
  singleton<mapping::mapping_manager>::get_instance()->set_dynamic_mappings_active(
      make_mapping_reference(-1, -1, container_id), active);
}

void get_remapped_mappings_text(std::ostream& out, int old_container_id, int new_container_id,
                                int old_sub_sequence_id, int new_sub_sequence_id, int old_sequence_id,
                                int new_sequence_id) {
  if (old_container_id == -1 || new_container_id == -1) return;
  // A half-given pair is dropped from both texts, so `from` and `to` always have the same parts.
  const bool sub_sequences = old_sub_sequence_id != -1 && new_sub_sequence_id != -1;
  const bool sequences = old_sequence_id != -1 && new_sequence_id != -1;
  const std::string from = make_mapping_reference(sequences ? old_sequence_id : -1,
                                                  sub_sequences ? old_sub_sequence_id : -1, old_container_id);
  const std::string to = make_mapping_reference(sequences ? new_sequence_id : -1,
                                                sub_sequences ? new_sub_sequence_id : -1, new_container_id);
  out << singleton<mapping::mapping_manager>::get_instance()->duplicate_object_mappings(from, to);
}

// Copies the text character by character and swaps an id where a whole token matches. With
// sequence 2 -> 5 and clip (2, 7) -> 40, "</sid> 2 </cid> 7 " becomes "</sid> 5 </cid> 40 ".
std::string follow_renumbering(const std::string& reference, const id_renumbering& renumbering) {
  static const std::string tags[] = {"</sid>", "</ssid>", "</cid>"};
  std::string out;
  out.reserve(reference.size());
  int old_sequence = -1;
  std::size_t i = 0;
  while (i < reference.size()) {
    bool replaced = false;
    for (const std::string& tag : tags) {
      if (reference.compare(i, tag.size(), tag) != 0 || (i > 0 && reference[i - 1] != ' ')) continue;
      std::size_t digits = i + tag.size();
      if (digits >= reference.size() || reference[digits] != ' ') break;
      while (digits < reference.size() && reference[digits] == ' ') ++digits;
      std::size_t end = digits;
      if (end < reference.size() && reference[end] == '-') ++end;
      while (end < reference.size() && std::isdigit(static_cast<unsigned char>(reference[end]))) ++end;
      if (end == digits || (end < reference.size() && reference[end] != ' ')) break;
      int old_id = 0;
      const auto [stop, error] = std::from_chars(reference.data() + digits, reference.data() + end, old_id);
      // A lone "-" or a number too large for int fails here; the token is then copied unchanged.
      if (error != std::errc() || stop != reference.data() + end) break;
      int new_id = old_id;
      const auto look_up = [&new_id, old_id](const std::map<int, int>& ids) {
        const auto found = ids.find(old_id);
        if (found == ids.end()) return false;
        new_id = found->second;
        return true;
      };
      if (tag == "</sid>") {
        // The old sequence id is remembered, not the new one, because `clips_of_sequences` is
        // keyed by old ids. A clip with no sequence tag before it is looked up under -1.
        old_sequence = old_id;
        look_up(renumbering.sequences);
      } else if (tag == "</ssid>") {
        look_up(renumbering.sub_sequences);
      } else {
        // The pair goes first so that clip 7 of sequence 2 and clip 7 of sequence 3 can get
        // different new ids.
        const auto found = renumbering.clips_of_sequences.find({old_sequence, old_id});
        if (found != renumbering.clips_of_sequences.end())
          new_id = found->second;
        else
          look_up(renumbering.clips);
      }
      out.append(reference, i, digits - i);
      out += std::to_string(new_id);
      i = end;
      replaced = true;
      break;
    }
    if (!replaced) out += reference[i++];
  }
  return out;
}

void apply_renumbering_to_mappings(const id_renumbering& renumbering) {
  singleton<mapping::mapping_manager>::get_instance()->rewrite_local_string_ids(
      [&renumbering](const std::string& reference) { return follow_renumbering(reference, renumbering); });
}

}  // namespace oxel::show

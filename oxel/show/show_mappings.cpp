#include "oxel/show/show_mappings.h"

#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"

namespace oxel::show {

namespace {

void add_reference(std::string& text, const char* tag, int id) {
  if (id == -1) return;
  text += tag;
  text += " " + std::to_string(id) + " ";
}

}  // namespace

std::string make_mapping_reference(int sequence_id, int sub_sequence_id, int container_id) {
  std::string text;
  add_reference(text, "</sid>", sequence_id);
  add_reference(text, "</ssid>", sub_sequence_id);
  add_reference(text, "</cid>", container_id);
  return text;
}

std::string get_container_mappings_text(int sequence_id, int sub_sequence_id, int container_id) {
  if (container_id == -1) return {};
  std::string text;
  singleton<mapping::mapping_manager>::get_instance()->write_object_mappings(
      text, make_mapping_reference(sequence_id, sub_sequence_id, container_id), -1);
  return text;
}

void get_remapped_mappings_text(std::ostream& out, int old_container_id, int new_container_id,
                                int old_sub_sequence_id, int new_sub_sequence_id, int old_sequence_id,
                                int new_sequence_id) {
  if (old_container_id == -1 || new_container_id == -1) return;
  const bool sub_sequences = old_sub_sequence_id != -1 && new_sub_sequence_id != -1;
  const bool sequences = old_sequence_id != -1 && new_sequence_id != -1;
  const std::string from = make_mapping_reference(sequences ? old_sequence_id : -1,
                                                  sub_sequences ? old_sub_sequence_id : -1, old_container_id);
  const std::string to = make_mapping_reference(sequences ? new_sequence_id : -1,
                                                sub_sequences ? new_sub_sequence_id : -1, new_container_id);
  out << singleton<mapping::mapping_manager>::get_instance()->duplicate_mappings(from, to);
}

}  // namespace oxel::show

// The `<ssd>` record of a sequence and the `<sequence_interface>` record of
// all sequences with the show's id counters.
#include "oxel/show/sequence_text.h"

#include "oxel/show/show_mappings.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <string_view>

#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/show_text.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

using namespace std::string_view_literals;
namespace {
// The largest clip id that the sequence records read since the sequence
// owner's reader started held before their repair (-1 none).
int largest_clip_id_read = -1;
}  // namespace

std::ostream& write_sequence(std::ostream& out, const sequence& s) {
  out << "<ssd>\n";
  text::write_inline(out, "ssd_id", s.id);
  text::write_inline(out, "current_screen_id", s.current_screen_id);
  text::write_line_text(out, "ssd_name", s.name);
  text::write_line(out, "ssd_size", static_cast<long long>(s.sub_sequences.size()));
  for (const sub_sequence* part : s.sub_sequences) {
    out << "<ssd_map_iter>\n" << part->screen_id << "\n";
    write_sub_sequence(out, *part);
    out << "\n</ssd_map_iter>\n";
  }
  if (const auto own = s.resolutions.find(-1); own != s.resolutions.end())
    out << "<res>\n" << own->second.first << ' ' << own->second.second << "\n</res>\n";
  text::write_line(out, "is_compo", s.is_compo);
  text::write_line_time(out, "duration", s.duration);
  text::write_line(out, "auto_loop", s.auto_loop);
  out << "</ssd>\n";
  return out;
}

namespace {

// The older tags of a screen item around its record: its screen size and
// a search text, which is dropped. False once the item's closing tag is read.
bool read_older_screen_tag(std::istream& in, std::string& token, int& width, int& height) {
  if (token == "<seq_width>"sv) {
    text::read_value(in, token, width, "</seq_width>");
  } else if (token == "<seq_height>"sv) {
    text::read_value(in, token, height, "</seq_height>");
  } else if (token == "<search_md>"sv) {
    std::string dropped;
    text::read_text_line(in, token, dropped, "</search_md>", "");
  }
  return token != "</ssd_map_iter>"sv;
}

void read_screen_item(std::istream& in, std::string& token, sequence& s, std::size_t& index) {
  int screen_id = -1;
  in >> screen_id;
  int width = 1920;
  int height = 1080;
  // The tokens before the screen's record, then the record, then the rest of the item.
  bool open = true;
  while (open && in) {
    const std::istream::pos_type before = in.tellg();
    if (!(in >> token)) break;
    if (token == "<sequence>"sv) {
      in.seekg(before);
      break;
    }
    open = read_older_screen_tag(in, token, width, height);
  }
  sub_sequence* part = index < s.sub_sequences.size() ? s.sub_sequences[index] : s.add_sub_sequence(screen_id);
  if (open) read_sub_sequence(in, *part);
  ++index;
  while (open && in && in >> token) open = read_older_screen_tag(in, token, width, height);
  if (part->screen_id == -1) s.resolutions[-1] = {width, height};
  text::check(token, "</ssd_map_iter>");
}

}  // namespace

std::istream& read_sequence(std::istream& in, sequence& s) {
  std::string token;
  if (!text::open_record(in, token, {"<ssd>"})) return in;
  std::size_t index = 0;
  int size = 0;
  timing::time duration;
  while (in && token != "</ssd>"sv) {
    if (!(in >> token)) break;
    if (token == "<ssd_id>"sv) {
      text::read_value(in, token, s.id, "</ssd_id>");
    } else if (token == "<current_screen_id>"sv) {
      text::read_value(in, token, s.current_screen_id, "</current_screen_id>");
    } else if (token == "<ssd_name>"sv) {
      text::read_text_line(in, token, s.name, "</ssd_name>", "no_name");
    } else if (token == "<ssd_size>"sv) {
      text::read_value(in, token, size, "</ssd_size>");
    } else if (token == "<ssd_map_iter>"sv) {
      read_screen_item(in, token, s, index);
    } else if (token == "<res>"sv) {
      int width = 0;
      int height = 0;
      if (in >> width >> height) s.resolutions[-1] = {width, height};
      text::read_check(in, token, "</res>");
    } else if (token == "<is_compo>"sv) {
      text::read_value(in, token, s.is_compo, "</is_compo>");
    } else if (token == "<duration>"sv) {
      text::read_time(in, token, duration, "</duration>");
    } else if (token == "<auto_loop>"sv) {
      text::read_value(in, token, s.auto_loop, "</auto_loop>");
    }
  }
  text::check(token, "</ssd>");
  text::check_count(static_cast<long long>(index), size, "size == iter");
  while (s.sub_sequences.size() > index) {
    delete s.sub_sequences.back();
    s.sub_sequences.pop_back();
  }
  text::check_count(static_cast<long long>(s.sub_sequences.size()), size, "size == (int)sub_sequences_.size()");

  // Layer ids, then clip ids, repaired over the whole sequence.
  text::id_repair layer_ids(next_generate_layer_id, "next_generate_layer_id");
  for (sub_sequence* part : s.sub_sequences)
    for (layer* row : part->layers) layer_ids.apply(row->id);
  layer_ids.finish();
  text::id_repair clip_ids(next_generate_container_id, "next_generate_container_id");
  for (sub_sequence* part : s.sub_sequences)
    for (layer* row : part->layers)
      for (const auto& clip : row->containers) {
        largest_clip_id_read = std::max(largest_clip_id_read, clip->id);
        if (clip_ids.apply(clip->id)) clip->state.set_id(clip->id);
      }
  clip_ids.finish();

  s.duration = duration.to_frames() != 0 ? duration : (s.data ? s.data->max_show_time : timing::time());
  s.creation_ms = timing::get_system_time_ms_64();
  return in;
}

std::ostream& write_sequence_interface(std::ostream& out, const sequence_interface& owner) {
  out << "<sequence_interface>\n";
  text::write_inline(out, "next_generate_sequence_id", owner.next_generate_sequence_id);
  text::write_inline(out, "current_sequence_id", owner.current_sequence_id);
  text::write_inline(out, "next_generate_sub_sequence_id", next_generate_sub_sequence_id);
  text::write_line(out, "next_generate_layer_id", next_generate_layer_id);
  text::write_line(out, "next_generate_container_id", next_generate_container_id);
  text::write_line_real(out, "cft", owner.cft);
  text::write_line(out, "cfe", owner.cfe);
  out << "<ssd_list>\n";
  const std::vector<sequence*> sequences = owner.sequences;
  for (const sequence* s : sequences) {
    out << "<ssd_list_iter>\n";
    write_sequence(out, *s);
    out << "\n</ssd_list_iter>\n";
  }
  out << "</ssd_list>\n</new_id_generation_v2>\n</sequence_interface>\n";
  return out;
}

namespace {

void read_sequence_list(std::istream& in, std::string& token, sequence_interface& owner) {
  std::size_t index = 0;
  while (in && token != "</ssd_list>"sv) {
    if (!(in >> token)) break;
    if (token != "<ssd_list_iter>"sv) continue;
    sequence* target = index < owner.sequences.size() ? owner.sequences[index] : owner.add_sequence();
    if (target != nullptr) read_sequence(in, *target);
    ++index;
    text::read_check(in, token, "</ssd_list_iter>");
  }
  while (owner.sequences.size() > index) {
    delete owner.sequences.back();
    owner.sequences.pop_back();
  }
  text::check_count(static_cast<long long>(index), static_cast<long long>(owner.sequences.size()),
                    "iter == get_sequences_size()");
  text::check(token, "</ssd_list>");
}

// The older list of plain sub-sequences, one sequence each.
void read_older_sequence_list(std::istream& in, std::string& token, sequence_interface& owner) {
  owner.remove_all_sequences();
  while (in && token != "</sequence_list>"sv) {
    if (!(in >> token)) break;
    if (token != "<sequence_list_iter>"sv) continue;
    if (sequence* added = owner.add_sequence())
      if (sub_sequence* part = added->find_sub_sequence_by_screen(-1)) {
        read_sub_sequence(in, *part);
        part->screen_id = -1;
        added->name = part->name;
      }
    text::read_check(in, token, "</sequence_list_iter>");
  }
  text::check(token, "</sequence_list>");
}

}  // namespace

std::istream& read_sequence_interface(std::istream& in, sequence_interface& owner) {
  std::string token;
  if (!text::open_record(in, token, {"<sequence_interface>"})) return in;
  int sequence_counter = owner.next_generate_sequence_id;
  int sub_sequence_counter = next_generate_sub_sequence_id;
  int layer_counter = next_generate_layer_id;
  int clip_counter = next_generate_container_id;
  int current_id = owner.current_sequence_id;
  bool marker = false;
  largest_clip_id_read = -1;
  while (in && token != "</sequence_interface>"sv) {
    if (!(in >> token)) break;
    if (token == "<next_generate_sequence_id>"sv) {
      text::read_value(in, token, sequence_counter, "</next_generate_sequence_id>");
    } else if (token == "<current_sequence_id>"sv) {
      text::read_value(in, token, current_id, "</current_sequence_id>");
    } else if (token == "<next_generate_sub_sequence_id>"sv) {
      text::read_value(in, token, sub_sequence_counter, "</next_generate_sub_sequence_id>");
    } else if (token == "<next_generate_layer_id>"sv) {
      text::read_value(in, token, layer_counter, "</next_generate_layer_id>");
    } else if (token == "<next_generate_container_id>"sv) {
      text::read_value(in, token, clip_counter, "</next_generate_container_id>");
    } else if (token == "<cft>"sv) {
      text::read_value(in, token, owner.cft, "</cft>");
    } else if (token == "<cfe>"sv) {
      text::read_value(in, token, owner.cfe, "</cfe>");
    } else if (token == "</new_id_generation_v2>"sv) {
      marker = true;
    } else if (token == "<ssd_list>"sv) {
      read_sequence_list(in, token, owner);
    } else if (token == "<sequence_list>"sv) {
      read_older_sequence_list(in, token, owner);
    }
  }
  text::check(token, "</sequence_interface>");

  owner.next_generate_sequence_id = sequence_counter;
  next_generate_sub_sequence_id = sub_sequence_counter;
  next_generate_layer_id = layer_counter;
  next_generate_container_id = clip_counter;
  if (!marker) regenerate_ids(owner);
  // The counters written may lie below ids the file holds or the repairs gave
  // (a damaged file): they move above them. Clips count with the ids their
  // records held, so a clip given a new id by a repair does not move them.
  int largest_sequence = 0;
  for (const sequence* s : owner.sequences) largest_sequence = std::max(largest_sequence, s->id);
  const auto raise = [](int& counter, const char* name, int largest) {
    text::repair_counter(counter, name, largest);
    if (largest < INT_MAX && counter < largest + 1) counter = largest + 1;
  };
  raise(owner.next_generate_sequence_id, "next_generate_sequence_id", largest_sequence);
  if (owner.data != nullptr) {
    raise(next_generate_sub_sequence_id, "next_generate_sub_sequence_id", owner.data->get_largest_sub_sequence_id());
    raise(next_generate_layer_id, "next_generate_layer_id", owner.data->get_largest_layer_id());
  }
  raise(next_generate_container_id, "next_generate_container_id", marker ? std::max(largest_clip_id_read, 0) : 0);
  if (owner.sequences.empty()) owner.add_sequence();
  owner.current_sequence_id = owner.find_sequence(current_id) != nullptr ? current_id : owner.sequences.front()->id;
  return in;
}

void regenerate_ids(sequence_interface& owner) {
  owner.next_generate_sequence_id = 0;
  next_generate_sub_sequence_id = 0;
  next_generate_layer_id = 0;
  next_generate_container_id = 0;
  id_renumbering renumbering;
  for (sequence* s : owner.sequences) {
    const bool was_current = s->id == owner.current_sequence_id;
    const int old_sequence_id = s->id;
    s->id = take_generated_id(owner.next_generate_sequence_id, "next_generate_sequence_id", nullptr);
    renumbering.sequences.emplace(old_sequence_id, s->id);
    if (was_current) owner.current_sequence_id = s->id;
    // Old layer id -> new one, for the clips of the sequence that name a layer
    // (the first layer holding an id wins).
    std::map<int, int> new_layer_ids;
    for (sub_sequence* part : s->sub_sequences) {
      const int old_part_id = part->id;
      part->id = take_generated_id(next_generate_sub_sequence_id, "next_generate_sub_sequence_id", nullptr);
      renumbering.sub_sequences.emplace(old_part_id, part->id);
      for (layer* row : part->layers) {
        const int old_id = row->id;
        row->id = take_generated_id(next_generate_layer_id, "next_generate_layer_id", nullptr);
        new_layer_ids.emplace(old_id, row->id);
        for (const auto& clip : row->containers) {
          const int old_clip_id = clip->id;
          clip->set_id(take_generated_id(next_generate_container_id, "next_generate_container_id", nullptr));
          renumbering.clips_of_sequences.emplace(std::make_pair(old_sequence_id, old_clip_id), clip->id);
          renumbering.clips.emplace(old_clip_id, clip->id);
        }
      }
    }
    auto follow = [&new_layer_ids](int& layer_id) {
      const auto found = new_layer_ids.find(layer_id);
      if (layer_id >= 0 && found != new_layer_ids.end()) layer_id = found->second;
    };
    for (sub_sequence* part : s->sub_sequences)
      for (layer* row : part->layers)
        for (const auto& clip : row->containers) {
          for (layer_parameters& source : clip->composer_.source_ids) follow(source.id);
          follow(clip->state.cats.lsi);
        }
  }
  // The I/O mappings name sequences, screens and clips by id: they follow.
  apply_renumbering_to_mappings(renumbering);
}

}  // namespace oxel::show

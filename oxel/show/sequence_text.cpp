// The `<ssd>` record of a sequence and the `<sequence_interface>` record of
// all sequences with the show's id counters.
#include "oxel/show/sequence_text.h"

#include "oxel/show/show_mappings.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "oxel/log_stream.h"
#include "oxel/show/kept_item.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/show_text.h"
#include "oxel/stream_numbers.h"
#include "oxel/stream_words.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::show {

using namespace std::string_view_literals;
namespace {
// The largest clip id that the clips of the sequence records read since the
// sequence owner's reader started hold, once repaired (-1 none).
int largest_clip_id_read = -1;
}  // namespace

namespace {

template <typename record, typename writer>
std::string text_of(const record& r, writer write) {
  std::ostringstream own;
  write(own, r);
  return own.str();
}

// The screens written: none while the one there only stands in for the kept
// ones, unchanged since the load.
std::size_t written_screens(const sequence& s) {
  if (s.kept_screens.empty() || s.sub_sequences.size() != 1 || !s.sub_sequences.front()->stands_in_for_kept)
    return s.sub_sequences.size();
  return text_of(*s.sub_sequences.front(), write_sub_sequence) == s.sub_sequences.front()->stand_in_text ? 0 : 1;
}

bool has_stand_ins(const sequence_interface& owner) {
  for (const sequence* s : owner.sequences) {
    if (s->stands_in_for_kept) return true;
    for (const sub_sequence* part : s->sub_sequences) {
      if (part->stands_in_for_kept) return true;
      for (const layer* row : part->layers)
        if (row->stands_in_for_kept) return true;
    }
  }
  return false;
}

// The sequences written: none while the one there only stands in for the
// kept ones, unchanged since the load.
std::size_t written_sequences(const sequence_interface& owner) {
  if (owner.kept_sequences.empty() || owner.sequences.size() != 1 || !owner.sequences.front()->stands_in_for_kept)
    return owner.sequences.size();
  return text_of(*owner.sequences.front(), write_sequence) == owner.sequences.front()->stand_in_text ? 0 : 1;
}

}  // namespace

std::ostream& write_sequence(std::ostream& out, const sequence& s) {
  const std::size_t live_screens = written_screens(s);
  out << "<ssd>\n";
  text::write_inline(out, "ssd_id", s.id);
  text::write_inline(out, "current_screen_id", s.current_screen_id);
  text::write_line_text(out, "ssd_name", s.name, "no_name");
  text::write_line(out, "ssd_size", static_cast<long long>(live_screens + s.kept_screens.size()));
  text::write_items(out, live_screens, s.kept_screens, [&](std::size_t i) {
    const sub_sequence* part = s.sub_sequences[i];
    out << "<ssd_map_iter>\n" << part->screen_id << "\n";
    write_sub_sequence(out, *part);
    out << "\n</ssd_map_iter>\n";
  });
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

// Reads a screen item's record, up to its closing tag, which stays in the
// stream: the screen at `index`, else a new one, is read over (`part`).
void read_screen_record(std::istream& in, sequence& s, std::size_t index, sub_sequence*& part) {
  std::string token;
  int screen_id = -1;
  text_section::read_number(in, screen_id);
  int width = 1920;
  int height = 1080;
  // False at the item's closing tag or at the screen's record, which stay.
  const auto next_tag = [&in, &token] {
    const std::istream::pos_type before = in.tellg();
    if (!text_section::read_word(in, token)) return false;
    if (token != "</ssd_map_iter>"sv && token != "<sequence>"sv) return true;
    in.seekg(before);
    return false;
  };
  // The tokens before the screen's record, then the record, then the rest of the item.
  while (in && next_tag()) read_older_screen_tag(in, token, width, height);
  part = index < s.sub_sequences.size() ? s.sub_sequences[index] : s.add_sub_sequence(screen_id);
  if (in) read_sub_sequence(in, *part);
  while (in && next_tag()) read_older_screen_tag(in, token, width, height);
  if (part->screen_id == -1) s.resolutions[-1] = {width, height};
}

}  // namespace

std::istream& read_sequence(std::istream& in, sequence& s) {
  std::string token;
  if (!text::open_record(in, token, {"<ssd>"})) return in;
  // Its screens, layers and clips are read within it: a closing tag out of
  // place in any of them is the sequence's one warning.
  const xml_utils::record_scope record(
      [&s] { return "sequence \"" + s.name + "\" (id " + std::to_string(s.id) + ")"; }, "show", &s);
  std::size_t index = 0;
  std::size_t place = 0;
  s.kept_screens.clear();
  for (sub_sequence* part : s.sub_sequences) part->stands_in_for_kept = false;
  int size = 0;
  timing::time duration;
  while (in && token != "</ssd>"sv) {
    if (!text_section::read_word(in, token)) break;
    if (token == "<ssd_id>"sv) {
      text::read_value(in, token, s.id, "</ssd_id>");
    } else if (token == "<current_screen_id>"sv) {
      text::read_value(in, token, s.current_screen_id, "</current_screen_id>");
    } else if (token == "<ssd_name>"sv) {
      text::read_text_line(in, token, s.name, "</ssd_name>", "no_name");
    } else if (token == "<ssd_size>"sv) {
      text::read_value(in, token, size, "</ssd_size>");
    } else if (token == "<ssd_map_iter>"sv) {
      // A screen that does not read is kept as text: it costs only itself.
      sub_sequence* part = nullptr;
      if (text::read_list_item(in, token, text::list_item_rule(text::show_list::screens), "screen", place,
                               s.kept_screens,
                               [&](std::istream& record) { read_screen_record(record, s, index, part); })) {
        ++index;
      } else if (part != nullptr) {
        s.sub_sequences.erase(std::find(s.sub_sequences.begin(), s.sub_sequences.end(), part));
        delete part;
      }
      ++place;
    } else if (token == "<res>"sv) {
      int width = 0;
      int height = 0;
      if (text_section::extract_all(in, width, height)) s.resolutions[-1] = {width, height};
      text::read_check(in, token, "</res>");
    } else if (token == "<is_compo>"sv) {
      text::read_value(in, token, s.is_compo, "</is_compo>");
    } else if (token == "<duration>"sv) {
      text::read_time(in, token, duration, "</duration>");
    } else if (token == "<auto_loop>"sv) {
      text::read_value(in, token, s.auto_loop, "</auto_loop>");
    }
  }
  text::check(xml_utils::token_met(in, token), "</ssd>");
  text::check_count(static_cast<long long>(place), size, "size == iter");
  while (s.sub_sequences.size() > index) {
    delete s.sub_sequences.back();
    s.sub_sequences.pop_back();
  }
  text::check_count(static_cast<long long>(s.sub_sequences.size() + s.kept_screens.size()), size,
                    "size == (int)sub_sequences_.size()");
  // A sequence shows at least its own screen: when every screen record was
  // kept, one stands in for them.
  if (s.sub_sequences.empty() && !s.kept_screens.empty()) s.add_sub_sequence(-1)->stands_in_for_kept = true;

  // Layer ids, then clip ids, repaired over the whole sequence.
  text::id_repair layer_ids(next_generate_layer_id, "next_generate_layer_id");
  for (sub_sequence* part : s.sub_sequences)
    for (layer* row : part->layers) layer_ids.apply(row->id);
  layer_ids.finish();
  text::id_repair clip_ids(next_generate_container_id, "next_generate_container_id");
  for (sub_sequence* part : s.sub_sequences)
    for (layer* row : part->layers)
      for (const auto& clip : row->containers) {
        if (clip_ids.apply(clip->id)) clip->state.set_id(clip->id);
        // After its repair: a repaired id is one the clip now holds.
        largest_clip_id_read = std::max(largest_clip_id_read, clip->id);
      }
  clip_ids.finish();

  // Older files could hold a screen's current layer beside the root as the
  // current screen: the layer the Timeline marks becomes the current one
  // (the current screen's own, when it has one).
  s.settle_current_layer();

  s.duration = duration.to_frames() != 0 ? duration : (s.data ? s.data->max_show_time : timing::time());
  s.creation_ms = timing::get_system_time_ms_64();
  return in;
}

namespace {

// The counters and settings of the record, each with its writer.
void for_each_field(const sequence_interface& owner,
                    const std::function<void(const char*, const std::function<void(std::ostream&)>&)>& field) {
  // While the sequence shown in the stead of a kept current one stays
  // current, the file's current sequence is written back.
  const int current = !owner.kept_sequences.empty() && owner.current_sequence_id == owner.current_sequence_stand_in
                          ? owner.current_sequence_id_as_read
                          : owner.current_sequence_id;
  // While a record stands in for kept ones and no id was taken since the
  // load, the counters are written as the file gave them: the ids the stand-ins took are not saved.
  const stand_in_counters& c = owner.counters_with_stand_ins;
  const bool as_read = c.any && owner.next_generate_sequence_id == c.after_load[0] &&
                       next_generate_sub_sequence_id == c.after_load[1] && next_generate_layer_id == c.after_load[2] &&
                       next_generate_container_id == c.after_load[3];
  const int sequence_counter = as_read ? c.as_read[0] : owner.next_generate_sequence_id;
  const int sub_sequence_counter = as_read ? c.as_read[1] : next_generate_sub_sequence_id;
  const int layer_counter = as_read ? c.as_read[2] : next_generate_layer_id;
  const int clip_counter = as_read ? c.as_read[3] : next_generate_container_id;
  field("<next_generate_sequence_id>",
        [sequence_counter](std::ostream& o) { text::write_inline(o, "next_generate_sequence_id", sequence_counter); });
  field("<current_sequence_id>", [current](std::ostream& o) { text::write_inline(o, "current_sequence_id", current); });
  field("<next_generate_sub_sequence_id>", [sub_sequence_counter](std::ostream& o) {
    text::write_inline(o, "next_generate_sub_sequence_id", sub_sequence_counter);
  });
  field("<next_generate_layer_id>",
        [layer_counter](std::ostream& o) { text::write_line(o, "next_generate_layer_id", layer_counter); });
  field("<next_generate_container_id>",
        [clip_counter](std::ostream& o) { text::write_line(o, "next_generate_container_id", clip_counter); });
  field("<cft>", [&](std::ostream& o) { text::write_line_real(o, "cft", owner.cft); });
  field("<cfe>", [&](std::ostream& o) { text::write_line(o, "cfe", owner.cfe); });
}

}  // namespace

std::ostream& write_sequence_interface(std::ostream& out, const sequence_interface& owner) {
  out << "<sequence_interface>\n";
  for_each_field(owner, [&](const char* tag, const std::function<void(std::ostream&)>& write) {
    text::write_block(out, owner.kept_fields, tag, write);
  });
  out << "<ssd_list>\n";
  const std::vector<sequence*> sequences = owner.sequences;
  text::write_items(out, written_sequences(owner), owner.kept_sequences, [&](std::size_t i) {
    out << "<ssd_list_iter>\n";
    write_sequence(out, *sequences[i]);
    out << "\n</ssd_list_iter>\n";
  });
  out << "</ssd_list>\n</new_id_generation_v2>\n</sequence_interface>\n";
  return out;
}

void settle_kept_fields(sequence_interface& owner) {
  for_each_field(owner, [&](const char* tag, const std::function<void(std::ostream&)>& write) {
    text::settle_block(owner.kept_fields, tag, write);
  });
  for (sequence* s : owner.sequences) {
    if (s->stands_in_for_kept) s->stand_in_text = text_of(*s, write_sequence);
    for (sub_sequence* part : s->sub_sequences) {
      if (part->stands_in_for_kept) part->stand_in_text = text_of(*part, write_sub_sequence);
      for (layer* row : part->layers)
        if (row->stands_in_for_kept) row->stand_in_text = text_of(*row, write_layer);
    }
  }
}

namespace {

// Where a counter or setting of the record ends: before the next one or a list.
// The counters and settings of the record, then the other tags of its grammar.
const std::vector<std::string>& field_grammar() {
  static const std::vector<std::string> grammar = {
      "next_generate_sequence_id", "current_sequence_id", "next_generate_sub_sequence_id", "next_generate_layer_id",
      "next_generate_container_id", "cft", "cfe", "ssd_list", "sequence_list", "new_id_generation_v2"};
  return grammar;
}
constexpr std::size_t field_count = 7;

// Where a counter or setting of the record ends: before the next one or a
// list; null for a tag that is none of them.
const text_section::end_rule* field_rule(const std::string& opening) {
  static const std::map<std::string, text_section::end_rule> rules = [] {
    std::map<std::string, text_section::end_rule> all;
    for (std::size_t i = 0; i < field_count; ++i) {
      const std::string& name = field_grammar()[i];
      all.emplace("<" + name + ">", text_section::block_rule({name}, "<sequence_interface>", field_grammar()));
    }
    return all;
  }();
  const auto found = rules.find(opening);
  return found == rules.end() ? nullptr : &found->second;
}

void read_sequence_list(std::istream& in, std::string& token, sequence_interface& owner) {
  std::size_t index = 0;
  std::size_t place = 0;
  for (sequence* s : owner.sequences) s->stands_in_for_kept = false;
  while (in && token != "</ssd_list>"sv) {
    if (!text_section::read_word(in, token)) break;
    if (token != "<ssd_list_iter>"sv) continue;
    sequence* target = index < owner.sequences.size() ? owner.sequences[index] : owner.add_sequence();
    // A sequence that does not read is kept as text: it costs only itself,
    // and the ids of its clips raise no counter.
    const int largest_clip_before = largest_clip_id_read;
    if (text::read_list_item(in, token, text::list_item_rule(text::show_list::sequences), "sequence", place,
                             owner.kept_sequences,
                             [target](std::istream& record) {
                               if (target != nullptr) read_sequence(record, *target);
                             })) {
      ++index;
    } else {
      largest_clip_id_read = largest_clip_before;
      if (target != nullptr) {
        owner.sequences.erase(std::find(owner.sequences.begin(), owner.sequences.end(), target));
        delete target;
      }
    }
    ++place;
  }
  while (owner.sequences.size() > index) {
    delete owner.sequences.back();
    owner.sequences.pop_back();
  }
  text::check_count(static_cast<long long>(index), static_cast<long long>(owner.sequences.size()),
                    "iter == get_sequences_size()");
  text::check(xml_utils::token_met(in, token), "</ssd_list>");
}

// The older list of plain sub-sequences, one sequence each.
void read_older_sequence_list(std::istream& in, std::string& token, sequence_interface& owner) {
  std::vector<kept_block> fields = std::move(owner.kept_fields);
  owner.remove_all_sequences();
  owner.kept_fields = std::move(fields);
  while (in && token != "</sequence_list>"sv) {
    if (!text_section::read_word(in, token)) break;
    if (token != "<sequence_list_iter>"sv) continue;
    static const text_section::end_rule older_sequence =
        text_section::record_rule("sequence_list_iter", "<sequence_list>", {"</sequence_interface>"});
    if (sequence* added = owner.add_sequence()) {
      if (sub_sequence* part = added->find_sub_sequence_by_screen(-1)) {
        text::read_bounded_item(in, token, older_sequence, [part](std::istream& item) { read_sub_sequence(item, *part); });
        part->screen_id = -1;
        added->name = part->name;
        continue;
      }
    }
    text::read_bounded_item(in, token, older_sequence, [](std::istream&) {});
  }
  text::check(xml_utils::token_met(in, token), "</sequence_list>");
}

}  // namespace

std::istream& read_sequence_interface(std::istream& in, sequence_interface& owner) {
  std::string token;
  if (!text::open_record(in, token, {"<sequence_interface>"})) return in;
  const xml_utils::record_scope record([] { return std::string("the sequences <sequence_interface>"); }, "show",
                                       &owner);
  int sequence_counter = owner.next_generate_sequence_id;
  int sub_sequence_counter = next_generate_sub_sequence_id;
  int layer_counter = next_generate_layer_id;
  int clip_counter = next_generate_container_id;
  int current_id = owner.current_sequence_id;
  bool marker = false;
  largest_clip_id_read = -1;
  owner.kept_sequences.clear();
  owner.kept_fields.clear();
  owner.current_sequence_stand_in = -1;
  // A counter or setting that does not read is kept as text: it costs only itself.
  const auto read_field = [&](std::istream& field) {
    if (token == "<next_generate_sequence_id>"sv) {
      text::read_value(field, token, sequence_counter, "</next_generate_sequence_id>");
    } else if (token == "<current_sequence_id>"sv) {
      text::read_value(field, token, current_id, "</current_sequence_id>");
    } else if (token == "<next_generate_sub_sequence_id>"sv) {
      text::read_value(field, token, sub_sequence_counter, "</next_generate_sub_sequence_id>");
    } else if (token == "<next_generate_layer_id>"sv) {
      text::read_value(field, token, layer_counter, "</next_generate_layer_id>");
    } else if (token == "<next_generate_container_id>"sv) {
      text::read_value(field, token, clip_counter, "</next_generate_container_id>");
    } else if (token == "<cft>"sv) {
      text::read_value(field, token, owner.cft, "</cft>");
    } else if (token == "<cfe>"sv) {
      text::read_value(field, token, owner.cfe, "</cfe>");
    } else {
      return false;
    }
    return true;
  };
  while (in && token != "</sequence_interface>"sv) {
    if (!text_section::read_word(in, token)) break;
    if (token == "</new_id_generation_v2>"sv) {
      marker = true;
    } else if (token == "<ssd_list>"sv) {
      read_sequence_list(in, token, owner);
    } else if (token == "<sequence_list>"sv) {
      read_older_sequence_list(in, token, owner);
    } else if (const text_section::end_rule* rule = field_rule(token)) {
      const std::string tag = token;
      text::read_block(in, token, tag, "setting " + tag, *rule, owner.kept_fields, read_field);
    } else if (token != "</sequence_interface>"sv) {
      // A word the record does not know is reported; a number glued to the
      // marker is no value of it, and the marker still stands.
      text::check(token, "</sequence_interface>");
      if (text_section::closing_tag_in(token).tag == "</new_id_generation_v2>"sv) marker = true;
    }
  }
  text::check(xml_utils::token_met(in, token), "</sequence_interface>");

  owner.next_generate_sequence_id = sequence_counter;
  next_generate_sub_sequence_id = sub_sequence_counter;
  next_generate_layer_id = layer_counter;
  next_generate_container_id = clip_counter;
  if (!marker) regenerate_ids(owner);
  // The counters written may lie below ids the file holds or the repairs gave
  // (a damaged file): they move above them, the clips' above the ids the
  // clips hold once repaired.
  // Where nothing holds an id, a counter stands as read, as the renumbering
  // of an older show's layers leaves it: no later load moves it.
  int largest_sequence = -1;
  int largest_part = -1;
  int largest_row = -1;
  // The clips of a sequence whose record held none of its fields (an empty
  // item) stand as they were: their ids count as those read, or the next
  // load, reading them, would move the counter.
  int largest_clip = largest_clip_id_read;
  for (const sequence* s : owner.sequences) {
    largest_sequence = std::max(largest_sequence, s->id);
    for (const sub_sequence* part : s->sub_sequences) {
      largest_part = std::max(largest_part, part->id);
      for (const layer* row : part->layers) {
        largest_row = std::max(largest_row, row->id);
        for (const auto& clip : row->containers) largest_clip = std::max(largest_clip, clip->id);
      }
    }
  }
  const auto raise = [](int& counter, const char* name, int largest) {
    text::repair_counter(counter, name, std::max(largest, 0));
    if (largest < INT_MAX && counter < largest + 1) counter = largest + 1;
  };
  raise(owner.next_generate_sequence_id, "next_generate_sequence_id", largest_sequence);
  if (owner.data != nullptr) {
    raise(next_generate_sub_sequence_id, "next_generate_sub_sequence_id", largest_part);
    raise(next_generate_layer_id, "next_generate_layer_id", largest_row);
  }
  raise(next_generate_container_id, "next_generate_container_id", marker ? largest_clip : -1);
  // The show plays a sequence: when every sequence record was kept, one stands in for them.
  if (owner.sequences.empty()) {
    sequence* stand_in = owner.add_sequence();
    if (stand_in != nullptr) stand_in->stands_in_for_kept = !owner.kept_sequences.empty();
  }
  owner.counters_with_stand_ins = {};
  if (has_stand_ins(owner)) {
    owner.counters_with_stand_ins.any = true;
    owner.counters_with_stand_ins.as_read = {sequence_counter, sub_sequence_counter, layer_counter, clip_counter};
    owner.counters_with_stand_ins.after_load = {owner.next_generate_sequence_id, next_generate_sub_sequence_id,
                                                next_generate_layer_id, next_generate_container_id};
  }
  owner.current_sequence_id = owner.find_sequence(current_id) != nullptr ? current_id : owner.sequences.front()->id;
  if (owner.current_sequence_id != current_id && !owner.kept_sequences.empty()) {
    // The current sequence may be one of those kept: another is shown, and
    // the file's choice is written back while it stays current.
    owner.current_sequence_id_as_read = current_id;
    owner.current_sequence_stand_in = owner.current_sequence_id;
    log_warning.begin_message("show") << "the current sequence " << current_id
                                      << " is not among the sequences read; sequence " << owner.current_sequence_id
                                      << " is shown in its stead" << log_end;
  }
  settle_kept_fields(owner);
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
    for (sub_sequence* part : s->sub_sequences) {
      // A screen's current layer is named by id too.
      follow(part->current_layer_id);
      for (layer* row : part->layers)
        for (const auto& clip : row->containers) {
          for (layer_parameters& source : clip->composer_.source_ids) follow(source.id);
          follow(clip->state.cats.lsi);
        }
    }
  }
  // The I/O mappings name sequences, screens and clips by id: they follow.
  apply_renumbering_to_mappings(renumbering);
}

}  // namespace oxel::show

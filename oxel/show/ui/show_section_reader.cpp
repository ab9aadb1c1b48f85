// The reader of the `<show_interface>` section.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/show/sequence_text.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/show_text.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/stream_numbers.h"
#include "oxel/text_section.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

using namespace std::string_view_literals;

void set_show_frame_rate(show_interface& show, int frame_rate) {
  time_engine& clock = show.get_show_data().master_clock;
  const timing::time now = clock.get_current_time();
  clock.set_frame_rate(frame_rate);
  timing::set_frame_rate_milli(frame_rate);
  if (!now.is_zero()) clock.set_time(now);
  for (sequence* s : show.get_sequence_interface().sequences)
    for (sub_sequence* part : s->sub_sequences) part->get_time_engine().set_frame_rate(frame_rate);
}

namespace {

using pos_type = std::istream::pos_type;
const pos_type no_position = pos_type(-1);

// Where an older list starts, and where the block that holds it ends: its
// conversion reads no further.
struct older_list {
  pos_type at = no_position;
  pos_type end = no_position;
};

// The older records of the layers and regions of the first screen, and the
// section's own frame rate, which wins over the one an older timeline record
// holds wherever each stands (the save writes it first).
struct older_records {
  // Every older layer list and region list met, in the section's order: each
  // is converted.
  std::vector<older_list> layer_lists;
  std::vector<older_list> region_lists;
  std::optional<int> frame_rate;
};

// Scans from `from` up to the first `close_tag` for every `list_tag`,
// passing over the first token; leaves the stream after the closing tag.
std::vector<pos_type> find_lists(std::istream& in, std::string& token, pos_type from, const char* list_tag,
                                 const char* close_tag) {
  std::vector<pos_type> found;
  if (from == no_position) return found;
  in.clear();
  in.seekg(from);
  in >> token;
  while (in && token != close_tag) {
    const pos_type before = in.tellg();
    if (!(in >> token)) break;
    if (token == list_tag) found.push_back(before);
  }
  text::check(token, close_tag);
  return found;
}

// Where the stream (a block's view) ends; it is left where it stood.
pos_type end_of(std::istream& in) {
  const bool failed = in.fail();
  in.clear();
  const pos_type at = in.tellg();
  in.seekg(0, std::ios::end);
  const pos_type end = in.tellg();
  in.clear();
  if (at != no_position) in.seekg(at);
  if (failed) in.setstate(std::ios::failbit);
  return end;
}

void read_colors(std::istream& in, std::string& token, show_data& data) {
  long long count = 0;
  text_section::read_number(in, count);
  for (long long i = 0; i < count; ++i) {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    // A damaged count must not outlast the text: the first value that does
    // not read ends the table.
    if (!text_section::extract_all(in, r, g, b)) break;
    if (i < static_cast<long long>(data.default_clips_color.size()))
      data.default_clips_color[static_cast<std::size_t>(i)] = clip_color{r, g, b, 1.0};
  }
  text::read_check(in, token, "</default_clips_color>");
}

// Reads the block whose opening tag is `token`; false for a tag it does not know.
bool read_block(std::istream& in, std::string& token, show_interface& show, older_records& older) {
  show_data& data = show.get_show_data();
  show_controller& panels = show.get_show_controller();
  if (token == "<time_line>"sv) {
    const pos_type inside = in.tellg();
    std::vector<pos_type> record_regions;
    const bool nested = read_time_line(in, panels.time_line, &record_regions);
    text::read_check(in, token, "</time_line>");
    // The scan for older records below starts the stream afresh: a record
    // that failed fails it again where it stopped.
    const bool record_read = static_cast<bool>(in);
    const std::size_t stopped = record_read ? 0 : text_section::stop_offset(in, static_cast<std::size_t>(-1));
    // A closing tag that ends the block's view leaves the stream at its end,
    // where it still tells its place.
    if (record_read) in.clear();
    const pos_type after = in.tellg();
    const std::vector<pos_type> found = find_lists(in, token, inside, "<region_list>", "</time_line>");
    // The timeline's own record names its older region lists: one inside a
    // block it keeps as text stays there, never converted.
    const pos_type block_end = end_of(in);
    for (const pos_type at : nested ? record_regions : found) older.region_lists.push_back({at, block_end});
    // With the timeline's own record the block ends after it; an older block
    // without one ended at its first closing tag, where the scan stopped.
    if (nested && after != no_position && in) {
      in.seekg(after);
      token = "</time_line>";
    }
    if (!record_read) {
      in.clear();
      in.seekg(static_cast<std::streamoff>(stopped));
      in.setstate(std::ios::failbit);
    }
  } else if (token == "<time_code_interface>"sv) {
    read_time_codes(in, panels.time_code_interface);
    text::read_check(in, token, "</time_code_interface>");
  } else if (token == "<show_pwm>"sv || token == "<canvas>"sv) {
    read_preview_windows(in, panels.preview_window_manager);
    in >> token;
    text::expect(token == "</show_pwm>"sv || token == "</canvas>"sv, "token == \"</show_pwm>\" || token == \"</canvas>\"");
  } else if (token == "<media_file_interface>"sv) {
    std::string mfi;
    if (text::open_record(in, mfi, {"<mfi>"})) {
      while (in >> mfi && mfi != "</mfi>") {
      }
      text::check(mfi, "</mfi>");
    }
    text::read_check(in, token, "</media_file_interface>");
  } else if (token == "<show_rendering_interface>"sv) {
    read_rendering(in, panels.rendering_interface);
    text::read_check(in, token, "</show_rendering_interface>");
  } else if (token == "<show_keyframe_editor>"sv) {
    read_keyframe_editor(in, panels.keyframe_editor);
    text::read_check(in, token, "</show_keyframe_editor>");
  } else if (token == "<show_fx_graph_interface>"sv || token == "<show_fx_tree_interface>"sv ||
             token == "<show_particle_system_interface>"sv) {
    const std::string close_tag = "</" + token.substr(1);
    read_fx_graph_interface(in, panels.fx_graph_interface);
    text::read_check(in, token, close_tag.c_str());
  } else if (token == "<show_sequence_interface>"sv) {
    read_sequence_interface(in, data.sequence_iface);
    text::read_check(in, token, "</show_sequence_interface>");
  } else if (token == "<layer_interface>"sv) {
    const std::vector<pos_type> found = find_lists(in, token, in.tellg(), "<layer_list>", "</layer_interface>");
    const bool closed = in && token == "</layer_interface>"sv;
    const pos_type block_end = end_of(in);
    for (const pos_type at : found) older.layer_lists.push_back({at, block_end});
    // Its older lists are all it holds that is read (an older block holds
    // one of its own name): it is taken whole, to where its view ends.
    if (closed) in.seekg(block_end);
  } else {
    return false;
  }
  return true;
}

// The tag the writer writes for a block read under an older one.
std::string written_tag(const std::string& token) {
  if (token == "<canvas>"sv) return "<show_pwm>";
  if (token == "<show_fx_tree_interface>"sv || token == "<show_particle_system_interface>"sv)
    return "<show_fx_graph_interface>";
  return token;
}

// Where a block or setting of the section ends: before the next one, or the
// section's closing tag; null for a tag the section does not know.
const text_section::end_rule* section_block_rule(const std::string& token) {
  static const std::map<std::string, text_section::end_rule> rules = [] {
    const std::vector<std::string> grammar = {
        "framerate", "network_sync_max_frame_offset", "network_sync_max_avg_frame_offset",
        "network_sync_max_system_time_frame_offset", "time_line", "time_code_interface", "show_pwm", "canvas",
        "media_file_interface", "show_rendering_interface", "show_keyframe_editor", "show_fx_graph_interface",
        "show_fx_tree_interface", "show_particle_system_interface", "show_sequence_interface", "si_super_widget_size",
        "si_layer_height", "si_master_layer_height", "default_clips_color", "sequence_show_time",
        "composition_show_time", "region_show_time", "clip_show_time", "global_free_run",
        "time_code_sync_max_frame_offset", "audio_sync_max_frame_offset", "freerun_sync_max_frame_offset",
        "is_current_sequence_selection_locked", "layer_interface"};
    std::map<std::string, text_section::end_rule> all;
    // The names a block is read under end it alike, whichever it was read
    // under: a block kept as text is written back in its current name's
    // place. Either closing tag of the preview windows closes either opening tag.
    const std::vector<std::vector<std::string>> read_as_one = {
        {"show_pwm", "canvas"},
        {"show_fx_graph_interface", "show_fx_tree_interface", "show_particle_system_interface"}};
    for (const std::string& name : grammar) {
      std::vector<std::string> names = {name};
      for (const std::vector<std::string>& group : read_as_one)
        if (std::find(group.begin(), group.end(), name) != group.end()) names = group;
      // Its own name first: a block kept as text is named by it.
      std::iter_swap(names.begin(), std::find(names.begin(), names.end(), name));
      all.emplace("<" + name + ">", text_section::block_rule(names, "<show_interface>", grammar));
    }
    return all;
  }();
  const auto found = rules.find(token);
  return found == rules.end() ? nullptr : &found->second;
}

bool read_setting(std::istream& in, std::string& token, show_interface& show, older_records& older) {
  show_data& data = show.get_show_data();
  time_engine& clock = data.master_clock;
  if (token == "<framerate>"sv) {
    int rate = 29970;
    text::read_value_or(in, token, rate, 29970, "</framerate>");
    set_show_frame_rate(show, rate);
    older.frame_rate = rate;
  } else if (token == "<network_sync_max_frame_offset>"sv) {
    double value = 0.5;
    text::read_value_or(in, token, value, 0.5, "</network_sync_max_frame_offset>");
    clock.set_network_sync_max_frame_offset(value);
  } else if (token == "<network_sync_max_avg_frame_offset>"sv) {
    double value = 0.1;
    text::read_value_or(in, token, value, 0.1, "</network_sync_max_avg_frame_offset>");
    clock.set_network_sync_max_avg_frame_offset(value);
  } else if (token == "<network_sync_max_system_time_frame_offset>"sv) {
    unsigned value = 0;
    text::read_value_or(in, token, value, 0u, "</network_sync_max_system_time_frame_offset>");
    clock.set_network_sync_max_system_time_frame_offset(static_cast<int>(value));
  } else if (token == "<si_super_widget_size>"sv) {
    int width = 0;
    int height = 0;
    if (text_section::extract_all(in, width, height)) show.si_super_widget_size = {width, height};
    text::read_check(in, token, "</si_super_widget_size>");
  } else if (token == "<si_layer_height>"sv) {
    text::read_value(in, token, data.si_layer_height, "</si_layer_height>");
  } else if (token == "<si_master_layer_height>"sv) {
    text::read_value(in, token, data.si_master_layer_height, "</si_master_layer_height>");
  } else if (token == "<default_clips_color>"sv) {
    read_colors(in, token, data);
  } else if (token == "<sequence_show_time>"sv) {
    text::read_time(in, token, data.sequence_show_time, "</sequence_show_time>");
  } else if (token == "<composition_show_time>"sv) {
    text::read_time(in, token, data.composition_show_time, "</composition_show_time>");
  } else if (token == "<region_show_time>"sv) {
    text::read_time(in, token, data.region_show_time, "</region_show_time>");
  } else if (token == "<clip_show_time>"sv) {
    text::read_time(in, token, data.clip_show_time, "</clip_show_time>");
  } else if (token == "<global_free_run>"sv) {
    text::read_value(in, token, data.global_free_run, "</global_free_run>");
  } else if (token == "<time_code_sync_max_frame_offset>"sv) {
    text::read_value(in, token, data.time_code_sync_max_frame_offset, "</time_code_sync_max_frame_offset>");
  } else if (token == "<audio_sync_max_frame_offset>"sv) {
    text::read_value(in, token, data.audio_sync_max_frame_offset, "</audio_sync_max_frame_offset>");
  } else if (token == "<freerun_sync_max_frame_offset>"sv) {
    text::read_value(in, token, data.freerun_sync_max_frame_offset, "</freerun_sync_max_frame_offset>");
  } else if (token == "<is_current_sequence_selection_locked>"sv) {
    text::read_value(in, token, data.is_current_sequence_selection_locked, "</is_current_sequence_selection_locked>");
  } else {
    return false;
  }
  return true;
}

// Converts each of `lists` once, in order, by `convert` (which answers where
// its reading stopped): a list met again inside one already read (an older
// block is scanned token by token) is not read twice.
template <typename Convert>
void convert_older_lists(const std::vector<older_list>& lists, Convert convert) {
  pos_type read_up_to = no_position;
  for (const older_list& list : lists) {
    if (read_up_to != no_position && list.at < read_up_to) continue;
    const pos_type stopped = convert(list);
    if (stopped != no_position) read_up_to = stopped;
  }
}

// The layers of an older layer list, added to `show_s` (may be null: they
// are read and dropped); where the list's reading stopped.
pos_type repair_older_layer_list(std::istream& section, show_data& data, sub_sequence* show_s,
                                 const older_list& list) {
  section.clear();
  // Read through a view that ends where the block holding the list does.
  text_section::bounded_stream in(section, list.end != no_position ? list.end : end_of(section));
  std::string token;
  in.seekg(list.at);
  if (!(in >> token) || token != "<layer_list>"sv) return list.at;
  while (in && token != "</layer_list>"sv) {
    if (!(in >> token)) break;
    if (token != "<layer_list_iter>"sv) continue;
    auto* row = new layer(&data);
    // A layer ends at its closing tag, or at the next layer or the end of its list.
    static const text_section::end_rule older_layer =
        text_section::record_rule("layer_list_iter", "<layer_list>", {"</layer_interface>"});
    text::read_bounded_item(in, token, older_layer, [row](std::istream& item) { read_layer(item, *row); });
    if (!in) {
      // The text ends inside it.
      delete row;
      break;
    }
    if (show_s != nullptr) {
      row->id = take_generated_id(next_generate_layer_id, "next_generate_layer_id",
                                  [&data] { return data.get_largest_layer_id(); });
      for (const auto& clip : row->containers) {
        clip->set_id(take_generated_id(next_generate_container_id, "next_generate_container_id",
                                       [&data] { return data.get_largest_container_id(); }));
      }
      show_s->layers.push_back(row);
      show_s->current_layer_id = row->id;
    } else {
      delete row;
    }
  }
  text::check(token, "</layer_list>");
  in.clear();
  return in.tellg();
}

// The layers of every older layer list, added to the first screen of the
// current sequence, list after list, then numbered afresh.
void repair_older_layers(std::istream& section, show_interface& show, const std::vector<older_list>& lists) {
  if (lists.empty()) return;
  sequence_interface& owner = show.get_sequence_interface();
  sequence* current = owner.get_current_sequence();
  sub_sequence* show_s = current != nullptr ? current->find_sub_sequence_by_screen(-1) : nullptr;
  if (show_s != nullptr) {
    text::expect(show_s->layers.size() == 1, "show_s->get_num_layers() == 1");
    current->current_screen_id = -1;
  }
  if (!owner.sequences.empty()) owner.current_sequence_id = owner.sequences.front()->id;
  show_data& data = show.get_show_data();
  convert_older_lists(lists, [&](const older_list& list) { return repair_older_layer_list(section, data, show_s, list); });
  regenerate_ids(owner);
}

// The regions of an older region list, added to `show_s` (may be null: they
// are read and dropped); where the list's reading stopped.
pos_type repair_older_regions(std::istream& section, sub_sequence* show_s, const older_list& list) {
  section.clear();
  text_section::bounded_stream in(section, list.end != no_position ? list.end : end_of(section));
  std::string token;
  in.seekg(list.at);
  if (!(in >> token) || token != "<region_list>"sv) return list.at;
  while (in && token != "</region_list>"sv) {
    if (!(in >> token)) break;
    if (token != "<region_list_iter>"sv) continue;
    time_region region;
    static const text_section::end_rule older_region =
        text_section::record_rule("region_list_iter", "<region_list>", {"</time_line>"});
    text::read_bounded_item(in, token, older_region, [&region](std::istream& item) { read_time_region(item, region); });
    if (!in) break;
    if (show_s != nullptr) show_s->add_time_region(region, true);
  }
  text::check(token, "</region_list>");
  in.clear();
  return in.tellg();
}

// The regions of every older region list, added to the first screen of the
// current sequence, list after list. The timeline's record keeps no copy of
// them, so a later load does not add them again.
void repair_older_region_lists(std::istream& section, show_interface& show, const std::vector<older_list>& lists) {
  if (lists.empty()) return;
  sequence* current = show.get_sequence_interface().get_current_sequence();
  sub_sequence* show_s = current != nullptr ? current->find_sub_sequence_by_screen(-1) : nullptr;
  if (show_s != nullptr) text::expect(show_s->regions.empty(), "show_s->get_num_regions() == 0");
  convert_older_lists(lists, [&](const older_list& list) { return repair_older_regions(section, show_s, list); });
}

}  // namespace

std::istream& read_show_section(std::istream& in, show_interface& show) {
  std::string token;
  if (!text::open_record(in, token, {"<show_interface>"})) return in;
  older_records older;
  show.kept_blocks.clear();
  while (in && token != "</show_interface>"sv) {
    if (!(in >> token)) break;
    const text_section::end_rule* rule = section_block_rule(token);
    if (rule == nullptr) continue;
    // A block or setting that does not read is kept as text: it costs only itself.
    const std::string tag = written_tag(token);
    const older_records before = older;
    if (!text::read_block(in, token, tag, "block " + tag, *rule, show.kept_blocks, [&](std::istream& block) {
          return read_setting(block, token, show, older) || read_block(block, token, show, older);
        })) {
      // A timeline kept as text is written back with its older region list:
      // that is never converted, or each load would convert it again.
      if (tag == "<time_line>") older.region_lists = before.region_lists;
    }
  }
  text::check(token, "</show_interface>");
  // A show read has a time-code input, also when its section holds none (as
  // a time-code record read without one gets it): else the next reading of
  // what it writes would add one.
  show.get_time_code_interface().keep_a_time_code_input();
  if (older.frame_rate) set_show_frame_rate(show, *older.frame_rate);

  // The older records are converted by the load that meets them, also in a
  // section cut short: what it writes holds them in the current form only.
  const bool failed = in.fail();
  in.clear();
  const pos_type end = in.tellg();
  repair_older_layers(in, show, older.layer_lists);
  repair_older_region_lists(in, show, older.region_lists);
  in.clear();
  if (end != no_position) in.seekg(end);
  if (failed) in.setstate(std::ios::failbit);

  // The timeline editor takes the height the show brings.
  show.fit_timeline_editor();
  show.get_layer_interface().refresh_selected_clips();
  // The timeline's rows show the clips just read; its tabs, layer names and
  // columns the sequences and layers.
  time_line& line = show.get_time_line();
  line.update_clip_items();
  line.toolbar_refresh_requested = true;
  line.update_toolbar_oglui();
  const double speed = show.get_time_line().play_speed;
  if (sequence* current = show.get_sequence_interface().get_current_sequence())
    for (sub_sequence* part : current->sub_sequences)
      for (layer* row : part->layers) row->play_speed = speed;
  settle_kept_show_blocks(show);
  return in;
}

}  // namespace oxel::show

// The `<sequence>` record: the part of a sequence shown on one screen.
#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

#include "oxel/show/kept_item.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_text.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/stream_words.h"

namespace oxel::show {

using namespace std::string_view_literals;

namespace {

// The layers written: none while the screen's one layer only stands in for
// the kept ones, unchanged since the load.
std::size_t written_layers(const sub_sequence& part) {
  if (part.kept_layers.empty() || part.layers.size() != 1 || !part.layers.front()->stands_in_for_kept)
    return part.layers.size();
  std::ostringstream own;
  write_layer(own, *part.layers.front());
  return own.str() == part.layers.front()->stand_in_text ? 0 : 1;
}

}  // namespace

std::ostream& write_sub_sequence(std::ostream& out, const sub_sequence& part) {
  const std::size_t live_layers = written_layers(part);
  out << "<sequence>\n";
  text::write_line_text(out, "sequence_name", part.name);
  text::write_line(out, "sequence_id", part.id);
  text::write_line(out, "sequence_screen_id", part.screen_id);
  text::write_line(out, "sequence_visible", part.visible);
  text::write_line(out, "sequence_minimized", part.minimized);
  text::write_line(out, "sequence_ppr", part.has_master_layer_pass());
  text::write_line(out, "current_layer_id", part.current_layer_id);
  text::write_line(out, "next_generate_region_id", part.next_generate_region_id);
  text::write_inline(out, "sequence_layer_list_size",
                     static_cast<long long>(live_layers + part.kept_layers.size()));
  text::write_inline(out, "region_list_size", static_cast<long long>(part.regions.size()));
  text::write_inline(out, "linked_id", part.linked_id);
  text::write_inline(out, "ite", part.ite);
  text::write_inline(out, "itc_id", part.itc_id);
  text::write_inline(out, "itc_enable", part.itc_enable);
  text::write_inline(out, "itc_aplay", part.itc_aplay);
  text::write_inline(out, "itc_apause", part.itc_apause);
  out << "<region_list>\n";
  for (const time_region& region : part.regions) {
    out << "<region_list_iter>\n";
    write_time_region(out, region);
    out << "\n</region_list_iter>\n";
  }
  out << "</region_list>\n<sequence_layer_list_v2>\n";
  text::write_items(out, live_layers, part.kept_layers, [&](std::size_t i) {
    out << "<sequence_layer_list_iter>\n";
    write_layer(out, *part.layers[i]);
    out << "\n</sequence_layer_list_iter>\n";
  });
  out << "</sequence_layer_list_v2>\n</sequence>\n";
  return out;
}

namespace {

void read_regions(std::istream& in, std::string& token, sub_sequence& part, int count) {
  part.regions.clear();
  time_region scratch;
  if (count == 0) text_section::read_word(in, token);
  int items = 0;
  while (in && token != "</region_list>"sv) {
    if (!text_section::read_word(in, token)) break;
    if (token != "<region_list_iter>"sv) continue;
    // A region ends at its closing tag, or at the next region or the end of its list.
    static const text_section::end_rule region_item =
        text_section::record_rule("region_list_iter", "<region_list>", {"</sequence>"});
    text::read_bounded_item(in, token, region_item, [&scratch](std::istream& item) { read_time_region(item, scratch); });
    // The text ends inside it: the section is cut.
    if (!in) break;
    part.regions.push_back(scratch);
    ++items;
  }
  text::check_count(items, count, "iter == regions_list_size");
  text::check(token, "</region_list>");
}

// The layers from `first` on, each read over the layer already at its place
// or a new one; the layers after the last one read go (never the first).
void read_layers(std::istream& in, std::string& token, sub_sequence& part, std::size_t first,
                 const char* close_tag) {
  std::size_t next = first;
  std::size_t place = first;
  const text_section::end_rule& rule = text::list_item_rule(text::show_list::layers);
  part.kept_layers.clear();
  for (layer* row : part.layers) row->stands_in_for_kept = false;
  while (in && token != close_tag) {
    if (!text_section::read_word(in, token)) break;
    if (token != "<sequence_layer_list_iter>"sv) continue;
    if (next >= part.layers.size()) part.layers.push_back(new layer("layer", part.data));
    // A layer that does not read is kept as text: it costs only itself, and
    // the next record is read over a fresh layer.
    layer*& row = part.layers[next];
    if (text::read_list_item(in, token, rule, "layer", place, part.kept_layers,
                             [row](std::istream& record) { read_layer(record, *row); })) {
      ++next;
    } else {
      delete row;
      row = new layer("layer", part.data);
    }
    ++place;
  }
  while (part.layers.size() > std::max<std::size_t>(next, 1)) {
    delete part.layers.back();
    part.layers.pop_back();
  }
  // A screen keeps one layer; when every record was kept, that layer only
  // stands in for them and the kept records are the screen's layers.
  if (next == 0 && !part.layers.empty() && !part.kept_layers.empty()) part.layers.front()->stands_in_for_kept = true;
  text::check(token, close_tag);
}

}  // namespace

std::istream& read_sub_sequence(std::istream& in, sub_sequence& part) {
  std::string token;
  if (!text::open_record(in, token, {"<sequence>"})) return in;
  int current_layer = part.current_layer_id;
  int region_counter = part.next_generate_region_id;
  int region_count = 0;
  int layer_count = 0;
  while (in && token != "</sequence>"sv) {
    if (!text_section::read_word(in, token)) break;
    if (token == "<sequence_name>"sv) {
      text::read_text_line(in, token, part.name, "</sequence_name>", "");
    } else if (token == "<sequence_id>"sv) {
      text::read_value(in, token, part.id, "</sequence_id>");
    } else if (token == "<sequence_screen_id>"sv) {
      text::read_value(in, token, part.screen_id, "</sequence_screen_id>");
    } else if (token == "<sequence_visible>"sv) {
      text::read_value(in, token, part.visible, "</sequence_visible>");
    } else if (token == "<sequence_minimized>"sv) {
      text::read_value(in, token, part.minimized, "</sequence_minimized>");
    } else if (token == "<sequence_ppr>"sv) {
      bool pass = part.has_master_layer_pass();
      if (text::read_value(in, token, pass, "</sequence_ppr>")) part.set_master_layer_pass(pass);
    } else if (token == "<current_layer_id>"sv) {
      text::read_value(in, token, current_layer, "</current_layer_id>");
    } else if (token == "<next_generate_region_id>"sv) {
      text::read_value(in, token, region_counter, "</next_generate_region_id>");
    } else if (token == "<sequence_layer_list_size>"sv) {
      text::read_value(in, token, layer_count, "</sequence_layer_list_size>");
    } else if (token == "<region_list_size>"sv) {
      text::read_value(in, token, region_count, "</region_list_size>");
    } else if (token == "<linked_id>"sv) {
      text::read_value_or(in, token, part.linked_id, -1, "</linked_id>");
    } else if (token == "<ite>"sv) {
      text::read_value(in, token, part.ite, "</ite>");
    } else if (token == "<itc_id>"sv) {
      text::read_value(in, token, part.itc_id, "</itc_id>");
    } else if (token == "<itc_enable>"sv) {
      text::read_value(in, token, part.itc_enable, "</itc_enable>");
    } else if (token == "<itc_aplay>"sv) {
      text::read_value(in, token, part.itc_aplay, "</itc_aplay>");
    } else if (token == "<itc_apause>"sv) {
      text::read_value(in, token, part.itc_apause, "</itc_apause>");
    } else if (token == "<region_list>"sv) {
      read_regions(in, token, part, region_count);
    } else if (token == "<sequence_layer_list_v2>"sv) {
      read_layers(in, token, part, 0, "</sequence_layer_list_v2>");
    } else if (token == "<sequence_layer_list>"sv) {
      read_layers(in, token, part, 1, "</sequence_layer_list>");
      // The older list kept the first layer apart: it takes the screen's name.
      if (!part.layers.empty()) part.layers.front()->name = part.name;
    }
  }
  text::check(token, "</sequence>");

  // Region ids: negative or repeated ones take new ids above the largest seen.
  part.next_generate_region_id = region_counter;
  text::id_repair repair(part.next_generate_region_id, "next_generate_region_id");
  for (time_region& region : part.regions) repair.apply(region.id);
  repair.finish();
  part.current_layer_id = part.find_layer(current_layer) != nullptr ? current_layer : -1;
  return in;
}

}  // namespace oxel::show

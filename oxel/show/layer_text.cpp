// The `<layer>` and `<time_region>` records.
#include <memory>
#include <string>
#include <string_view>

#include "oxel/show/kept_item.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_text.h"
#include "oxel/show/time_region.h"
#include "oxel/stream_words.h"

namespace oxel::show {

using namespace std::string_view_literals;

// The tags and their order are a contract with read_layer. The size line has to come ahead of the
// list, because read_layer hands over whatever count it holds at the moment it meets the list's
// opening tag.
std::ostream& write_layer(std::ostream& out, const layer& row) {
  out << "<layer>\n";
  text::write_line_text(out, "name", row.name, "no name");
  text::write_line(out, "id", row.id);
  text::write_line(out, "lock", row.lock);
  text::write_line(out, "visible", row.visible);
  text::write_line(out, "or", row.offline_render);
  text::write_line_real(out, "alpha", row.alpha);
  // Clips kept as text count too: 3 clips that read and 1 kept give 4. read_clip_list counts its
  // items the same way, so the two numbers agree on the next load.
  text::write_inline(out, "containers_list_size",
                     static_cast<long long>(row.containers.size() + row.kept_clips.size()));
  out << "<containers_list>\n";
  text::write_items(out, row.containers.size(), row.kept_clips, [&](std::size_t i) {
    out << "<container_list_iter>\n";
    write_container(out, *row.containers[i]);
    out << "\n</container_list_iter>\n";
  });
  out << "</containers_list>\n</layer>\n";
  return out;
}

namespace {

// A list of clip records: `<containers_list>` (each item a new clip) or the
// older `<keyframe_list>` (each item read over one scratch clip and copied).
void read_clip_list(std::istream& in, std::string& token, layer& row, int count, bool older) {
  const char* close_tag = older ? "</keyframe_list>" : "</containers_list>";
  const char* iter_open = older ? "<keyframe_list_iter>" : "<container_list_iter>";
  // Both lists are emptied, so reading into a used layer replaces its clips instead of adding to
  // them.
  row.containers.clear();
  row.kept_clips.clear();
  // A default clip is costly to make: the older list's scratch clip is made on its first item.
  std::unique_ptr<layer_container> scratch;
  if (count == 0) text_section::read_word(in, token);
  int items = 0;
  // A word that is neither an item's opening tag nor the close tag is passed over. The close tag
  // also takes the `continue` below, and this condition then ends the loop.
  while (in && token != close_tag) {
    if (!text_section::read_word(in, token)) break;
    if (token != iter_open) continue;
    if (older) {
      if (!scratch) scratch = std::make_unique<layer_container>();
      // Built once, on the first older item, and reused by later calls; it depends on none of the
      // arguments.
      static const text_section::end_rule older_clip =
          text_section::record_rule("keyframe_list_iter", "<keyframe_list>", {"</layer>"});
      text::read_bounded_item(in, token, older_clip, [&scratch](std::istream& item) { read_container(item, *scratch); });
      // Leaves before the copy, so an item on which the stream failed is neither added nor
      // counted.
      if (!in) break;
      row.containers.push_back(std::make_shared<layer_container>(*scratch));
    } else {
      // A clip that does not read is kept as text: it costs only itself.
      auto clip = std::make_shared<layer_container>();
      // The position passed counts kept clips as well: if the second of three does not read, it is
      // kept with position 1 and the third still gets 2.
      if (text::read_list_item(in, token, text::list_item_rule(text::show_list::clips), "clip",
                               static_cast<std::size_t>(items), row.kept_clips,
                               [&clip](std::istream& record) { read_container(record, *clip); }))
        row.containers.push_back(std::move(clip));
    }
    ++items;
  }
  // update_current_container stops at the first clip that starts after the wanted time, so the
  // clips must be in order of start, whatever order the record had.
  row.sort_containers();
  text::check_count(items, count, "iter == list_size");
  text::check(token, close_tag);
}

// The older `<container_state>` block: only the layer's alpha is taken.
void read_older_container_state(std::istream& in, std::string& token, layer& row) {
  // The block is read twice from here: once to find the alpha, once to find its end.
  const std::istream::pos_type start = in.tellg();
  while (text_section::read_word(in, token) && token != "</container_state>"sv) {
    if (token == "<layer_alpha>"sv || token == "<la>"sv) {
      const std::string close = token == "<la>"sv ? "</la>" : "</layer_alpha>";
      text::read_value(in, token, row.alpha, close.c_str());
      break;
    }
  }
  // A position of -1 means the stream could not report one, so there is no rewind. The clear has
  // to come before seekg, which does nothing on a stream whose fail bit is set, as after a bad
  // number or the end of input.
  if (start != std::istream::pos_type(-1)) {
    in.clear();
    in.seekg(start);
  }
  // Moves past the closing tag, so that read_layer goes on with the field after the block.
  while (text_section::read_word(in, token) && token != "</container_state>"sv) {
  }
  text::check(token, "</container_state>");
}

}  // namespace

// A field without a tag in the record keeps the value the row came with, and an unknown tag is
// skipped word by word.
std::istream& read_layer(std::istream& in, layer& row) {
  std::string token;
  if (!text::open_record(in, token, {"<layer>"})) return in;
  int count = 0;
  while (in && token != "</layer>"sv) {
    if (!text_section::read_word(in, token)) break;
    if (token == "<name>"sv)
      text::read_text_line(in, token, row.name, "</name>", "no name");
    else if (token == "<id>"sv)
      text::read_value(in, token, row.id, "</id>");
    else if (token == "<lock>"sv)
      text::read_value(in, token, row.lock, "</lock>");
    else if (token == "<visible>"sv)
      text::read_value(in, token, row.visible, "</visible>");
    else if (token == "<or>"sv)
      text::read_value(in, token, row.offline_render, "</or>");
    else if (token == "<alpha>"sv)
      text::read_value(in, token, row.alpha, "</alpha>");
    else if (token == "<containers_list_size>"sv)
      text::read_value(in, token, count, "</containers_list_size>");
    else if (token == "<keyframe_list_size>"sv)
      text::read_value(in, token, count, "</keyframe_list_size>");
    else if (token == "<containers_list>"sv)
      read_clip_list(in, token, row, count, false);
    else if (token == "<keyframe_list>"sv)
      read_clip_list(in, token, row, count, true);
    else if (token == "<container_state>"sv)
      read_older_container_state(in, token, row);
  }
  // The token is the closing tag only if the record was complete; if input ran out, it is
  // something else.
  text::check(token, "</layer>");
  return in;
}

std::ostream& write_time_region(std::ostream& out, const time_region& region) {
  out << "<time_region>\n";
  text::write_line_text(out, "name", region.name);
  text::write_line(out, "id", region.id);
  text::write_line_time(out, "start", region.start);
  text::write_line_time(out, "duration", region.duration);
  out << "</time_region>\n";
  return out;
}

// Works as read_layer does: fields may come in any order, and a missing one leaves the region's
// value alone.
std::istream& read_time_region(std::istream& in, time_region& region) {
  std::string token;
  if (!text::open_record(in, token, {"<time_region>"})) return in;
  while (in && token != "</time_region>"sv) {
    if (!text_section::read_word(in, token)) break;
    if (token == "<name>"sv)
      text::read_text_line(in, token, region.name, "</name>", "");
    else if (token == "<id>"sv)
      text::read_value(in, token, region.id, "</id>");
    else if (token == "<start>"sv)
      text::read_time(in, token, region.start, "</start>");
    else if (token == "<duration>"sv)
      text::read_time(in, token, region.duration, "</duration>");
  }
  text::check(token, "</time_region>");
  return in;
}

}  // namespace oxel::show

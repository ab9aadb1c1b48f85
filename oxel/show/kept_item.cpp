#include "oxel/show/kept_item.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

#include "oxel/log_stream.h"
#include "oxel/show/show_text.h"
#include "oxel/stream_words.h"
#include "oxel/text_section.h"

namespace oxel::show::text {
namespace {

using pos_type = std::istream::pos_type;

thread_local std::string source_name = "the show text";
thread_local int source_first_line = 1;
// The dropped values that an item kept as text already answered for: the
// item around it does not count them again.
thread_local long long answered_drops = 0;

// The line (from 1) of the stream's text on which `offset` stands; the
// stream is left where it was.
int line_in_stream(std::istream& in, std::size_t offset) {
  const pos_type back = in.tellg();
  in.clear();
  in.seekg(0);
  int line = 1;
  char c = 0;
  for (std::size_t i = 0; i < offset && in.get(c); ++i)
    if (c == '\n') ++line;
  in.clear();
  in.seekg(back);
  return line;
}

// What a reader did with one record, taken before and after it.
struct record_watch {
  long long drops_before = oxel::text_section::unreadable_value_count();
  long long answered_before = answered_drops;
  oxel::text_section::unreadable_value_watch dropped;

  // Values dropped by the record itself, not by items inside it that were kept.
  bool own_drops() const {
    const long long drops = oxel::text_section::unreadable_value_count() - drops_before;
    return drops > answered_drops - answered_before;
  }
};

// The record from `start` to `end` of `in`, which stands after it.
std::string text_between(std::istream& in, std::streamoff start, pos_type end) {
  std::string item(static_cast<std::size_t>(static_cast<std::streamoff>(end) - start), '\0');
  in.clear();
  in.seekg(start);
  in.read(item.data(), static_cast<std::streamsize>(item.size()));
  return item;
}

void report_kept(std::istream& in, const std::string& what, std::size_t item_at, std::size_t item_size,
                 std::size_t stopped, bool closed) {
  const int first = source_first_line - 1;
  // Without its closing tag, the record ends where the token that ends it stands.
  const std::size_t bad_at = stopped == std::string::npos ? item_at
                             : closed                     ? std::clamp(stopped, item_at, item_at + item_size)
                                                          : stopped;
  log_error.begin_message("show") << source_name << ": in the section <show_interface>, the " << what << " on line "
                                  << first + line_in_stream(in, item_at)
                                  << " could not be read ("
                                  << (closed ? "a value that cannot be read" : "no closing tag") << " on line "
                                  << first + line_in_stream(in, bad_at)
                                  << "); its text is kept and written back unchanged" << log_end;
}

// Where the record that `find_end` bounded starts reading: the stream back
// at `body`; false, with the stream failed at its end, when the text ends
// inside the record (the section is cut, and its reader reports it whole).
bool bounded(std::istream& in, pos_type body, const oxel::text_section::stream_span& extent) {
  in.clear();
  if (extent.end == pos_type(-1)) {
    in.seekg(0, std::ios::end);
    in.setstate(std::ios::failbit);
    return false;
  }
  in.seekg(body);
  return true;
}

// Where the first word a view of a record holds past what its reader took
// stands (npos when none): the closing tag the reader took then is not the
// one where the scan ended the record (the scan counted an element of the
// record's name in it as nested), and the record written back from its
// values would end elsewhere at the next load.
std::size_t word_left(std::istream& view) {
  view >> std::ws;
  const pos_type at = view.tellg();
  std::string rest;
  if (!oxel::text_section::read_word(view, rest)) return std::string::npos;
  return at == pos_type(-1) ? 0 : static_cast<std::size_t>(static_cast<std::streamoff>(at));
}

// Keeps the record from its opening tag (`open_size` before `body`) to
// `extent`'s end, a text without its closing tag less its last line end
// (the writer puts one after each kept text); leaves `in` at the end.
std::string keep_text(std::istream& in, pos_type body, std::size_t open_size,
                      const oxel::text_section::stream_span& extent, const std::string& what,
                      std::size_t stopped, bool ran_out, const record_watch& watch) {
  const auto start = static_cast<std::streamoff>(body) - static_cast<std::streamoff>(open_size);
  std::string item = text_between(in, start, extent.end);
  if (!extent.closed) oxel::text_section::drop_last_line_end(item);
  answered_drops = watch.answered_before + (oxel::text_section::unreadable_value_count() - watch.drops_before);
  // A record whose reader ran to the end of the item lacks a closing tag of its own.
  const bool unclosed = !extent.closed || ran_out;
  if (unclosed) stopped = static_cast<std::size_t>(static_cast<std::streamoff>(extent.end));
  report_kept(in, what, static_cast<std::size_t>(start), item.size(), stopped, !unclosed);
  in.clear();
  in.seekg(extent.end);
  return item;
}

// Where the reader of a record that did not read whole stopped: the first
// value it dropped, else where its stream failed.
std::size_t stop_of(std::istream& record, bool record_read, const record_watch& watch) {
  if (record_read) return watch.dropped.first_offset_in(record);
  return oxel::text_section::stop_offset(record, static_cast<std::size_t>(-1));
}

}  // namespace

const oxel::text_section::end_rule& list_item_rule(show_list list) {
  // The tags of each list's grammar, outermost first: the item's own, its
  // list's and those of the lists that hold it, either form.
  struct level {
    const char* item;
    const char* parent;
    std::vector<const char*> grammar;
  };
  static const level levels[] = {
      {"ssd_list_iter", "<ssd_list>", {"sequence_interface", "sequence_list", "sequence_list_iter"}},
      {"ssd_map_iter", "<ssd>",
       {"ssd_list_iter", "ssd_list", "ssd_id", "current_screen_id", "ssd_name", "ssd_size", "res", "is_compo",
        "auto_loop"}},
      {"sequence_layer_list_iter", "<sequence_layer_list_v2>",
       {"sequence_layer_list", "sequence", "ssd_map_iter", "ssd"}},
      {"container_list_iter", "<containers_list>",
       {"layer", "sequence_layer_list_iter", "sequence_layer_list_v2", "keyframe_list", "keyframe_list_iter"}},
  };
  static const std::vector<oxel::text_section::end_rule> rules = [] {
    std::vector<oxel::text_section::end_rule> all;
    std::vector<std::string> stops;
    for (const level& l : levels) {
      // The parent's tags of the lists held by this one stop their items too.
      for (const char* tag : l.grammar) {
        stops.push_back(std::string("<") + tag + ">");
        stops.push_back(std::string("</") + tag + ">");
      }
      all.push_back(oxel::text_section::record_rule(l.item, l.parent, stops));
      stops.push_back(l.parent);
      stops.push_back(std::string("</") + (l.parent + 1));
    }
    return all;
  }();
  return rules[static_cast<std::size_t>(list)];
}

bool read_list_item(std::istream& in, std::string& token, const oxel::text_section::end_rule& rule, const char* what,
                    std::size_t place, std::vector<kept_item>& kept, const std::function<void(std::istream&)>& read) {
  const std::string& close = rule.closing.front();
  const pos_type body = in.tellg();
  if (body == pos_type(-1)) return true;
  const oxel::text_section::stream_span extent = oxel::text_section::find_end(in, rule);
  if (!bounded(in, body, extent)) return true;
  const record_watch watch;
  bool whole = false;
  bool ran_out = false;
  std::size_t stopped = std::string::npos;
  std::size_t left = std::string::npos;
  {
    // The reader cannot read past the item, whatever its record holds.
    oxel::text_section::bounded_stream record(in, extent);
    read(record);
    const bool record_read = static_cast<bool>(record);
    whole = record_read && !watch.own_drops() && extent.closed;
    if (whole) {
      std::string closing;
      oxel::text_section::read_word(record, closing);
      if (closing == close) left = word_left(record);
      whole = closing == close && left == std::string::npos;
    }
    if (!whole) {
      ran_out = !record_read && record.eof();
      stopped = left != std::string::npos ? left : stop_of(record, record_read, watch);
    }
  }
  token = close;
  if (whole) {
    in.clear();
    in.seekg(extent.end);
    return true;
  }
  kept.push_back({place, keep_text(in, body, rule.opening.front().size(), extent, what, stopped, ran_out, watch)});
  return false;
}

bool read_bounded_item(std::istream& in, std::string& token, const oxel::text_section::end_rule& rule,
                       const std::function<void(std::istream&)>& read) {
  const pos_type body = in.tellg();
  if (body == pos_type(-1)) return false;
  const oxel::text_section::stream_span extent = oxel::text_section::find_end(in, rule);
  if (!bounded(in, body, extent)) return false;
  bool whole = false;
  {
    oxel::text_section::bounded_stream item(in, extent);
    read(item);
    if (item) {
      std::string closing;
      oxel::text_section::read_word(item, closing);
      whole = check(closing, rule.closing.front().c_str()) && word_left(item) == std::string::npos;
    }
  }
  token = rule.closing.front();
  in.clear();
  in.seekg(extent.end);
  return whole;
}

bool read_block(std::istream& in, std::string& token, const std::string& tag, const std::string& what,
                const oxel::text_section::end_rule& rule, std::vector<kept_block>& kept,
                const std::function<bool(std::istream&)>& read) {
  const std::string open = token;
  const pos_type body = in.tellg();
  if (body == pos_type(-1)) return read(in) || true;
  const oxel::text_section::stream_span extent = oxel::text_section::find_end(in, rule);
  if (!bounded(in, body, extent)) {
    // Cut: it is read as far as it goes, as its reader leaves it.
    in.clear();
    in.seekg(body);
    read(in);
    return true;
  }
  const record_watch watch;
  bool whole = false;
  bool ran_out = false;
  std::size_t stopped = std::string::npos;
  {
    oxel::text_section::bounded_stream block(in, extent);
    if (!read(block)) {
      // A tag it does not know: its tokens are taken one by one.
      in.clear();
      in.seekg(body);
      return true;
    }
    const bool record_read = static_cast<bool>(block);
    const bool closes = std::find(rule.closing.begin(), rule.closing.end(), token) != rule.closing.end();
    const std::size_t left =
        record_read && extent.closed && closes ? word_left(block) : std::string::npos;
    whole = record_read && !watch.own_drops() && extent.closed && closes && left == std::string::npos;
    if (!whole) {
      ran_out = !record_read && block.eof();
      stopped = left != std::string::npos ? left : stop_of(block, record_read, watch);
    }
  }
  if (whole) {
    in.clear();
    in.seekg(extent.end);
    return true;
  }
  if (stopped == std::string::npos) stopped = static_cast<std::size_t>(static_cast<std::streamoff>(body) - open.size());
  std::string text = keep_text(in, body, open.size(), extent, what, stopped, ran_out, watch);
  token = "</";
  token.append(open, 1);
  kept.push_back({tag, std::move(text), {}});
  return false;
}

namespace {

template <typename blocks>
auto find_kept(blocks& kept, const std::string& tag) -> decltype(&kept.front()) {
  for (auto& block : kept)
    if (block.tag == tag) return &block;
  return nullptr;
}

std::string written_by(const std::function<void(std::ostream&)>& write) {
  std::ostringstream own;
  write(own);
  return own.str();
}

}  // namespace

void write_block(std::ostream& out, const std::vector<kept_block>& kept, const std::string& tag,
                 const std::function<void(std::ostream&)>& write) {
  const kept_block* block = find_kept(kept, tag);
  if (block == nullptr) {
    write(out);
    return;
  }
  const std::string own = written_by(write);
  if (own == block->as_loaded) {
    out << block->text << '\n';
    return;
  }
  out << own;
}

void settle_block(std::vector<kept_block>& kept, const std::string& tag,
                  const std::function<void(std::ostream&)>& write) {
  if (kept_block* block = find_kept(kept, tag)) block->as_loaded = written_by(write);
}

void write_items(std::ostream& out, std::size_t live, const std::vector<kept_item>& kept,
                 const std::function<void(std::size_t)>& write_live) {
  std::vector<const kept_item*> ordered;
  for (const kept_item& k : kept) ordered.push_back(&k);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const kept_item* a, const kept_item* b) { return a->place < b->place; });
  std::size_t next_live = 0;
  std::size_t next_kept = 0;
  for (std::size_t place = 0; next_live < live || next_kept < ordered.size(); ++place) {
    const bool kept_here =
        next_kept < ordered.size() && (ordered[next_kept]->place <= place || next_live == live);
    if (kept_here) {
      out << ordered[next_kept++]->text << '\n';
    } else {
      write_live(next_live++);
    }
  }
}

item_source_scope::item_source_scope(std::string source, int first_line)
    : previous_source_(std::exchange(source_name, std::move(source))),
      previous_line_(std::exchange(source_first_line, first_line)) {}

item_source_scope::~item_source_scope() {
  source_name = std::move(previous_source_);
  source_first_line = previous_line_;
}

}  // namespace oxel::show::text

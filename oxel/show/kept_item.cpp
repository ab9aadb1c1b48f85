#include "oxel/show/kept_item.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "oxel/log_stream.h"
#include "oxel/show/show_text.h"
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

// Where the item's closing tag ends, at nesting 0 (items of the same tag
// nest); -1 when the stream ends first. The stream is left after it.
// A closing tag may follow a value without a blank ("1 2</size>").
pos_type find_close(std::istream& in, const std::string& open, const std::string& close) {
  std::string token;
  int depth = 0;
  while (in >> token) {
    if (token == open) {
      ++depth;
    } else if (token.size() >= close.size() && token.compare(token.size() - close.size(), close.size(), close) == 0) {
      if (depth == 0) return in.tellg();
      --depth;
    }
  }
  return pos_type(-1);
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
                 std::size_t stopped) {
  const int first = source_first_line - 1;
  const std::size_t bad_at =
      stopped == std::string::npos ? item_at : std::clamp(stopped, item_at, item_at + item_size);
  log_error.begin_message("show") << source_name << ": in the section <show_interface>, the " << what << " on line "
                                  << first + line_in_stream(in, item_at)
                                  << " could not be read (a value that cannot be read on line "
                                  << first + line_in_stream(in, bad_at)
                                  << "); its text is kept and written back unchanged" << log_end;
}

}  // namespace

bool read_list_item(std::istream& in, std::string& token, const char* open, const char* close, const char* what,
                    std::size_t place, std::vector<kept_item>& kept, const std::function<void(std::istream&)>& read) {
  const pos_type body = in.tellg();
  const record_watch watch;
  read(in);
  const bool record_read = static_cast<bool>(in);
  if (record_read && !watch.own_drops()) {
    // A closing tag that does not follow is reported, and what encloses the
    // item did not read whole.
    if (!read_check(in, token, close)) in.setstate(std::ios::failbit);
    return true;
  }
  std::size_t stopped = oxel::text_section::stop_offset(in, static_cast<std::size_t>(-1));
  if (record_read) stopped = watch.dropped.first_offset_in(in);
  if (body == pos_type(-1)) return true;
  in.clear();
  in.seekg(body);
  const pos_type end = find_close(in, open, close);
  if (end == pos_type(-1)) {
    // The text ends inside the item: the section is cut, and its reader
    // reports it whole.
    in.clear();
    in.seekg(0, std::ios::end);
    in.setstate(std::ios::failbit);
    return true;
  }
  const auto start = static_cast<std::streamoff>(body) - static_cast<std::streamoff>(std::string(open).size());
  std::string item = text_between(in, start, end);
  token = close;
  answered_drops = watch.answered_before + (oxel::text_section::unreadable_value_count() - watch.drops_before);
  report_kept(in, what, static_cast<std::size_t>(start), item.size(), stopped);
  kept.push_back({place, std::move(item)});
  return false;
}

bool read_block(std::istream& in, std::string& token, const std::string& tag, const std::string& what,
                std::vector<kept_block>& kept, const std::function<bool(std::istream&)>& read) {
  const std::string open = token;
  const std::string close = "</" + open.substr(1);
  const pos_type body = in.tellg();
  const record_watch watch;
  if (!read(in)) return true;
  const bool record_read = static_cast<bool>(in);
  if (record_read && !watch.own_drops() && token == close) return true;
  std::size_t stopped = oxel::text_section::stop_offset(in, static_cast<std::size_t>(-1));
  if (record_read) stopped = watch.dropped.first_offset_in(in);
  if (body == pos_type(-1)) return true;
  const pos_type reader_end = in.tellg();
  in.clear();
  in.seekg(body);
  const pos_type end = find_close(in, open, close);
  if (end == pos_type(-1)) {
    // Nothing closes it: it goes on as its reader left it.
    in.clear();
    if (reader_end != pos_type(-1)) in.seekg(reader_end);
    else in.seekg(0, std::ios::end);
    if (!record_read) in.setstate(std::ios::failbit);
    return true;
  }
  const auto start = static_cast<std::streamoff>(body) - static_cast<std::streamoff>(open.size());
  std::string item = text_between(in, start, end);
  token = close;
  answered_drops = watch.answered_before + (oxel::text_section::unreadable_value_count() - watch.drops_before);
  if (stopped == std::string::npos && record_read) stopped = static_cast<std::size_t>(start);
  report_kept(in, what, static_cast<std::size_t>(start), item.size(), stopped);
  kept.push_back({tag, std::move(item), {}});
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

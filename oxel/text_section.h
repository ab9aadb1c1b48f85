#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Finding where one tagged section of a saved text ends, so that a reader can
// read each section from its own stream: a bad value, a missing closing tag or
// a cut section then costs that section only, and its text can be kept and
// written back as it was.
namespace oxel::text_section {

// The one closing-tag rule of the saved texts, for the readers and the scanner
// below alike: the closing tag a token is, "</name>" (a name holding no
// bracket), alone or right after a number. A reader reads such a number as a
// value, its extraction stopping at the "<", and the tag as the next token;
// several writers write a number so, glued to its closing tag ("7</pe>").
// Any other token that only ends with a closing tag ("></a>", "x</a>",
// "<b</a>") or starts with one ("</a>x") is a word of its own, as a reader
// comparing whole tokens reads it: it closes nothing.
struct closing_tag {
  // The number written before the tag; empty when there is none.
  std::string_view value;
  // Brackets included; empty when the token is no closing tag.
  std::string_view tag;
};
closing_tag closing_tag_in(std::string_view token);

// "<name>", a name holding no bracket: a token such as "<a</b>" opens nothing.
bool is_opening_tag(std::string_view token);

// The one rule of where a section or record ends when it may be kept as text
// (it cannot be read, lacks its closing tag, or is of an older form): at its
// own closing tag, or before the first tag of the grammar around it that
// cannot belong to it. Such a text never takes its parent's closing tag or
// the next record's text, so that written back in any order among the others
// it can never close or open another section or record. Tokens are the
// blank-separated words of the text, a closing tag among them as
// `closing_tag_in` reads it ("1 2</size>" closes <size>).
struct end_rule {
  // Its opening and closing tags, brackets included: its own first, then the
  // other names read as it (a block opened by one may be closed by another).
  std::vector<std::string> opening;
  std::vector<std::string> closing;
  // The opening tag of what holds it ("<data>"): its closing tag always ends
  // it, and so does a copy of it, unless `parent_nests`.
  std::string parent;
  // The other tags of the parent's grammar, opening and closing, that never
  // stand inside it, however deep in elements of its own name.
  std::vector<std::string> stops;
  // Records of its own name nest in it (a section may hold an element of its
  // own name). When that finds no closing tag of its own, an opening tag of
  // its own name after its first word is the same section met again and ends
  // it. Without this, its own opening tag at nesting 0 is the next record.
  bool may_hold_itself = false;
  // With `may_hold_itself`, its first word may be an element of its own
  // name that it holds (a section around its service's element of the same
  // name). Without this, an opening tag of its own name as its first word is
  // the next record, as anywhere else, when no closing tag of its own ends
  // it: a record kept as its opening tag alone then never takes the records
  // written after it.
  bool holds_itself_first = true;
  // A copy of the parent inside it nests, with all it holds (the records of a
  // scene hold <data> blocks of their own, an effect a stack of its own).
  bool parent_nests = false;
};

// The rule for the record `<tag>` ... `</tag>` held by `parent`.
end_rule record_rule(const std::string& tag, std::string parent, std::vector<std::string> stops,
                     bool may_hold_itself = false);

// The rule for one of the blocks of a record that holds blocks of the tags
// `grammar` (without brackets): `names` are its own tag, then the other names
// read as it; `parent` is the record's opening tag. A block may hold blocks
// of its own name; the tags of the other blocks end it.
end_rule block_rule(const std::vector<std::string>& names, std::string parent, const std::vector<std::string>& grammar);

// Follows the rule over the tokens of a record, the first token after its
// opening tag first.
class end_scan {
 public:
  // `met_again`: an opening tag of its own name after the first word ends it.
  end_scan(const end_rule& rule, bool met_again);
  enum class step { inside, closes, ends_before };
  // `closes`: the record ends after this token; `ends_before`: before it.
  step take(std::string_view token);
  // The same in two parts: what a token is to the rule, whatever the scan
  // met before (bits of `role`; 0 for a token that plays no part, as one
  // that is no tag), then the step that makes. A scan over known tags works
  // out each text's role once.
  enum role : std::uint8_t {
    parent_opening = 1,
    parent_closing = 2,
    own_opening = 4,
    own_closing = 8,
    stopping = 16,
  };
  std::uint8_t role_of(std::string_view token) const;
  step advance(std::uint8_t roles) {
    if (roles != 0) return advance_by_tag(roles);
    first_ = false;
    return step::inside;
  }

 private:
  step advance_by_tag(std::uint8_t roles);

  const end_rule& rule_;
  int own_depth_ = 0;
  int parent_depth_ = 0;
  bool met_again_;
  bool first_ = true;
};

// Where a section ends in `text`.
struct span {
  // Just after the closing tag when `closed`; otherwise where the token that
  // ends it starts (or the end of the text).
  std::size_t end = 0;
  bool closed = false;
};

// The record of `rule` whose opening tag ends at `body_at`.
span find_end(const std::string& text, std::size_t body_at, const end_rule& rule);

class record_tags;
namespace detail {
class view_access;
}  // namespace detail

// The same, on a stream whose opening tag was just read: the stream is left
// after the closing tag, or where the token that ends it starts. `end` is
// -1 when the stream ends first.
struct stream_span {
  std::istream::pos_type end = -1;
  bool closed = false;
  // What a new scan went over: a view of the record made from this span
  // finds the ends of the records nested in it among these tags. None when
  // the end was found among the tags a view of the stream knew: a view of
  // the record made on that view knows them too.
  std::shared_ptr<const record_tags> tags;
};
stream_span find_end(std::istream& in, const end_rule& rule);

// A record kept without its closing tag runs up to the token that ends it,
// line ends included; its writer puts one line end after each kept text, so
// the text kept leaves out the last line end (when it has one) and is then
// written back byte for byte.
void drop_last_line_end(std::string& text);

// A view of a stream that ends at `end`, where a record ends: the record's
// reader, given it, cannot read past its record. Positions are those of the
// stream it views, from where that stream stands; the stream itself is left
// where it stood or where the view last read it (set it where it belongs
// afterwards). A view of a view reads the text the outer view reads, where
// it lies when that is a string, so that the nesting costs no copy.
class bounded_stream : public std::istream {
 public:
  bounded_stream(std::istream& source, std::istream::pos_type end);
  // The view of the record `extent` ends, who knows the tags its scan went over.
  bounded_stream(std::istream& source, const stream_span& extent);
  bounded_stream(const bounded_stream&) = delete;
  bounded_stream& operator=(const bounded_stream&) = delete;
  const std::istream& source() const { return source_; }

 private:
  // The scans and the readers of words of this area reach the view's tags
  // and text through it.
  friend class detail::view_access;
  // Whether no token of the known tags' text stands across where it ends
  // (so that a scan among those tags ends where a scan of its text would),
  // found at the first question.
  bool ends_at_tag_edge() const;

  class view : public std::streambuf {
   public:
    view(std::streambuf* source, std::streamoff end);
    // Its text is taken from `text` (the text its source views), up to
    // `limit`: a view of a view then copies it once, whatever the nesting.
    void read_from(std::streambuf* text, std::streamoff limit);
    std::streambuf* text() const { return source_; }
    // The characters of the chunk from where it stands, and a step over some.
    std::string_view held() const { return {gptr(), static_cast<std::size_t>(egptr() - gptr())}; }
    // Its text from `at` on, when it reads a string where it lies (else none).
    bool text_from(std::streamoff at, std::string_view& text) const;
    void pass(std::size_t count) { setg(eback(), gptr() + count, egptr()); }

   protected:
    int_type underflow() override;
    int_type pbackfail(int_type c) override;
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
    pos_type seekpos(pos_type at, std::ios::openmode which) override;

   private:
    std::streambuf* source_;
    std::streamoff end_;
    // Where its text ends (its own end, or its source's when that is sooner).
    std::streamoff limit_;
    // Where the first character of the chunk stands in the source.
    std::streamoff base_ = 0;
    // The text itself when the source holds it as a string (a string
    // stream's): the view then reads it where it lies, without copying it.
    const char* text_ = nullptr;
    std::streamoff text_size_ = 0;
    char chunk_[4096];
  };
  std::istream& source_;
  view view_;
  // Its own tags (found when its end was), else those of the view it is made
  // on, which outlives it.
  std::shared_ptr<const record_tags> own_tags_;
  const record_tags* tags_;
  std::streamoff limit_;
  // 0: not asked yet, 1: it does, 2: it does not.
  mutable int ends_at_tag_edge_ = 0;
};

// The line (counted from 1) on which the character at `offset` stands.
int line_at(const std::string& text, std::size_t offset);

// Where a reader left the stream (its failure cleared): the offset it stopped
// at, or the stream's end when it cannot tell. Leaves the stream cleared.
std::size_t stop_offset(std::istream& in, std::size_t length);

// Fails `outer` at the place where the reader of `inner`, a stream made of the
// outer stream's text from `inner_start`, stopped, so that the section's
// reader reports the line of the inner reader's first bad value.
void fail_at(std::istream& outer, std::istream& inner, std::size_t inner_start, std::size_t inner_length);

// Readers that drop a value they cannot read and go on (the field keeps its
// previous value) say so here, so that the reader of the whole section can
// tell that the section lost something and keep its text.
void note_unreadable_value(std::istream& in);

// How many values this thread's readers dropped so far.
long long unreadable_value_count();

// Watches this thread's dropped values while a section is read.
class unreadable_value_watch {
 public:
  unreadable_value_watch();
  // A value was dropped since the watch began.
  bool any() const;
  // Where in `in` the first dropped value stood, when it was dropped from that
  // stream or from a view of it; npos otherwise.
  std::size_t first_offset_in(const std::istream& in) const;

 private:
  long long start_;
};

}  // namespace oxel::text_section

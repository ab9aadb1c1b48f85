#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <istream>
#include <locale>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oxel/text_section.h"

// The internals of finding where records end: what a view of a record
// knows, and what one scan for a record's end went over, kept for the
// records nested in it: the record's tokens that may end a record (those starting with '<' or
// ending with '>'; no other token ever ends one), each text numbered once. A
// nested record's end is then found among the tags that play a part in its
// rule, where a new scan would read the whole nested text again at every
// level of nesting. The views of one record share it on the thread that
// reads them.
namespace oxel::text_section {

class record_tags;

namespace detail {

// What a view (bounded_stream) holds, for the scans and the readers of words.
class view_access {
 public:
  // The tags of the record `in` views, or of a record around it (null when
  // it is no view or they are not known); where it ends, or its source does
  // when that is sooner; whether no token stands across that end.
  static const record_tags* known_tags(const std::istream& in);
  static std::streamoff limit(const bounded_stream& view);
  static bool ends_at_tag_edge(const bounded_stream& view);
  // When the buffer of `in` is a view's: reads one word of it as read_word
  // does (blanks by `classes`), looking at the characters where they lie;
  // `read` says whether a word was read. False (nothing done) for another
  // buffer.
  static bool read_word(std::istream& in, const std::ctype<char>& classes, std::string& word, bool& read);
  // When the buffer of `in` is a view's: the characters of its chunk at hand
  // from where it stands (true), and passing some of them.
  static bool held_chunk(std::istream& in, std::string_view& held);
  static void pass(std::istream& in, std::size_t count);
  // The text of `in` from where it stands to where it ends, when it is held
  // in memory as a string (a string stream's, or a view of one): `held`
  // says whether it is.
  static std::string_view text_ahead(std::istream& in, bool& held);
};

}  // namespace detail

// The tags of a record that play a part in one rule, found once.
class rule_tags {
 public:
  rule_tags(const record_tags& all, const end_rule& rule);
  // A number that is the same for rules of the same tags; rules it tells apart differ.
  static std::size_t key_of(const end_rule& rule);
  // For the same tags (opening, closing, parent, stops), whatever its flags.
  bool is_for(const end_rule& rule) const;
  std::uint8_t role(std::size_t index) const;
  // The first tag from `index` on whose role is not 0; npos when none is.
  std::size_t next_from(std::size_t index) const;
  // The tag that closes the parent the tag at `index` opens, the parents
  // nested in it counted; npos when none does. The pairs are found in one
  // pass at the first question.
  std::size_t parent_closing_of(std::size_t index);

 private:
  const record_tags& all_;
  std::vector<std::string> opening_;
  std::vector<std::string> closing_;
  std::string parent_;
  std::vector<std::string> stops_;
  // The role of each text by its number, and the tags with a role, in order.
  std::vector<std::uint8_t> roles_;
  std::vector<std::uint32_t> marked_;
  // For each of marked_, the place in marked_ of the tag that closes the
  // parent it opens (npos for none).
  std::vector<std::size_t> parent_closing_;
  bool paired_ = false;
};

class record_tags {
 public:
  // Plain data, so that the list of a long record grows by copying bytes.
  struct tag {
    // Its first character and the one after it, from where the scan started.
    std::uint32_t start;
    std::uint32_t end;
    // The number of its text (the same for the same text, name_of) twice,
    // + 1 when a token that is no tag stands before it, after the tag
    // before it (or the scan's start).
    std::uint32_t name_and_word;
    std::uint32_t name() const { return name_and_word >> 1; }
    bool after_word() const { return (name_and_word & 1) != 0; }
  };

  // `most`: about how many tags there may be at most (0: not known).
  record_tags(std::streamoff origin, std::size_t most) : origin_(origin), most_(most) {
    tags_.reserve(most == 0 ? first_room : std::min(most, first_room));
  }

  // While scanning: the tags it meets, each text's number, and where it ended
  // (every tag up to there is known).
  void add(const tag& t) {
    if (tags_.size() == tags_.capacity()) make_room();
    by_name_[t.name()].push_back(static_cast<std::uint32_t>(tags_.size()));
    tags_.push_back(t);
  }
  // `head` and `tail` as stream_words gives them.
  std::uint32_t name_of(std::string_view token, std::uint64_t head, std::uint64_t tail);
  void cover(std::streamoff covered) { covered_ = covered; }

  std::streamoff origin() const { return origin_; }
  std::streamoff covered() const { return covered_; }
  const std::vector<tag>& tags() const { return tags_; }
  const std::vector<std::string>& names() const { return names_; }
  // The places in tags() of the tags of the text numbered `name`, in order.
  const std::vector<std::uint32_t>& tags_named(std::uint32_t name) const { return by_name_[name]; }
  // The first tag starting at or after `at`, a place of the stream.
  std::size_t first_from(std::streamoff at) const;
  // No token stands across `at`: a tag starts or ends there.
  bool at_tag_edge(std::streamoff at) const;
  // The tags as `rule` sees them, kept for the next scan by the same rule.
  rule_tags& for_rule(const end_rule& rule) const;

 private:
  // A short record asks for little room, a long one for eight times more at
  // each step, up to `most_`, so that its tags are copied a few times only.
  static constexpr std::size_t first_room = 1024;
  void make_room() { tags_.reserve(std::max(tags_.size() * 2, std::min(tags_.size() * 8, most_))); }

  std::streamoff origin_;
  std::size_t most_;
  std::streamoff covered_ = -1;
  std::vector<tag> tags_;
  // A text's first eight characters (zeros past its end), its last eight
  // (zeros when it is shorter) and its length: for a text of at most 16
  // characters, the text.
  struct text_ends {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t size = 0;
    text_ends(std::uint64_t first, std::uint64_t last, std::size_t length) : head(first), tail(last), size(length) {}
    explicit text_ends(std::string_view text) : size(text.size()) {
      std::memcpy(&head, text.data(), std::min<std::size_t>(size, 8));
      if (size > 8) std::memcpy(&tail, text.data() + size - 8, 8);
    }
    bool operator==(const text_ends& other) const {
      return head == other.head && tail == other.tail && size == other.size;
    }
    std::size_t hash() const {
      const std::uint64_t mixed = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ size;
      return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }
  };
  // A text's ends and its number + 1 (0: free).
  struct slot {
    text_ends ends{0, 0, 0};
    std::uint32_t name = 0;
  };
  std::uint32_t new_name(std::string_view token, const text_ends& ends);
  // The texts named so far, and their places by hash, a power of two long.
  std::vector<std::string> names_;
  std::vector<slot> by_hash_;
  // Where the latest place asked about was found.
  mutable std::size_t last_found_ = 0;
  std::vector<std::vector<std::uint32_t>> by_name_;
  // The rules asked for, each with its key, the latest first.
  mutable std::vector<std::pair<std::size_t, std::unique_ptr<rule_tags>>> rules_;
};

inline std::uint8_t rule_tags::role(std::size_t index) const { return roles_[all_.tags()[index].name()]; }

inline std::uint32_t record_tags::name_of(std::string_view token, std::uint64_t head, std::uint64_t tail) {
  const text_ends ends(head, tail, token.size());
  if (!by_hash_.empty()) {
    for (std::size_t at = ends.hash() & (by_hash_.size() - 1); by_hash_[at].name != 0;
         at = (at + 1) & (by_hash_.size() - 1)) {
      const slot& s = by_hash_[at];
      if (s.ends == ends && (token.size() <= 16 || names_[s.name - 1] == token)) return s.name - 1;
    }
  }
  return new_name(token, ends);
}

}  // namespace oxel::text_section

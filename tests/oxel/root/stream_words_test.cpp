// A word read by text_section::read_word is what the stream's own reading of
// a word gives, with the same state of the stream after it.
#include "oxel/stream_words.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/text_section.h"

namespace oxel::text_section {
namespace {

struct reading {
  bool read = false;
  std::string word;
  std::ios::iostate state = std::ios::goodbit;
  std::istream::pos_type at = -1;
};

// Reads two words from `in` (from `from` on) with `read_one`; where the stream
// stands after each, its state cleared to ask.
template <typename Read>
std::vector<reading> two_words(std::istream& in, std::istream::pos_type from, Read read_one) {
  std::vector<reading> seen;
  in.clear();
  in.seekg(from);
  std::string word = "before";
  for (int i = 0; i < 2; ++i) {
    reading r;
    r.read = read_one(in, word);
    r.word = word;
    r.state = in.rdstate();
    in.clear();
    r.at = in.tellg();
    in.setstate(r.state);
    seen.push_back(r);
  }
  return seen;
}

TEST(stream_words, a_word_is_read_as_the_streams_own_reading_reads_it) {
  const auto own = [](std::istream& in, std::string& word) { return static_cast<bool>(in >> word); };
  const auto fast = [](std::istream& in, std::string& word) { return read_word(in, word); };
  const std::string long_word(5000, 'w');
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"blanks of every kind before and between", " \t\r\n\v\fone\n\ttwo  "},
      {"a word that ends the text, then none", "  last"},
      {"blanks only", " \n\t "},
      {"nothing", ""},
      {"a word longer than any block", long_word + " after"},
      {"tags and values glued", "<a>1</a> <b>"},
  };
  for (const auto& c : cases) {
    std::istringstream plain(c.text);
    const auto expected = two_words(plain, 0, own);
    const auto got = two_words(plain, 0, fast);
    // The same through a view of the text and through a view of that view.
    std::istringstream under(c.text + " past the view");
    bounded_stream view(under, static_cast<std::streamoff>(c.text.size()));
    const auto in_view = two_words(view, 0, fast);
    const auto own_in_view = two_words(view, 0, own);
    view.clear();
    bounded_stream inner(view, static_cast<std::streamoff>(c.text.size()));
    const auto in_inner = two_words(inner, 0, fast);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      for (const auto* r : {&got[i], &in_view[i], &in_inner[i]}) {
        const auto& want = r == &got[i] ? expected[i] : own_in_view[i];
        EXPECT_EQ(r->read, want.read) << c.what << ", word " << i;
        EXPECT_EQ(r->word, want.word) << c.what << ", word " << i << ": a word not read leaves the string";
        EXPECT_EQ(r->state, want.state) << c.what << ", word " << i;
        EXPECT_EQ(r->at, want.at) << c.what << ", word " << i;
      }
    }
  }
  // A stream that failed reads nothing and stays failed; one with a width of
  // its own reads as its own reading does.
  std::istringstream failed("word");
  failed.setstate(std::ios::failbit);
  std::string word = "kept";
  EXPECT_FALSE(read_word(failed, word));
  EXPECT_EQ(word, "kept");
  EXPECT_TRUE(failed.fail());
  std::istringstream narrow("abcdef");
  narrow.width(3);
  EXPECT_TRUE(read_word(narrow, word));
  EXPECT_EQ(word, "abc");
  EXPECT_EQ(narrow.width(), 0);
}

}  // namespace
}  // namespace oxel::text_section

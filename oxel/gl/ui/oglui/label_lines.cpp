// How a label's text becomes its drawn lines, and how character indices map to them.
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/label_internal.h"

namespace oxel::oglui {
namespace detail {

// Cuts text into the lines that are drawn and converts between an index into label_ and a line
// with a column. split_paragraphs cuts at newlines and, in wrapped mode, passes each paragraph
// that is not empty to wrap_line. The pieces keep their blanks and together give back the
// paragraph exactly; locate_index and set_selection_point rely on this when they add up piece
// lengths. Both of them split label_ afresh, so label_text_lines_ must hold the lines of the same
// text and width for the results to fit.
std::vector<label_info_item> wrap_line(const std::string& line, int width, const text_measure& measure) {
  const int o_width = measure("O");
  const int whole_room = width - 2 * o_width;
  const int piece_room = width - o_width;
  const int line_width = measure(line);
  if (line_width < whole_room) return {{line, line_width}};
  std::vector<label_info_item> pieces;
  std::string rest = line;
  while (!rest.empty()) {
    const int rest_width = measure(rest);
    if (rest_width < piece_room) {
      pieces.push_back({rest, rest_width});
      break;
    }
    // Grow the piece by whole words, each with the blank that follows it.
    std::size_t piece_end = 0;
    int piece_width = 0;
    while (piece_end < rest.size()) {
      const std::size_t blank = rest.find(' ', piece_end);
      const std::size_t word_end = blank == std::string::npos ? rest.size() : blank + 1;
      const int candidate_width = measure(rest.substr(0, word_end));
      if (candidate_width >= piece_room) break;
      piece_end = word_end;
      piece_width = candidate_width;
    }
    if (piece_end > 0) {
      pieces.push_back({rest.substr(0, piece_end), piece_width});
      rest.erase(0, piece_end);
      continue;
    }
    // The first word alone is wider than the room: cut it by characters; what
    // is left of it starts the next piece.
    const std::size_t blank = rest.find(' ');
    const std::size_t word_end = blank == std::string::npos ? rest.size() : blank + 1;
    std::size_t cut_start = 0;
    for (std::size_t i = 0; i < word_end; ++i) {
      const int cut_width = measure(rest.substr(cut_start, i + 1 - cut_start));
      if (cut_width >= whole_room) {
        pieces.push_back({rest.substr(cut_start, i + 1 - cut_start), cut_width});
        cut_start = i + 1;
      }
    }
    // Every character narrower than nothing: keep the word whole rather than loop.
    if (cut_start == 0) {
      const std::string word = rest.substr(0, word_end);
      pieces.push_back({word, measure(word)});
      cut_start = word_end;
    }
    rest.erase(0, cut_start);
  }
  return pieces;
}

}  // namespace detail

// "a\n\nb" gives three paragraphs, "a", "" and "b", and a newline at the end gives a last empty
// one, so the caret has a line to stand on.
std::vector<std::vector<label_info_item>> label::split_paragraphs(const std::string& text) const {
  const auto measure = [this](const std::string& s) { return measure_text(s); };
  std::vector<std::vector<label_info_item>> paragraphs;
  if (text_mode_ != multi_line && text_mode_ != wrapped) {
    std::string line = text;
    // A blank takes the place of each newline, so the length and with it every index stays the
    // same.
    std::replace(line.begin(), line.end(), '\n', ' ');
    paragraphs.push_back({{line, measure(line)}});
    return paragraphs;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t newline = text.find('\n', start);
    const std::string paragraph =
        text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    OXEL_ASSERT(paragraph.find('\n') == ::std::string::npos);
    // wrap_line can return no piece for an empty text when the label is very narrow. An empty
    // paragraph is therefore added directly and still takes up one line.
    if (text_mode_ == wrapped && !paragraph.empty())
      paragraphs.push_back(detail::wrap_line(paragraph, get_width(), measure));
    else
      paragraphs.push_back({{paragraph, measure(paragraph)}});
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  return paragraphs;
}

std::pair<int, int> label::locate_index(int index) const {
  index = std::max(index, 0);
  int line = 0;
  int column = index;
  if (text_mode_ == multi_line || text_mode_ == wrapped) {
    // Each newline is one character between the lines of two paragraphs.
    int paragraph_start = 0;
    int current = 0;
    bool found = false;
    for (const auto& paragraph : split_paragraphs(label_)) {
      int line_start = paragraph_start;
      for (const label_info_item& piece : paragraph) {
        const int length = static_cast<int>(piece.label_string_.size());
        // Including the end of the piece lets the caret stand after its last character. At the
        // border of two wrapped pieces the earlier one wins, because found blocks the later match.
        if (!found && index <= line_start + length) {
          line = current;
          column = index - line_start;
          found = true;
        }
        line_start += length;
        ++current;
      }
      paragraph_start = line_start + 1;
    }
    if (!found) {
      // An index past the text names the line after the last one. The bounds check below then
      // brings it back to the end of the last line.
      line = current;
      column = index - paragraph_start;
    }
  }
  const std::size_t line_index = static_cast<std::size_t>(line);
  const std::size_t label_index = static_cast<std::size_t>(std::max(column, 0));
  if (!OXEL_ASSERT(line_index < label_text_lines_.size())) {
    if (label_text_lines_.empty()) return {0, 0};
    const int last = static_cast<int>(label_text_lines_.size()) - 1;
    return {last, static_cast<int>(label_text_lines_.back().label_string_.length())};
  }
  if (!OXEL_ASSERT(label_index <= label_text_lines_[line_index].label_string_.length()))
    return {line, static_cast<int>(label_text_lines_[line_index].label_string_.length())};
  return {line, column};
}

int label::set_selection_point(int line, int column) const {
  if (text_mode_ != multi_line && text_mode_ != wrapped)
    return std::clamp(column, 0, static_cast<int>(label_.size()));
  int line_start = 0;
  int current = 0;
  int last_end = 0;
  for (const auto& paragraph : split_paragraphs(label_)) {
    for (const label_info_item& piece : paragraph) {
      const int length = static_cast<int>(piece.label_string_.size());
      if (current == line) return line_start + std::clamp(column, 0, length);
      line_start += length;
      last_end = line_start;
      ++current;
    }
    // Counts the newline between two paragraphs; wrapped pieces inside one paragraph have no
    // character between them.
    ++line_start;
  }
  // A line past the last one gives the end of the text. last_end is taken before the step over a
  // newline, so it does not run one too far.
  return last_end;
}

}  // namespace oxel::oglui

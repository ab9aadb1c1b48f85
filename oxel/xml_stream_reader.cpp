/*
 * Reads tagged text line by line into a tree of elements. The stream constructor collects header
 * lines up to the first tag; parse_tag takes the tag and its attributes off the front of the line,
 * and build works through what follows, making children from nested tags and adding other text to
 * the value until its own closing tag. All levels of the recursion share one line buffer and one
 * reader, so a parent goes on where its child stopped.
 */
#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_stream_internal.h"

namespace oxel {
namespace detail {

int classify_xml_line(const std::string& line, const char* skipped) {
  if (line.size() <= 2) return xml_not_a_tag;
  const std::size_t open = line.find('<');
  if (open == std::string::npos || open + 1 == line.size()) return xml_not_a_tag;
  const std::size_t close = line.find('>', open + 1);
  if (close == std::string::npos) return xml_not_a_tag;
  const std::size_t first = line.find_first_not_of(skipped);
  // Text ahead of the bracket makes the line no tag: in "12</a>" the first character stands before
  // the '<', so build takes 12 as value first.
  if (first == std::string::npos || first <= open || first >= close) return xml_not_a_tag;
  if (line[open + 1] == '/') return xml_close_tag;
  if (line[close - 1] == '/') return xml_empty_element;
  if (line[open + 1] == '?') return xml_processing_instruction;
  return xml_open_tag;
}

bool starts_with_close_tag(const std::string& line, const std::string& tag, std::size_t& end) {
  if (line.size() < 4) return false;
  const std::size_t first = line.find_first_not_of(" <");
  if (first == std::string::npos || first == 0 || line[first - 1] != '<' || line[first] != '/') return false;
  // "</", the name, '>': compared in place, as the reader asks it of every line.
  const std::size_t name = first + 1;
  const std::size_t close = name + tag.size();
  // The bound is tested first, so line[close] is in range; the '>' keeps tag a from matching
  // "</ab>". For "</a>12" end becomes 4.
  if (close >= line.size() || line.compare(name, tag.size(), tag) != 0 || line[close] != '>') return false;
  end = close + 1;
  return true;
}

}  // namespace detail

// The stream being read and whether reading was abandoned.
struct xml_stream::reader {
  std::istream& in;
  bool abandoned = false;

  // Reads the next line into `line`, empty when the stream has ended; the
  // line's storage is kept from one line to the next.
  void next_line(std::string& line) {
    if (!std::getline(in, line)) line.clear();
  }
};

xml_stream::xml_stream(const std::string& tag) : tag_(tag) {
  OXEL_ASSERT(!tag.empty(), "xml_stream::xml_stream : invalid tag");
}

xml_stream::xml_stream(std::istream& in, bool stop_after_root) {
  reader source{in};
  std::string line;
  for (;;) {
    source.next_line(line);
    // Without the test of the stream, an ended input would hand out empty header lines for ever.
    if (in && detail::classify_xml_line(line) == detail::xml_not_a_tag) {
      header_ += line;
      continue;
    }
    const int kind = parse_tag(line);
    if (kind == detail::xml_open_tag) build(line, source, 1);
    // A processing instruction (an XML declaration) precedes the root element.
    if (kind != detail::xml_processing_instruction || !in) break;
  }
  if (!stop_after_root) in >> footer_;
}

xml_stream::xml_stream(std::string& line, reader& source, int depth) {
  // An empty element is complete with its tag; only an opening tag has content to read.
  if (parse_tag(line) == detail::xml_open_tag) build(line, source, depth);
}

int xml_stream::parse_tag(std::string& line) {
  const int kind = detail::classify_xml_line(line, " <>");
  if (kind == detail::xml_not_a_tag) return kind;
  const std::size_t open = line.find('<');
  const std::size_t close = line.find('>', open + 1);
  std::size_t begin = line.find_first_not_of(" <>");
  std::size_t end = close;
  if (kind == detail::xml_empty_element) {
    end = close - 1;
  } else if (kind == detail::xml_processing_instruction) {
    begin = open + 2;
    if (line[close - 1] == '?') end = close - 1;
  }
  // The name is taken into the tag in place: a copy would allocate once more
  // per element.
  if (end > begin)
    tag_.assign(line, begin, end - begin);
  else
    tag_.clear();
  const std::size_t blank = tag_.find(' ');
  if (blank != std::string::npos) {
    parse_attributes(line.substr(begin + blank, close - (begin + blank)));
    tag_.resize(blank);
  }
  // What follows the '>' stays for build: "<a>12</a>" leaves "12</a>".
  line.erase(0, close + 1);
  return kind;
}

void xml_stream::parse_attributes(const std::string& text) {
  std::size_t from = 0;
  for (;;) {
    // For the text [ x="1" y="2"] start is 1, equals 2 and quote 5, giving x and 1, and the next
    // round begins at 6. Malformed text ends the scan but keeps the children already added; an
    // empty value adds none.
    const std::size_t start = text.find_first_not_of(" =\"/>", from);
    if (start == std::string::npos) return;
    const std::size_t equals = text.find("=\"", from);
    if (equals == std::string::npos || equals < start) return;
    const std::size_t quote = text.find('"', equals + 2);
    if (quote == std::string::npos) return;
    const std::string name = text.substr(start, equals - start);
    const std::string value = text.substr(equals + 2, quote - equals - 2);
    if (!name.empty() && !value.empty()) add_child(make_shared_element(name, value));
    from = quote + 1;
  }
}

void xml_stream::build(std::string& line, reader& source, int depth) {
  bool building_done = false;
  for (int pass = 0; !source.abandoned; ++pass) {
    std::size_t close_end = 0;
    if (detail::starts_with_close_tag(line, tag_, close_end)) {
      line.erase(0, close_end);
      building_done = true;
      break;
    }
    // This comes before the refill, which would yield empty lines for ever here; the missing
    // closing tag is logged after the loop.
    if (!source.in && line.empty()) break;
    if (line.empty()) {
      // Line breaks inside a value are put back, but not the one right after the opening tag,
      // which is read at pass 0. The lines "one" and "two" between the tags give "one", a line
      // feed and "two".
      source.next_line(line);
      // The end of the stream is no line: it adds nothing to the value.
      if (pass > 0 && source.in && detail::classify_xml_line(line) == detail::xml_not_a_tag)
        value_ += "\n";
      continue;
    }
    const int kind = detail::classify_xml_line(line);
    if (kind != detail::xml_not_a_tag && kind != detail::xml_close_tag) {
      // The root is at depth 1, so an element at depth 256 gets no nested elements. The flag ends
      // the loop of each enclosing build, which then returns without reporting a missing closing
      // tag.
      if (depth >= max_nesting_depth) {
        log_error.begin_message("xml")
            << "xml_stream::build : elements nested deeper than " << max_nesting_depth
            << " levels inside <" << tag_ << ">, the rest of the document is not read." << log_end;
        source.abandoned = true;
        line.clear();
        return;
      }
      // The child erases what it read from the shared line, so a sibling may follow on the same
      // line.
      add_child(std::make_shared<xml_stream>(line, source, depth + 1));
      continue;
    }
    if (!extract_value(line)) {
      OXEL_ASSERT(false, ("xml_stream::build : an error occured during building process, cannot "
                          "extract value for tag <" +
                          tag_ + "> at line : " + line + ".")
                             .c_str());
      line.clear();
    }
  }
  if (source.abandoned || building_done) return;
  log_error.begin_message("xml") << "xml_stream::build : an error occured during building process, "
                                    "cannot find closing for tag <"
                                 << tag_ << ">." << log_end;
}

bool xml_stream::extract_value(std::string& line) {
  if (!OXEL_ASSERT(!line.empty(), "xml_stream::extract_value : invalid value extracted")) return false;
  const std::size_t before = line.size();
  const std::size_t open = line.find('<');
  // A '<' that begins neither a child nor the own closing tag is text; taking it alone shortens
  // the line, so build moves on. From "12</a>" the last branch takes 12 and leaves the closing tag
  // for the next pass.
  if (open == 0) {
    value_ += '<';
    line.erase(0, 1);
  } else if (open == std::string::npos) {
    value_ += line;
    line.clear();
  } else {
    value_.append(line, 0, open);
    line.erase(0, open);
  }
  return line.size() < before;
}

}  // namespace oxel

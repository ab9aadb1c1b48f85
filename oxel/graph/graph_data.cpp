/*
 * Joins graph values into typed arrays, writes and reads them as tagged text, and takes numbers or
 * primitives out of a slot. A reader here checks the opening tag, then goes from token to token
 * until its closing tag or the end of the stream, passing over tokens it does not know, so writer
 * and reader must agree on the tags. create_graph_data makes an empty value from a type number,
 * and graph_array_data::read fills it through the value's own read(), so arrays can hold arrays.
 */
#include "oxel/graph/graph_data.h"

#include <map>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/graph/graph_slot.h"
#include "oxel/log_stream.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

// A reader's check that the token just read closes the element: a wrong one
// is bad input, the warning of the value being read, and reading goes on.
#define OXEL_GRAPH_DATA_CLOSES(tag) \
  ::oxel::xml_utils::check_closing_tag(::oxel::xml_utils::token_met(in, token), tag, OXEL_ASSERT_STRINGISE(__FILE__), \
                                       __LINE__)
// The check of a value's own closing tag after its loop, which stops there or
// where the text ends.
#define OXEL_GRAPH_DATA_ENDS(tag)                                                                                \
  ::oxel::xml_utils::check_closing_tag(token == (tag) || !in.eof() ? token : std::string(), tag,                 \
                                       OXEL_ASSERT_STRINGISE(__FILE__), __LINE__)

namespace oxel::graph {

namespace {

// The first token of a reader: false (the token consumed) when it is not the
// kind's opening tag.
bool opens(std::istream& in, const char* open_tag, std::string& token) {
  // On a stream that has already failed, >> leaves the string untouched, and an old token could
  // pass for the opening tag.
  token.clear();
  in >> token;
  return token == open_tag;
}

// The value being read, `tag` its element: a part of the record it is read
// in (an array's element, a module's value), or the record itself.
xml_utils::record_scope value_record(const graph_data* value, std::string tag) {
  // The lambda owns its copy of the tag, so the name can be built whenever the scope asks for it.
  // The caller must keep the returned scope in a local for as long as it reads.
  return xml_utils::record_scope(
      xml_utils::record_scope::part, [tag = std::move(tag)] { return "graph value " + tag; }, value, "graph");
}

// Arrays nest through their element type; a text nesting deeper than this is
// refused rather than read into an exhausted stack.
constexpr int max_array_nesting = 64;
// Kept per thread, because it counts the recursion on that thread's own stack.
thread_local int array_nesting = 0;

// Reads up to the "</element>" that closes the element just opened (inner
// elements nest); `token` is that close tag, or the last token read when the
// text ends first.
void skip_element(std::istream& in, std::string& token) {
  // Starts at 1 for the tag already read. The tokens "<element>", "x", "</element>", "</element>"
  // take the depth to 2, 2, 1 and 0.
  int depth = 1;
  while (depth > 0 && in >> token) {
    if (token == "<element>") ++depth;
    else if (token == "</element>") --depth;
  }
}

// Adds `first` without the type check that append() makes, so the caller must pass a value of that
// `type`.
std::shared_ptr<graph_array_data> joined(std::int32_t type, std::shared_ptr<graph_data> first) {
  auto result = std::make_shared<graph_array_data>();
  result->data_type = type;
  result->elements.push_back(std::move(first));
  return result;
}

}  // namespace

std::string get_data_type_name(std::int64_t type_id) {
  // Built at the first call and only read afterwards. A number that is not listed gives "Invalid".
  static const std::map<std::int64_t, const char*> names = {
      {graph_data_type::array, "Array"},
      {graph_data_type::numeric, "Numeric"},
      {graph_data_type::texture, "Texture"},
      {graph_data_type::blobs, "Blobs"},
      {graph_data_type::time, "Time"},
      {graph_data_type::primitive, "Primitive"},
      {graph_data_type::virtual_camera, "Virtual Camera"},
      {graph_data_type::string, "String"},
      {graph_data_type::any, "Any"}};
  const auto found = names.find(type_id);
  return found != names.end() ? found->second : "Invalid";
}

// Builds a new array and leaves both operands as they are: 1 merged with 2 gives {1, 2}, and 1
// merged with {2, 3} gives {1, 2, 3}. A null or unfitting operand is dropped and this value itself
// comes back. The value must be owned by a shared_ptr, or shared_from_this() throws.
std::shared_ptr<graph_data> graph_data::merge(const std::shared_ptr<graph_data>& other) {
  const std::int32_t type = get_type();
  if (other && other->is_type(type)) {
    auto result = joined(type, shared_from_this());
    result->elements.push_back(other);
    return result;
  }
  if (other && other->is_type(graph_data_type::array)) {
    const auto& list = static_cast<const graph_array_data&>(*other);
    if (list.data_type == type) {
      auto result = joined(type, shared_from_this());
      // Pointers are copied here, not values, so both arrays share their elements.
      result->elements.insert(result->elements.end(), list.elements.begin(), list.elements.end());
      return result;
    }
  }
  return shared_from_this();
}

void graph_data::to_string(std::string& out) const {
  std::ostringstream text;
  write(text);
  out = text.str();
}

void graph_data::from_string(const std::string& text) {
  std::istringstream in(text);
  read(in);
}

// Unlike the merge of a single value, this changes the array in place, and every holder of it sees
// the added elements.
std::shared_ptr<graph_data> graph_array_data::merge(const std::shared_ptr<graph_data>& other) {
  append(other);
  return shared_from_this();
}

void graph_array_data::append(const std::shared_ptr<graph_data>& other) {
  // An array of the same element type is spliced in: {1, 2} with {3} becomes {1, 2, 3}. Another
  // value is added whole if it is of data_type, so an array of arrays takes a numeric array as one
  // element. Null and unfitting values are dropped without a message.
  if (other && other->is_type(graph_data_type::array) &&
      static_cast<const graph_array_data&>(*other).data_type == data_type) {
    // Copied first: an array merged with itself doubles once.
    const auto added = static_cast<const graph_array_data&>(*other).elements;
    elements.insert(elements.end(), added.begin(), added.end());
  } else if (other && other->is_type(data_type)) {
    elements.push_back(other);
  }
}

void graph_array_data::write(std::ostream& out) const {
  // The element type is written ahead of the elements, because the reader needs it to create them.
  out << "<graph_array_data>\n"
      << "<data_type>\n"
      << data_type << "\n</data_type>\n";
  for (const auto& element : elements) {
    // Null elements leave no trace in the text, so the array read back can be shorter, with later
    // elements moved up.
    if (!element) continue;
    out << "<element>\n";
    element->write(out);
    out << "\n</element>\n";
  }
  out << "\n</graph_array_data>\n";
}

void graph_array_data::read(std::istream& in) {
  std::string token;
  if (!opens(in, "<graph_array_data>", token)) return;
  const xml_utils::record_scope record = value_record(this, "<graph_array_data>");
  // Cleared only after the opening tag has matched: a text of another kind leaves the array as it
  // was.
  elements.clear();
  // With 64 arrays being read on this thread, the next one inside them is refused and stays empty.
  if (array_nesting >= max_array_nesting) {
    log_error.begin_message("xml") << "graph_array_data::read : arrays nested deeper than " << max_array_nesting
                                   << " are not read" << log_end;
    return;
  }
  // Paired with the decrement after the loop. A return in between would leave this thread's count
  // raised, and later arrays would be refused too early.
  ++array_nesting;
  // The element type is settled by the first element: a later "<data_type>"
  // would leave the elements read so far of another type than the text
  // written back says.
  bool element_seen = false;
  while (in.good() && token != "</graph_array_data>") {
    in >> token;
    if (token == "<data_type>") {
      std::int32_t type = data_type;
      in >> type;
      if (!element_seen) {
        data_type = type;
      } else if (type != data_type) {
        log_error.begin_message("xml") << "graph_array_data::read : element type " << type
                                       << " after elements of type " << data_type << " is ignored" << log_end;
      }
      in >> token;
      OXEL_GRAPH_DATA_CLOSES("</data_type>");
    } else if (token == "<element>") {
      element_seen = true;
      // Null comes back for a number without a value class, graph_data_type::any among them.
      if (auto element = create_graph_data(data_type)) {
        {
          // Names the element by its place, counted from 1. The inner braces end this scope before
          // append() changes the size it is computed from.
          const xml_utils::record_scope element_record(
              xml_utils::record_scope::part,
              [this] { return "element " + std::to_string(elements.size() + 1); }, element.get(), "graph");
          element->read(in);
        }
        append(element);
        in >> token;
      } else {
        // No value of that type: the element's text is passed over whole, so
        // that none of its inner tags is taken for the array's own.
        log_error.begin_message("xml") << "graph_array_data::read : an element of type " << data_type
                                       << " cannot be made and is skipped" << log_end;
        // Stops on the element's own "</element>", which the check after both branches expects in
        // `token`. The branch above gets there by reading one more token.
        skip_element(in, token);
      }
      OXEL_GRAPH_DATA_CLOSES("</element>");
    }
  }
  --array_nesting;
  OXEL_GRAPH_DATA_ENDS("</graph_array_data>");
}

void graph_numeric_data::write(std::ostream& out) const {
  // Tags and numbers are separated by line breaks because the reader splits at white space:
  // "<value>5</value>" would be one unknown token. The digits written follow the precision set on
  // `out`, six significant ones by default.
  out << "<graph_numeric_data>\n"
      << "<value>\n"
      << value << "\n</value>\n"
      << "\n</graph_numeric_data>\n";
}

void graph_numeric_data::read(std::istream& in) {
  std::string token;
  if (!opens(in, "<graph_numeric_data>", token)) return;
  const xml_utils::record_scope record = value_record(this, "<graph_numeric_data>");
  // A number that cannot be parsed puts the stream into a failed state, which ends the loop as the
  // end of the text does. Without a "<value>" element the value stays as it was.
  while (in.good() && token != "</graph_numeric_data>") {
    in >> token;
    if (token == "<value>") {
      in >> value;
      in >> token;
      OXEL_GRAPH_DATA_CLOSES("</value>");
    }
  }
  OXEL_GRAPH_DATA_ENDS("</graph_numeric_data>");
}

void graph_string_data::write(std::ostream& out) const {
  // The text is escaped so that a tag inside it cannot be taken for the end of the element. The
  // reader's read_escaped_text has to undo the same escaping.
  out << "<graph_string_data>\n"
      << "<string>\n"
      << xml_utils::escape_text(string) << "\n</string>\n"
      << "\n</graph_string_data>\n";
}

void graph_string_data::read(std::istream& in) {
  std::string token;
  if (!opens(in, "<graph_string_data>", token)) return;
  const xml_utils::record_scope record = value_record(this, "<graph_string_data>");
  while (in.good() && token != "</graph_string_data>") {
    in >> token;
    // Not read with >>, which would stop at the first space. The function is handed the closing
    // tag, so no separate check of it follows.
    if (token == "<string>") string = string_utils::read_escaped_text(in, "</string>");
  }
  OXEL_GRAPH_DATA_ENDS("</graph_string_data>");
}

void graph_texture_data::write(std::ostream& out) const {
  // A texture without a GL texture names 0 (asking it for its name would log).
  const unsigned id = texture.is_valid() ? texture.get_id() : 0u;
  // Only the GL name, the format and the sizes are written, no pixels. The text is of use only
  // where that GL texture still exists.
  out << "<graph_texture_data>\n"
      << "<format>\n"
      << static_cast<unsigned>(texture.get_format()) << "\n</format>\n"
      << "<id>\n"
      << id << "\n</id>\n"
      << "<width>\n"
      << texture.get_width() << "\n</width>\n"
      << "<height>\n"
      << texture.get_height() << "\n</height>\n"
      << "<depth>\n"
      << texture.get_depth() << "\n</depth>\n"
      << "\n</graph_texture_data>\n";
}

void graph_texture_data::read(std::istream& in) {
  std::string token;
  if (!opens(in, "<graph_texture_data>", token)) return;
  const xml_utils::record_scope record = value_record(this, "<graph_texture_data>");
  // Reset first, so that an incomplete record leaves an empty texture and not the earlier one.
  texture = gl::texture_rectangle();
  int format = 0;
  unsigned id = 0;
  int width = 0;
  int height = 0;
  int depth = 0;
  // Reads one number and the closing tag after it. The parameter is generic because the id is
  // unsigned and the other fields are signed.
  const auto field = [&](auto& number, const char* close_tag) {
    in >> number;
    in >> token;
    OXEL_GRAPH_DATA_CLOSES(close_tag);
  };
  while (in.good() && token != "</graph_texture_data>") {
    in >> token;
    if (token == "<format>") field(format, "</format>");
    else if (token == "<id>") field(id, "</id>");
    else if (token == "<width>") field(width, "</width>");
    else if (token == "<height>") field(height, "</height>");
    else if (token == "<depth>") field(depth, "</depth>");
  }
  OXEL_GRAPH_DATA_ENDS("</graph_texture_data>");
  // GL uses the name 0 for no texture, so such a record, or one without a format or size, keeps
  // the empty texture. A depth of 0 is accepted.
  if (format > 0 && id != 0 && width > 0 && height > 0)
    texture = gl::texture_rectangle(format, id, width, height, depth);
}

void graph_time_data::write(std::ostream& out) const {
  out << "<graph_time_data>\n"
      << "<time>\n";
  // The line break written after the time keeps "</time>" a token of its own for the reader.
  timing::time::write(out, time);
  out << "\n</time>\n"
      << "\n</graph_time_data>\n";
}

void graph_time_data::read(std::istream& in) {
  std::string token;
  if (!opens(in, "<graph_time_data>", token)) return;
  const xml_utils::record_scope record = value_record(this, "<graph_time_data>");
  while (in.good() && token != "</graph_time_data>") {
    in >> token;
    if (token == "<time>") {
      timing::time::read(in, time);
      in >> token;
      OXEL_GRAPH_DATA_CLOSES("</time>");
    }
  }
  OXEL_GRAPH_DATA_ENDS("</graph_time_data>");
}

void blobs::write(std::ostream& out) const {
  out << "<blobs>\n";
  for (const auto& record : blob_list) {
    out << "<blob_iter>\n";
    record.write_xml(out);
    out << "\n</blob_iter>\n";
  }
  out << "\n</blobs>\n";
}

void blobs::read(std::istream& in) {
  std::string token;
  if (!opens(in, "<blobs>", token)) return;
  const xml_utils::record_scope record = value_record(this, "<blobs>");
  // The list read replaces the present one, but only once the opening tag has matched.
  blob_list.clear();
  while (in.good() && token != "</blobs>") {
    in >> token;
    if (token == "<blob_iter>") {
      // A new tracker for each entry, so nothing carries over from the one before. It hides the
      // record_scope of the same name, which stays in force until the method ends.
      vision::light_tracker record;
      record.id = 0;
      record.read_xml(in);
      in >> token;
      blob_list.push_back(record);
      OXEL_GRAPH_DATA_CLOSES("</blob_iter>");
    }
  }
  OXEL_GRAPH_DATA_ENDS("</blobs>");
}

std::shared_ptr<graph_data> create_graph_data(std::int32_t type_id) {
  switch (type_id) {
    case graph_data_type::array: return std::make_shared<graph_array_data>();
    case graph_data_type::numeric: return std::make_shared<graph_numeric_data>();
    case graph_data_type::texture: return std::make_shared<graph_texture_data>();
    case graph_data_type::blobs: return std::make_shared<blobs>();
    case graph_data_type::time: return std::make_shared<graph_time_data>();
    case graph_data_type::primitive: return std::make_shared<graph_primitive_data>();
    case graph_data_type::virtual_camera: return std::make_shared<graph_virtual_camera_data>();
    case graph_data_type::string: return std::make_shared<graph_string_data>();
    // Callers must test for null, as the type number may come straight from a text being read.
    default: return nullptr;
  }
}

namespace {

// The elements of one kind that a slot carries, read off each value by `get`.
template <typename T, typename Get>
std::vector<T> slot_values(const graph_slot* slot, std::int32_t type, Get get) {
  std::vector<T> result;
  // A missing, hidden or empty slot gives an empty list, as does a value of another type, so the
  // caller cannot tell these cases apart.
  if (slot == nullptr || !slot->visibility || !slot->value) return result;
  const graph_data& value = *slot->value;
  // A single number 5 gives {5}, and an array {1, 2} gives {1, 2}. The type tests are what make
  // the static_cast inside `get` valid. Null elements are skipped, so positions in the result can
  // differ from those in the array.
  if (value.is_type(type)) {
    result.push_back(get(value));
  } else if (value.is_type(graph_data_type::array) &&
             static_cast<const graph_array_data&>(value).data_type == type) {
    for (const auto& element : static_cast<const graph_array_data&>(value).elements)
      if (element && element->is_type(type)) result.push_back(get(*element));
  }
  return result;
}

}  // namespace

std::vector<float> get_slot_numbers(const graph_slot* slot) {
  return slot_values<float>(slot, graph_data_type::numeric,
                            [](const graph_data& v) { return static_cast<const graph_numeric_data&>(v).value; });
}

std::vector<sg::primitive*> get_slot_primitives(const graph_slot* slot) {
  // The pointers carry no ownership, so they must not be used after the primitives are gone. A
  // null pointer held by a value is passed on as it is.
  return slot_values<sg::primitive*>(slot, graph_data_type::primitive, [](const graph_data& v) {
    return static_cast<const graph_primitive_data&>(v).primitive;
  });
}

}  // namespace oxel::graph
#undef OXEL_GRAPH_DATA_CLOSES
#undef OXEL_GRAPH_DATA_ENDS

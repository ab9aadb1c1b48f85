// The values that travel on links: joining several into one input, their
// tagged texts and the numbers a slot carries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_slot.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

// Shared pointers, since the merge tests compare object identity: a merged array has to hold the
// very objects passed in, not equal copies.
std::shared_ptr<graph_numeric_data> number(float v) { return std::make_shared<graph_numeric_data>(v); }

std::shared_ptr<graph_array_data> numbers(std::vector<float> values) {
  auto result = std::make_shared<graph_array_data>();
  // Has to be set by hand: an array built without it writes a type under which its elements cannot
  // be made again, as the untyped array in the read-back test shows.
  result->data_type = graph_data_type::numeric;
  for (float v : values) result->elements.push_back(number(v));
  return result;
}

// The floats of a value: its own or its elements'; NaN marks an element that is no number.
std::vector<float> floats_of(const std::shared_ptr<graph_data>& value) {
  // A lone number comes back as a list of one, so merge results of either shape compare with the
  // same kind of vector. What is not numeric is cast to an array unchecked: pass only numbers and
  // arrays, and no null.
  if (value->is_type(graph_data_type::numeric)) return {static_cast<graph_numeric_data&>(*value).value};
  std::vector<float> result;
  // NaN is unequal to every float, itself included, so a null or foreign element makes a
  // comparison of the whole list fail instead of passing as some number.
  for (const auto& e : static_cast<graph_array_data&>(*value).elements)
    result.push_back(e && e->is_type(graph_data_type::numeric) ? static_cast<graph_numeric_data&>(*e).value : NAN);
  return result;
}

std::string text_of(const graph_data& value) {
  std::string text;
  value.to_string(text);
  return text;
}

// A lone number cannot hold a second value, so joining it makes a new array; an array takes the
// values in and returns itself. A second value of another kind, or null, leaves the first as the
// result, which is why those rows expect the same object.
TEST(graph_data, merging_joins_values_of_one_kind_and_drops_others) {
  struct merge_case {
    const char* what;
    std::shared_ptr<graph_data> first;
    std::shared_ptr<graph_data> second;
    std::vector<float> result;
    bool same_object;  // the result is `first` itself
  };
  const merge_case cases[] = {
      {"two numbers", number(1), number(2), {1, 2}, false},
      {"a number and an array", number(1), numbers({2, 3}), {1, 2, 3}, false},
      {"an array and a number", numbers({2, 3}), number(1), {2, 3, 1}, true},
      {"two arrays", numbers({1}), numbers({2, 3}), {1, 2, 3}, true},
      {"a number and a string", number(1), std::make_shared<graph_string_data>("x"), {1}, true},
      {"numbers and strings", numbers({1, 2}), [] {
         // The lambda is called on the spot because the array needs further statements after its
         // creation. Its elements are strings, so none of them may enter the numeric {1, 2}.
         auto strings = std::make_shared<graph_array_data>();
         strings->data_type = graph_data_type::string;
         strings->elements.push_back(std::make_shared<graph_string_data>("x"));
         return strings;
       }(), {1, 2}, true},
      {"a number and nothing", number(4), nullptr, {4}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // merge can grow c.first itself, so each row makes its own values; an array shared between
    // rows would carry one row's result into the next.
    const auto merged = c.first->merge(c.second);
    EXPECT_EQ(floats_of(merged), c.result);
    EXPECT_EQ(merged == c.first, c.same_object);
    // Rows that give back a lone number end here, as the casts below are valid for arrays alone.
    if (!merged->is_type(graph_data_type::array)) continue;
    EXPECT_EQ(static_cast<graph_array_data&>(*merged).data_type, graph_data_type::numeric);
    // The first value was a lone number, so the array is new. For 1 joined with {2, 3} its front
    // must be the pointer c.first, not another number equal to 1.
    if (c.first->is_type(graph_data_type::numeric)) {
      EXPECT_EQ(static_cast<graph_array_data&>(*merged).elements.front(), c.first) << "shared, not copied";
    }
  }
}

TEST(graph_data, three_values_into_one_input_make_one_array_of_the_shared_values) {
  const auto a = number(1);
  const auto b = number(2);
  const auto c = number(3);
  // Makes the array {a, b}. The next merge is called on that array, so it appends c and returns
  // the same pointer.
  const auto two = a->merge(b);
  const auto three = two->merge(c);
  EXPECT_EQ(three, two) << "the third value is appended in place";
  const auto& elements = static_cast<graph_array_data&>(*three).elements;
  // Stops the test on a wrong size, since the next lines index up to element 2.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0], a);
  EXPECT_EQ(elements[2], c);
  EXPECT_EQ(a->value, 1.0f) << "the sources are unchanged";
}

TEST(graph_data, numbers_and_strings_write_their_tagged_text_and_read_it_back) {
  // The whole text is pinned down, blank line before the closing tag included, because network
  // datagrams carry the same text after a type id.
  EXPECT_EQ(text_of(graph_numeric_data(0.5f)), "<graph_numeric_data>\n<value>\n0.5\n</value>\n\n</graph_numeric_data>\n");
  // Three texts that a reader splitting at whitespace would damage: a line break inside, nothing
  // at all, and blanks at both ends.
  for (const std::string& s : {std::string("first line\nsecond line"), std::string(), std::string("  spaced  ")}) {
    // Starts with other text, so the empty string shows that reading replaces the old value
    // instead of leaving it when there is nothing to read.
    graph_string_data read("old");
    read.from_string(text_of(graph_string_data(s)));
    EXPECT_EQ(read.string, s);
  }
}

TEST(graph_data, an_array_writes_its_element_type_first_and_reads_back) {
  const auto written = numbers({1.5f, -2});
  const std::string text = text_of(*written);
  // find gives the tag's offset, which equals the length of the opening line only if the type
  // follows it directly. The type has to lead because the reader creates each element from the
  // type it has read so far.
  EXPECT_EQ(text.find("<data_type>\n1000002000\n</data_type>"), std::string("<graph_array_data>\n").size());
  graph_array_data read;
  // A leftover that must vanish: the expected {1.5, -2} has no 9 in it, so reading starts by
  // emptying the array.
  read.elements.push_back(number(9));
  read.from_string(text);
  EXPECT_EQ(read.data_type, graph_data_type::numeric);
  // floats_of takes a shared pointer, hence the copy of the local array.
  EXPECT_EQ(floats_of(std::make_shared<graph_array_data>(read)), (std::vector<float>{1.5f, -2}));

  // Elements of no element type cannot be made: each is skipped whole with one log line.
  graph_array_data untyped;
  untyped.elements.push_back(number(1));
  untyped.elements.push_back(number(2));
  test::log_capture log;
  graph_array_data back;
  back.from_string(text_of(untyped));
  EXPECT_TRUE(back.elements.empty());
  EXPECT_EQ(log.count(ERROR, "cannot be made"), 2);
  EXPECT_EQ(log.count(ERROR, "</element>"), 0) << "the skipped element's own close tag ends it";

  // Arrays of arrays nest; a text nesting them without end is refused, not read into the stack.
  std::string deep;
  // Each round opens an array of arrays and one element inside it, and nothing is closed. Without
  // a limit the reader would call itself 1000 levels deep.
  for (int i = 0; i < 1000; ++i) deep += "<graph_array_data> <data_type> 1000000001 </data_type> <element> ";
  graph_array_data nested;
  nested.from_string(deep);
  EXPECT_GE(log.count(ERROR, "nested deeper"), 1);
  EXPECT_FALSE(nested.elements.empty()) << "the levels below the limit are read";
}

// A "<data_type>" after the elements once made the elements of one type and
// the text of another; an element of a type without values let its inner
// array's tags be read as the outer array's.
TEST(graph_data, an_element_type_given_again_after_elements_is_ignored) {
  // The outer array holds one inner array and then names type 0, after that element. If the 0 were
  // taken, the text written next would announce a type from which the element could not be made
  // again.
  const std::string text =
      "<graph_array_data>\n<data_type>\n1000000001\n</data_type>\n<element>\n<graph_array_data>\n"
      "<data_type>\n-1\n</data_type>\n</graph_array_data>\n</element>\n<data_type>\n0\n</data_type>\n"
      "</graph_array_data>\n";
  test::log_capture log;
  graph_array_data once;
  once.from_string(text);
  EXPECT_EQ(once.data_type, graph_data_type::array);
  ASSERT_EQ(once.elements.size(), 1u);
  EXPECT_EQ(log.count(ERROR, "is ignored"), 1);
  graph_array_data twice;
  twice.from_string(text_of(once));
  // Compared as text, which covers the kept type and the element together. A type lost on the
  // first read would show here as an element skipped on the second.
  EXPECT_EQ(text_of(twice), text_of(once));

  // Before any element the last type given holds.
  graph_array_data retyped;
  // Type 0 gives way to 1000002000 since nothing has been made from it yet; the number 4 is then
  // created under the later type.
  retyped.from_string(
      "<graph_array_data> <data_type> 0 </data_type> <data_type> 1000002000 </data_type> "
      "<element> <graph_numeric_data> <value> 4 </value> </graph_numeric_data> </element> </graph_array_data>");
  EXPECT_EQ(floats_of(std::make_shared<graph_array_data>(retyped)), (std::vector<float>{4}));

  // An element of a type without values is passed over whole: the array's
  // type is not taken from the array inside it.
  graph_array_data untyped;
  // A reader that went on tag by tag after failing to make the element would meet the inner type
  // -1 and store it as the outer one. The outer type must still be 0.
  untyped.from_string(
      "<graph_array_data> <data_type> 0 </data_type> <element> <graph_array_data> <data_type> -1 </data_type> "
      "</graph_array_data> </element> </graph_array_data>");
  EXPECT_EQ(untyped.data_type, 0);
  EXPECT_TRUE(untyped.elements.empty());
}

TEST(graph_data, times_and_blobs_read_back_what_they_wrote) {
  graph_time_data time_read;
  // Seven digits on purpose: a stream's default six significant digits would write 1.23457e+06 and
  // lose the last ones.
  time_read.from_string(text_of(graph_time_data(timing::time(1234567.0))));
  EXPECT_EQ(time_read.time.get_usec(), 1234567.0);

  vision::light_tracker record;
  record.id = 7;
  record.pos = {1, 2, 3};
  record.dir = {0.5, 0, -1};
  // The NaN stands between two finite numbers, so the check below shows that it alone is replaced
  // and the 4 after it stays in its place.
  record.rot = {0, NAN, 4};
  record.val = 0.75f;
  record.mat = 2;
  record.name = "not saved";
  blobs read;
  // Three stale records, one more than the text holds, so a reader that overwrote them in place
  // without clearing would end with three.
  read.blob_list.resize(3);
  read.from_string(text_of(blobs({record, vision::light_tracker{}})));
  ASSERT_EQ(read.blob_list.size(), 2u);
  const auto& back = read.blob_list[0];
  EXPECT_EQ(back.id, 7);
  EXPECT_EQ(back.pos, record.pos);
  EXPECT_EQ(back.dir, record.dir);
  EXPECT_EQ(back.rot, (math::vector<3, double>{0, 0, 4})) << "a component that is not finite is saved as 0";
  EXPECT_EQ(back.val, 0.75f);
  EXPECT_EQ(back.mat, 2.0f);
  EXPECT_EQ(back.name, "");
  // The second record was written with its defaults, and its id of -1 has to come through the text
  // as well.
  EXPECT_EQ(read.blob_list[1].id, -1);
}

TEST(graph_data, a_texture_text_wraps_a_gl_name_only_when_it_names_one) {
  graph_texture_data empty;
  const std::string text = text_of(empty);
  EXPECT_NE(text.find("<id>\n0\n</id>"), std::string::npos);
  graph_texture_data read;
  read.from_string(text);
  // OpenGL reserves the name 0 for no texture, so a text with id 0 must not produce a valid one.
  EXPECT_FALSE(read.texture.is_valid());

  // Read into the same object, which now becomes valid because id 12 is not 0. Nothing here
  // creates such a texture: name, size and format are taken from the text as they stand.
  read.from_string("<graph_texture_data> <format> 32856 </format> <id> 12 </id> <width> 64 </width> "
                   "<height> 32 </height> <depth> 0 </depth> </graph_texture_data>");
  ASSERT_TRUE(read.texture.is_valid());
  EXPECT_EQ(read.texture.get_id(), 12u);
  EXPECT_EQ(read.texture.get_width(), 64);
  EXPECT_EQ(read.texture.get_format(), 32856);
}

TEST(graph_data, a_wrong_opening_tag_costs_one_token_and_a_missing_closing_tag_is_logged) {
  std::istringstream in("<graph_numeric_data> <value> 2 </value> </graph_numeric_data>");
  graph_string_data s("kept");
  // The string reader takes one token, finds another type's opening tag and stops with its value
  // untouched. The stream now stands at <value>.
  s.read(in);
  EXPECT_EQ(s.string, "kept");
  graph_numeric_data n;
  // The numeric reader takes <value> in turn, which is not its opening tag either, and stops. Two
  // tokens are gone, so the next one is the 2.
  n.read(in);
  EXPECT_EQ(n.value, 0.0f) << "the numeric text lost its opening tag";
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "2");

  test::log_capture log;
  // The 3 is read before the damage is met. The reader then passes over tokens up to its own
  // closing tag, so the next value in a stream would still start in the right place.
  std::istringstream broken("<graph_numeric_data> <value> 3 <wrong> </graph_numeric_data> <after>");
  n.read(broken);
  EXPECT_EQ(n.value, 3.0f);
  EXPECT_EQ(log.count(WARNING, "\"<wrong>\" where </value> belongs"), 1);
  EXPECT_EQ(log.count(WARNING, "graph value <graph_numeric_data>: the saved record has"), 1)
      << "the entry names the value";
  EXPECT_EQ(log.count(ERROR), 0);
  broken >> rest;
  EXPECT_EQ(rest, "<after>") << "reading went on to the closing tag";
}

// A damaged value text, at whatever level: one warning names the value (an
// array's element within its array), and what follows still reads.
TEST(graph_data, a_closing_tag_out_of_place_is_one_warning_naming_the_value) {
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    // Filled by read, so its kind has to be the one named by the row's text, and the loaded
    // function has to cast to that same kind.
    std::shared_ptr<graph_data> value;
    // What was read.
    std::function<std::string(const graph_data&)> loaded;
    std::string expected;
  };
  // Values are turned into text so that rows of different kinds compare alike. Going through int
  // drops the fraction digits: 3.0 gives "3" and not "3.000000".
  const auto number = [](const graph_data& v) {
    return std::to_string(static_cast<int>(static_cast<const graph_numeric_data&>(v).value));
  };
  // A blank follows each number, the last one too, so three elements give "2 5 2 " and a lost
  // element shows as a shorter text.
  const auto elements = [](const graph_data& v) {
    std::string loaded;
    for (const auto& e : static_cast<const graph_array_data&>(v).elements)
      loaded += std::to_string(static_cast<int>(static_cast<const graph_numeric_data&>(*e).value)) + " ";
    return loaded;
  };
  const auto time_of = [](const graph_data& v) {
    return std::to_string(static_cast<int>(static_cast<const graph_time_data&>(v).time.get_usec()));
  };
  const std::string numeric = "<graph_numeric_data> <value> 2 </value> </graph_numeric_data>";
  // A nested value's damage is reported once, under the outermost value and the path to the
  // damaged one. Elements are counted from 1 there: the text with </vale> is "element 2", and the
  // elements before and after it still read as 2.
  const row rows[] = {
      {"a number", "<graph_numeric_data> <value> 3 </valeu> </graph_numeric_data>",
       "graph value <graph_numeric_data>: the saved record has \"</valeu>\" where </value> belongs",
       std::make_shared<graph_numeric_data>(), number, "3"},
      {"a number whose text ends inside it", "<graph_numeric_data> <value> 3",
       "graph value <graph_numeric_data>: the saved record ends before </value>", std::make_shared<graph_numeric_data>(),
       number, "3"},
      {"an array's element",
       "<graph_array_data> <data_type> 1000002000 </data_type> <element> " + numeric +
           " </element> <element> <graph_numeric_data> <value> 5 </vale> </graph_numeric_data> </element> <element> " +
           numeric + " </element> </graph_array_data>",
       "graph value <graph_array_data>, element 2: the saved record has \"</vale>\" where </value> belongs",
       std::make_shared<graph_array_data>(), elements, "2 5 2 "},
      {"an array whose text ends inside an element",
       "<graph_array_data> <data_type> 1000002000 </data_type> <element> " + numeric + " </element> <element> " +
           "<graph_numeric_data> <value> 5",
       "graph value <graph_array_data>, element 2: the saved record ends before </value>",
       std::make_shared<graph_array_data>(), elements, "2 5 "},
      {"the time of a time value",
       "<graph_time_data> <time> <time> <usec> 7 </usek> </time> </time> </graph_time_data>",
       "graph value <graph_time_data>, time value <time>: the saved record has \"</usek>\" where </usec> belongs",
       std::make_shared<graph_time_data>(), time_of, "7"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A text that ends early must stay at its end, so the extra token is appended to the complete
    // texts alone. The expected warning tells the two sorts apart.
    const bool cut_short = r.warning.find("ends before") != std::string::npos;
    const test::log_capture log;
    std::istringstream in(cut_short ? r.text : r.text + " <after>");
    r.value->read(in);
    EXPECT_EQ(r.loaded(*r.value), r.expected);
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The total is checked besides the match, because an array and its element could otherwise
    // both report the same damage.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    if (cut_short) continue;
    std::string rest;
    in >> rest;
    // Reading stopped right after the value's own closing tag: neither short of it nor beyond it.
    EXPECT_EQ(rest, "<after>");
  }
}

TEST(graph_data, a_slot_gives_its_numbers_unless_hidden) {
  graph_slot slot;
  slot.value = number(3);
  EXPECT_EQ(get_slot_numbers(&slot), (std::vector<float>{3}));
  // The value stays on the slot; hiding alone makes the list empty, and showing the slot again
  // brings the numbers back.
  slot.visibility = false;
  EXPECT_TRUE(get_slot_numbers(&slot).empty());
  slot.visibility = true;
  auto list = numbers({1, 2});
  // The list becomes 1, null, 2 and the string "4". Null and string are left out rather than given
  // as 0 or NaN, and the string's digits are not read as a number, so {1, 2} remains.
  list->elements.insert(list->elements.begin() + 1, nullptr);
  list->elements.push_back(std::make_shared<graph_string_data>("4"));
  slot.value = list;
  EXPECT_EQ(get_slot_numbers(&slot), (std::vector<float>{1, 2}));
  slot.value = std::make_shared<graph_string_data>("5");
  EXPECT_TRUE(get_slot_numbers(&slot).empty());
  EXPECT_TRUE(get_slot_numbers(nullptr).empty());

  auto nodes = std::make_shared<graph_array_data>();
  nodes->data_type = graph_data_type::primitive;
  // One value without a primitive and one number. The number is dropped, while the empty primitive
  // value yields a null pointer, so users of the list have to expect null entries.
  nodes->elements = {std::make_shared<graph_primitive_data>(), number(1)};
  slot.value = nodes;
  EXPECT_EQ(get_slot_primitives(&slot), (std::vector<sg::primitive*>{nullptr}));
}

TEST(graph_data, every_kind_has_a_default_and_a_display_name) {
  for (const auto& [type, name] : std::vector<std::pair<std::int32_t, std::string>>{
           {graph_data_type::array, "Array"},         {graph_data_type::numeric, "Numeric"},
           {graph_data_type::texture, "Texture"},     {graph_data_type::blobs, "Blobs"},
           {graph_data_type::time, "Time"},           {graph_data_type::primitive, "Primitive"},
           {graph_data_type::virtual_camera, "Virtual Camera"}, {graph_data_type::string, "String"}}) {
    SCOPED_TRACE(name);
    const auto value = create_graph_data(type);
    // A null value ends the test here, as the next line calls a method on it.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->get_type(), type);
    EXPECT_EQ(get_data_type_name(type), name);
  }
  // "any" can be named as a kind but no value of it can be made, so code that creates a value from
  // a type has to allow for null.
  EXPECT_EQ(create_graph_data(graph_data_type::any), nullptr);
  EXPECT_EQ(get_data_type_name(graph_data_type::any), "Any");
  EXPECT_EQ(get_data_type_name(1000001000), "Invalid");
}

}  // namespace
}  // namespace oxel::graph

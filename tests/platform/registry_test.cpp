/*
 * Drives a registry kept in a text file through its public calls and checks the returned status,
 * the parsed values and often the exact bytes left on disk. The fixture points OXEL_REGISTRY_FILE
 * into a temporary folder, so its tests work on a file of their own. A test fills that file
 * through create_key and set_value or writes it by hand, then looks at it with read_values or
 * read_file. The order of calls matters, since set_value answers no_key until the key exists.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace reg = platform::registry;

namespace {

constexpr const char* product_key = "Software\\Tavix\\software\\varelo_drevan";

// Leaves type at its default, which the round-trip test expects to read back as string.
reg::value text_value(const std::string& name, const std::string& text) {
  reg::value v;
  v.name = name;
  v.text = text;
  return v;
}

reg::value dword_value(const std::string& name, std::uint32_t number) {
  reg::value v;
  v.name = name;
  v.type = reg::value_type::dword;
  v.number = number;
  return v;
}

class registry_file : public ::testing::Test {
 protected:
  // The config folder does not exist at the start of a test: write_file makes it, and where a test
  // starts with create_key the registry has to make it.
  std::string path() const { return folder_.file("config/registry.txt"); }

  void write_file(const std::string& text) const {
    std::filesystem::create_directories(folder_.file("config"));
    // Binary mode keeps line endings as given, which the carriage return tests rely on. The
    // temporary stream closes at the end of the statement, so the text is on disk before the
    // registry opens the file.
    std::ofstream(path(), std::ios::binary) << text;
  }
  std::string read_file() const {
    std::ifstream file(path(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Must stay declared before file_, whose initializer calls path() and so reads folder_. Members
  // are built in declaration order.
  oxel::test::temp_folder folder_;
  oxel::test::scoped_environment file_{"OXEL_REGISTRY_FILE", path()};
};

}  // namespace

TEST(registry_location, follows_override_then_xdg_then_home) {
  {
    oxel::test::scoped_environment file("OXEL_REGISTRY_FILE", "/somewhere/reg.txt");
    EXPECT_EQ(reg::file_path(), "/somewhere/reg.txt");
  }
  // The override wins over the other two variables, so it has to be out of the way for the rest of
  // the test.
  oxel::test::scoped_environment no_file("OXEL_REGISTRY_FILE", std::nullopt);
  oxel::test::scoped_environment home("HOME", "/home/someone");
  {
    oxel::test::scoped_environment xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(reg::file_path(), "/xdg/varelo_drevan/registry.txt");
  }
  {
    // A relative base folder is not a valid configuration folder.
    oxel::test::scoped_environment xdg("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(reg::file_path(), "/home/someone/.config/varelo_drevan/registry.txt");
  }
  oxel::test::scoped_environment xdg("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(reg::file_path(), "/home/someone/.config/varelo_drevan/registry.txt");
}

TEST_F(registry_file, value_of_missing_key_is_refused_and_nothing_is_created) {
  EXPECT_EQ(reg::set_value(reg::root::machine, product_key, text_value("ProjectsDir", "/x")),
            reg::status::no_key);
  EXPECT_FALSE(std::filesystem::exists(path()));

  // Second case: the file exists but holds another key. The refused write must leave its bytes
  // untouched, and reading the absent key gives an empty optional rather than an empty list.
  write_file("[machine\\Software\\Other]\n");
  EXPECT_EQ(reg::set_value(reg::root::machine, product_key, text_value("ProjectsDir", "/x")),
            reg::status::no_key);
  EXPECT_EQ(read_file(), "[machine\\Software\\Other]\n");
  EXPECT_FALSE(reg::read_values(reg::root::machine, product_key).has_value());
}

// The file holds the user's settings: it stays private, and a save leaves
// no temporary file beside it.
TEST_F(registry_file, saved_file_is_private_and_alone_in_its_folder) {
  ASSERT_EQ(reg::create_key(reg::root::machine, product_key), reg::status::ok);
  ASSERT_EQ(reg::set_value(reg::root::machine, product_key, text_value("ProjectsDir", "/x")), reg::status::ok);
  struct stat status {};
  ASSERT_EQ(::stat(path().c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: read and
  // write for the owner, nothing for group and others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.file("config")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"registry.txt"});
}

TEST_F(registry_file, values_round_trip_through_created_key) {
  ASSERT_EQ(reg::create_key(reg::root::machine, product_key), reg::status::ok);
  ASSERT_EQ(reg::set_value(reg::root::machine, product_key, text_value("ProjectsDir", "D:\\shows")),
            reg::status::ok);
  // 4294967295 is 2^32 - 1, the largest number a dword holds. The broken-line cases cover the next
  // one up, 4294967296, which is refused.
  ASSERT_EQ(reg::set_value(reg::root::machine, product_key, dword_value("Count", 4294967295u)),
            reg::status::ok);

  const auto values = reg::read_values(reg::root::machine, product_key);
  ASSERT_TRUE(values.has_value());
  // Stops the test here on a wrong count, because the checks below index into the list. They also
  // expect the values in the order they were set.
  ASSERT_EQ(values->size(), 2u);
  EXPECT_EQ((*values)[0].name, "ProjectsDir");
  EXPECT_EQ((*values)[0].type, reg::value_type::string);
  EXPECT_EQ((*values)[0].text, "D:\\shows");
  EXPECT_EQ((*values)[1].type, reg::value_type::dword);
  EXPECT_EQ((*values)[1].number, 4294967295u);
  // The same path under the other root is another key.
  EXPECT_FALSE(reg::read_values(reg::root::user, product_key).has_value());
}

TEST_F(registry_file, keys_and_names_match_without_case_and_with_either_separator) {
  ASSERT_EQ(reg::create_key(reg::root::user, "Software\\Tavix"), reg::status::ok);
  // Creating a key that exists succeeds and adds no second header, as the file text at the end
  // shows. The separators at both ends of the path are ignored.
  EXPECT_EQ(reg::create_key(reg::root::user, "/software/TAVIX/"), reg::status::ok);
  ASSERT_EQ(reg::set_value(reg::root::user, "software/tavix", text_value("Name", "one")),
            reg::status::ok);
  ASSERT_EQ(reg::set_value(reg::root::user, "SOFTWARE\\Tavix", text_value("NAME", "two")),
            reg::status::ok);
  const auto values = reg::read_values(reg::root::user, "Software\\Tavix");
  ASSERT_TRUE(values.has_value());
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].text, "two");
  // The header keeps the spelling of the first create_key, while the value line takes the spelling
  // of the latest write: NAME replaces Name on the same line.
  EXPECT_EQ(read_file(), "[user\\Software\\Tavix]\nNAME=string:two\n");
}

TEST_F(registry_file, write_keeps_comments_and_refused_lines_and_adds_to_the_right_key) {
  const std::string original =
      "# kept by hand\n"
      "[machine\\A]\n"
      "First=string:1\n"
      "garbage line\n"
      "\n"
      "; next key\n"
      "[machine\\B]\n"
      "Other=dword:7\n";
  write_file(original);
  // The new line goes right after First, the last accepted value of the key, not to the end of the
  // section. The refused line, the blank line and the comment for the next key therefore keep
  // their places.
  ASSERT_EQ(reg::set_value(reg::root::machine, "A", text_value("Second", "2")), reg::status::ok);
  EXPECT_EQ(read_file(),
            "# kept by hand\n"
            "[machine\\A]\n"
            "First=string:1\n"
            "Second=string:2\n"
            "garbage line\n"
            "\n"
            "; next key\n"
            "[machine\\B]\n"
            "Other=dword:7\n");
  const auto folder_entries =
      std::distance(std::filesystem::directory_iterator(folder_.file("config")),
                    std::filesystem::directory_iterator());
  EXPECT_EQ(folder_entries, 1) << "temporary files must not be left behind";
}

// The line is a std::string because one case contains a NUL byte, at which a plain C string would
// end. The reason is a fragment expected in the problem message.
struct broken_line {
  const char* name;
  std::string line;
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of a dump of
// the object's bytes.
void PrintTo(const broken_line& broken, std::ostream* out) { *out << broken.name; }

class registry_broken_file : public registry_file,
                             public ::testing::WithParamInterface<broken_line> {};

TEST_P(registry_broken_file, refuses_the_line_and_reads_the_rest) {
  write_file(std::string("[machine\\K]\nGood=string:yes\n") + GetParam().line +
             "\n[machine\\K]\nAlso=dword:5\n");
  reg::problem_list problems;
  const auto values = reg::read_values(reg::root::machine, "K", &problems);
  ASSERT_TRUE(values.has_value());
  ASSERT_EQ(values->size(), 2u);
  EXPECT_EQ((*values)[0].text, "yes");
  EXPECT_EQ((*values)[1].number, 5u);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(path() + " line 3 refused"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find(GetParam().reason), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    lines, registry_broken_file,
    ::testing::Values(broken_line{"no_equal_sign", "no equal sign", "neither a key nor a value"},
                      broken_line{"no_type", "Name=no type", "without a type"},
                      broken_line{"unknown_type", "Name=float:1.5", "unknown value type"},
                      broken_line{"dword_too_big", "Name=dword:4294967296", "not a number"},
                      broken_line{"dword_negative", "Name=dword:-1", "not a number"},
                      broken_line{"dword_empty", "Name=dword:", "not a number"},
                      broken_line{"key_unclosed", "[machine\\unclosed", "without closing"},
                      broken_line{"key_unknown_root", "[elsewhere\\K]", "unknown root"},
                      broken_line{"name_twice", "Good=string:second of that name",
                                  "second value of that name"},
                      broken_line{"nul_byte", std::string("Name=string:a\0b", 15), "NUL byte"}),
    [](const ::testing::TestParamInfo<broken_line>& info) { return std::string(info.param.name); });

TEST_F(registry_file, values_outside_or_under_a_refused_key_are_refused) {
  write_file("Loose=string:1\n[nowhere\\K]\nHidden=string:2\n[machine\\K]\nSeen=string:3\n");
  reg::problem_list problems;
  const auto values = reg::read_values(reg::root::machine, "K", &problems);
  ASSERT_TRUE(values.has_value());
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].name, "Seen");
  // One problem for each refused line, in file order: a value before any key, a header with an
  // unknown root, and the value below that header. Hidden must not fall through to the key before
  // or after it.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("line 1"), std::string::npos);
  EXPECT_NE(problems[1].find("line 2"), std::string::npos);
  EXPECT_NE(problems[2].find("line 3"), std::string::npos);
  // A write into the good key leaves the refused value where it was.
  ASSERT_EQ(reg::set_value(reg::root::machine, "K", text_value("Hidden", "x")), reg::status::ok);
  EXPECT_EQ(read_file(),
            "Loose=string:1\n[nowhere\\K]\nHidden=string:2\n[machine\\K]\nSeen=string:3\n"
            "Hidden=string:x\n");
}

TEST_F(registry_file, problems_are_logged_when_the_caller_takes_no_list) {
  write_file("[machine\\K]\nbroken\n");
  oxel::test::log_capture log;
  // A key whose one line is refused still exists, so the optional holds a value.
  EXPECT_TRUE(reg::read_values(reg::root::machine, "K").has_value());
  EXPECT_EQ(log.count(oxel::WARNING, "line 2 refused"), 1);
}

TEST_F(registry_file, crlf_file_is_read) {
  write_file("[machine\\K]\r\nName=string:value\r\n");
  const auto values = reg::read_values(reg::root::machine, "K");
  ASSERT_TRUE(values.has_value());
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].text, "value");
}

TEST_F(registry_file, lines_ending_in_several_crs_settle_at_the_first_rewrite) {
  // Besides the lines ending in several carriage returns, the text has one line of nothing but
  // carriage returns and a last one without a newline. These two become the two empty lines at the
  // end of the expected text.
  write_file("# note\r\r\r\n[machine\\K]\r\r\nName=string:value\r\r\r\r\n\r\r\n\r\r\r");
  const auto values = reg::read_values(reg::root::machine, "K");
  ASSERT_TRUE(values.has_value());
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].text, "value");
  const std::string expected = "# note\n[machine\\K]\nName=string:value\nOther=dword:1\n\n\n";
  ASSERT_EQ(reg::set_value(reg::root::machine, "K", dword_value("Other", 1)), reg::status::ok);
  EXPECT_EQ(read_file(), expected);
  // Writing the same value again must replace its line and change nothing else. A rewrite that
  // added or dropped a line ending would show up as drift over the rounds.
  for (int rewrite = 0; rewrite < 3; ++rewrite) {
    ASSERT_EQ(reg::set_value(reg::root::machine, "K", dword_value("Other", 1)), reg::status::ok);
    EXPECT_EQ(read_file(), expected) << "rewrite " << rewrite;
  }
}

TEST_F(registry_file, oversized_file_is_neither_read_nor_rewritten) {
  // The content is well formed, so its size is the one ground for refusal: 2^20 filler characters
  // plus the header and comment mark, 1048591 bytes in all.
  const std::string big = "[machine\\K]\n# " + std::string(1u << 20, 'x') + "\n";
  write_file(big);
  reg::problem_list problems;
  EXPECT_FALSE(reg::read_values(reg::root::machine, "K", &problems).has_value());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("larger than"), std::string::npos);
  // Writes are refused as well, because saving without having read the file would lose what it
  // holds. The last check confirms that the bytes are unchanged.
  EXPECT_EQ(reg::set_value(reg::root::machine, "K", text_value("A", "b")), reg::status::io_error);
  EXPECT_EQ(reg::create_key(reg::root::machine, "Other"), reg::status::io_error);
  EXPECT_EQ(read_file(), big);
}

TEST_F(registry_file, values_that_cannot_be_stored_as_one_line_are_refused) {
  ASSERT_EQ(reg::create_key(reg::root::machine, "K"), reg::status::ok);
  const std::string before = read_file();
  // Written out as they are, these would not read back as the same value: an equal sign moves the
  // split between name and value, a bracket or hash at the start makes the line a header or
  // comment, and a line break cuts it in two.
  for (const reg::value& v :
       {text_value("a=b", "x"), text_value("line\nbreak", "x"), text_value("[Header]", "x"),
        text_value(" padded", "x"), text_value("#comment", "x"), text_value("ok", "two\nlines"),
        text_value("ok", "carriage\rreturn")}) {
    EXPECT_EQ(reg::set_value(reg::root::machine, "K", v), reg::status::refused) << v.name;
  }
  EXPECT_EQ(reg::create_key(reg::root::machine, "bad\nkey"), reg::status::refused);
  EXPECT_EQ(read_file(), before);
}

TEST_F(registry_file, unwritable_location_reports_io_error) {
  // The configuration "folder" is a plain file: no folder can be made there.
  std::ofstream(folder_.file("config")) << "not a folder";
  EXPECT_EQ(reg::create_key(reg::root::machine, "K"), reg::status::io_error);
}

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/system/zip_archive.h"
#include "oxel/system/zip_archive_internal.h"
#include "tests/oxel/system/zip_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::system {
namespace {

namespace fs = std::filesystem;

// The name a file of the temporary folder gets inside an archive: its path
// without the root.
std::string stored_name(const test::temp_folder& folder, const std::string& relative) {
  return folder.path().substr(1) + "/" + relative;
}

std::vector<std::string> listed_names(const std::string& archive) {
  const test::command_result listing = test::run_command("unzip -Z1 " + test::quoted(archive));
  std::vector<std::string> names;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

std::string extracted(const std::string& archive, const std::string& name) {
  return test::run_command("unzip -p " + test::quoted(archive) + " " + test::quoted(name)).output;
}

void expect_archive_passes_unzip_test(const std::string& archive) {
  const test::command_result check = test::run_command("unzip -t " + test::quoted(archive));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No errors detected"), std::string::npos) << check.output;
}

TEST(zip_archive, stores_every_file_of_a_nested_tree_so_that_unzip_restores_it) {
  test::temp_folder source;
  const fs::path root = source.path();
  const std::vector<std::pair<std::string, std::string>> files = {
      {"top.txt", "top level\n"},
      {"empty.txt", ""},
      {"sub/b.cfg", std::string(40000, 'b')},  // spans several read blocks
      {"sub/deeper/still/c.log", "deep\r\nline\n"},
      {"with space/file name.txt", "spaced"},
      {"data.d/inner.bin", std::string("\0\1\2\3", 4)},
  };
  for (const auto& [name, bytes] : files) test::write_file(root / name, bytes);
  // Left out by the extension rule or as hidden entries.
  test::write_file(root / "README", "no extension");
  test::write_file(root / ".hidden.txt", "hidden");
  fs::create_directories(root / "empty_folder");
  fs::create_directories(root / "v1.0");  // an empty folder whose name has a dot

  const std::string archive_path = source.file("out/backup.zip");
  fs::create_directories(root / "out");
  zip_archive archive(archive_path, {source.path()});
  ASSERT_TRUE(archive.write());

  EXPECT_EQ(archive.get_file_name(), "backup.zip");
  EXPECT_TRUE(archive.get_skipped_files().empty());
  expect_archive_passes_unzip_test(archive_path);
  std::vector<std::string> expected;
  for (const auto& file : files) expected.push_back(stored_name(source, file.first));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed_names(archive_path), expected);
  for (const auto& [name, bytes] : files)
    EXPECT_EQ(extracted(archive_path, stored_name(source, name)), bytes) << name;
  for (const auto& entry : fs::directory_iterator(fs::path(archive_path).parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(zip_archive, lists_a_file_reached_through_several_folders_once) {
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "sub/shared.txt", "shared");
  test::write_file(fs::path(source.path()) / "own.txt", "own");
  std::string sub_with_backslashes = source.path() + "\\sub";

  zip_archive archive(source.file("twice.zip"),
                      {source.path(), sub_with_backslashes, source.path() + "/sub/"});
  ASSERT_TRUE(archive.write());

  expect_archive_passes_unzip_test(source.file("twice.zip"));
  EXPECT_EQ(listed_names(source.file("twice.zip")),
            (std::vector<std::string>{stored_name(source, "own.txt"), stored_name(source, "sub/shared.txt")}));
}

TEST(zip_archive, archives_a_listed_file_as_well_as_folders) {
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "notes.txt", "notes");
  zip_archive archive(source.file("one.zip"), {source.file("notes.txt")});
  ASSERT_TRUE(archive.write());
  EXPECT_EQ(listed_names(source.file("one.zip")), (std::vector<std::string>{stored_name(source, "notes.txt")}));
}

TEST(zip_archive, folder_of_files_without_extensions_gives_just_the_end_record) {
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "data/Makefile", "all:");
  test::write_file(fs::path(source.path()) / "data/LICENSE", "free");

  zip_archive archive(source.file("empty.zip"), {source.file("data")});
  ASSERT_TRUE(archive.write());

  EXPECT_TRUE(archive.get_entries().empty());
  const std::string end_record = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  EXPECT_EQ(test::read_file(source.file("empty.zip")), end_record);
}

TEST(zip_archive, named_files_are_stored_under_their_names_whatever_their_extension) {
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "data/Makefile", "all:");
  test::write_file(fs::path(source.path()) / "data/notes.txt", "notes");
  test::write_file(fs::path(source.path()) / "tree/LICENSE", "free");
  test::write_file(fs::path(source.path()) / "tree/sub/a.cfg", "a");
  const std::vector<zip_source> files = {
      {source.file("data/Makefile"), "project/Makefile"},
      {source.file("data/notes.txt"), "project/notes.txt"},
      {source.file("data/notes.txt"), "project/notes.txt"},  // named twice: stored once
      {source.file("tree"), "t"},                            // a folder: walked, names below "t"
      {source.file("data/missing"), "missing"},
  };
  test::log_capture log;
  zip_archive archive(source.file("named.zip"), files);
  ASSERT_TRUE(archive.write());
  expect_archive_passes_unzip_test(source.file("named.zip"));
  EXPECT_EQ(listed_names(source.file("named.zip")),
            (std::vector<std::string>{"project/Makefile", "project/notes.txt", "t/sub/a.cfg"}))
      << "a walked folder keeps the extension rule";
  EXPECT_EQ(extracted(source.file("named.zip"), "project/Makefile"), "all:");
  EXPECT_EQ(archive.get_skipped_files(), (std::vector<std::string>{source.file("data/missing")}));
  EXPECT_EQ(log.count(WARNING, "missing does not exist"), 1);
}

TEST(zip_archive, incompressible_file_of_several_megabytes_is_stored_whole) {
  test::temp_folder source;
  const unsigned seed = 20240611;
  std::mt19937 random(seed);
  std::string noise(3 * 1024 * 1024 + 123, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  test::write_file(fs::path(source.path()) / "noise.raw", noise);

  zip_archive archive(source.file("noise.zip"), {source.path()});
  ASSERT_TRUE(archive.write()) << "seed " << seed;

  ASSERT_EQ(archive.get_entries().size(), 1u);
  EXPECT_EQ(archive.get_entries()[0].uncompressed_size, noise.size());
  expect_archive_passes_unzip_test(source.file("noise.zip"));
  EXPECT_TRUE(extracted(source.file("noise.zip"), stored_name(source, "noise.raw")) == noise) << "seed " << seed;
}

// Each way a listed file can fail to be read; make() returns false when the
// case cannot be set up here (a permission test run by the superuser).
struct unreadable_case {
  const char* label;
  const char* name;
  bool (*make)(const fs::path& path);
  friend void PrintTo(const unreadable_case& c, std::ostream* os) { *os << c.label; }
};

const unreadable_case unreadable_cases[] = {
    {"broken link", "broken link.txt",
     [](const fs::path& path) {
       fs::create_symlink(path.parent_path() / "missing.txt", path);
       return true;
     }},
    {"read error after opening", "memory.txt",
     [](const fs::path& path) {
       // Reading this process's memory from address 0 fails with an I/O error.
       fs::create_symlink("/proc/self/mem", path);
       return true;
     }},
    {"no read permission", "locked.txt",
     [](const fs::path& path) {
       test::write_file(path, "secret");
       fs::permissions(path, fs::perms::none);
       return geteuid() != 0;
     }},
};

class zip_archive_unreadable : public ::testing::TestWithParam<unreadable_case> {};

TEST_P(zip_archive_unreadable, leaves_the_file_out_reports_it_and_keeps_the_archive_valid) {
  const unreadable_case& c = GetParam();
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "good.txt", "good");
  const fs::path bad = fs::path(source.path()) / c.name;
  if (!c.make(bad)) GTEST_SKIP() << "cannot set up: " << c.label;
  test::log_capture log;

  zip_archive archive(source.file("out.zip"), {source.path()});
  ASSERT_TRUE(archive.write());

  EXPECT_EQ(archive.get_skipped_files(), std::vector<std::string>{bad.string()});
  EXPECT_EQ(log.count(WARNING, bad.string()), 1);
  expect_archive_passes_unzip_test(source.file("out.zip"));
  EXPECT_EQ(listed_names(source.file("out.zip")), std::vector<std::string>{stored_name(source, "good.txt")});
}

INSTANTIATE_TEST_SUITE_P(cases, zip_archive_unreadable, ::testing::ValuesIn(unreadable_cases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(zip_archive, named_pipe_is_never_listed_so_nothing_blocks) {
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "good.txt", "good");
  ASSERT_EQ(mkfifo(source.file("pipe.txt").c_str(), 0600), 0);
  zip_archive archive(source.file("out.zip"), {source.path()});
  ASSERT_TRUE(archive.write());
  EXPECT_TRUE(archive.get_skipped_files().empty());
  expect_archive_passes_unzip_test(source.file("out.zip"));
  EXPECT_EQ(listed_names(source.file("out.zip")), std::vector<std::string>{stored_name(source, "good.txt")});
}

TEST(zip_archive, write_failure_is_reported_and_keeps_the_old_archive) {
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "data/a.txt", "new content");
  const std::string archive_path = source.file("kept.zip");
  test::write_file(archive_path, "old archive");
  test::log_capture log;

  zip_archive archive(archive_path, {source.file("data")});
  {
    // As on a full disk: the archive cannot be written whole.
    test::file_size_limit limit(20);
    EXPECT_FALSE(archive.write());
  }

  EXPECT_EQ(test::read_file(archive_path), "old archive");
  EXPECT_EQ(log.count(ERROR, archive_path + " not written: the file could not be written whole"), 1);
  for (const auto& entry : fs::directory_iterator(source.path()))
    EXPECT_EQ(entry.path().filename().string().find("kept.zip.tmp"), std::string::npos) << entry.path();
}

TEST(zip_archive, archive_path_in_a_missing_folder_writes_nothing_and_says_so) {
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "a.txt", "a");
  const std::string archive_path = source.file("no/such/folder/x.zip");
  test::log_capture log;

  zip_archive archive(archive_path, {source.path()});
  EXPECT_FALSE(archive.write());

  EXPECT_FALSE(fs::exists(source.file("no")));
  EXPECT_EQ(log.count(ERROR, "not written"), 1);
}

TEST(zip_archive, writing_again_replaces_the_old_archive) {
  test::temp_folder source;
  test::write_file(fs::path(source.path()) / "data/a.txt", "version 2");
  const std::string archive_path = source.file("replaced.zip");
  test::write_file(archive_path, "an older, longer archive that must not survive in part");

  zip_archive archive(archive_path, {source.file("data")});
  ASSERT_TRUE(archive.write());

  expect_archive_passes_unzip_test(archive_path);
  EXPECT_EQ(extracted(archive_path, stored_name(source, "data/a.txt")), "version 2");
}

struct name_case {
  const char* path;
  const char* name;
  friend void PrintTo(const name_case& c, std::ostream* os) { *os << c.path; }
};

class zip_archive_name : public ::testing::TestWithParam<name_case> {};

TEST_P(zip_archive_name, is_relative_with_forward_slashes) {
  EXPECT_EQ(detail::archive_name_of(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    paths, zip_archive_name,
    ::testing::Values(name_case{"C:\\data\\a.txt", "data/a.txt"},
                      name_case{"d:/media/clip.mov", "media/clip.mov"},
                      name_case{"/home/show/a.txt", "home/show/a.txt"},
                      name_case{"logs\\today\\log.txt", "logs/today/log.txt"},
                      name_case{"/data/cue 12:30.txt", "data/cue 12:30.txt"},
                      name_case{"../up/./a.txt", "up/a.txt"},
                      name_case{"a//b\\\\c.txt", "a/b/c.txt"}));

TEST(zip_archive, selection_drops_duplicates_and_paths_without_extension) {
  const std::vector<std::string> listed = {"/r/b.txt", "/r\\b.txt", "/r/a.txt",
                                           "/r/empty/empty", "/r/v1.0/x", "/r/.profile", "/r.d/file"};
  EXPECT_EQ(detail::select_archive_paths(listed),
            (std::vector<std::string>{"/r/.profile", "/r/a.txt", "/r/b.txt"}));
}

// Little-endian field of `size` bytes at `at`.
std::uint32_t field(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

TEST(zip_archive_records, headers_and_end_record_carry_the_entries_fields) {
  std::vector<zip_entry> entries(2);
  entries[0].name = "a.txt";
  entries[0].compressed_data = {1, 2, 3};
  entries[0].compressed_size = 3;
  entries[0].uncompressed_size = 7;
  entries[0].crc32 = 0x11223344;
  entries[1].name = "dir/b.txt";
  entries[1].compressed_data = {3, 0};
  entries[1].compressed_size = 2;
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(detail::write_archive(out, entries, error)) << error;
  const std::string bytes = out.str();

  const std::size_t second_local = 30 + 5 + 3;
  EXPECT_EQ(entries[1].header_offset, second_local);
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(field(bytes, 4, 2), 20u);         // version needed
  EXPECT_EQ(field(bytes, 8, 2), 8u);          // deflate
  EXPECT_EQ(field(bytes, 14, 4), 0x11223344u);
  EXPECT_EQ(field(bytes, 18, 4), 3u);
  EXPECT_EQ(field(bytes, 22, 4), 7u);
  EXPECT_EQ(bytes.substr(30, 5), "a.txt");
  const std::size_t directory = second_local + 30 + 9 + 2;
  const std::size_t second_central = directory + 46 + 5;
  EXPECT_EQ(bytes.substr(directory, 4), std::string("PK\x01\x02", 4));
  EXPECT_EQ(field(bytes, directory + 4, 2), 63u);  // version made by
  EXPECT_EQ(field(bytes, second_central + 42, 4), second_local);
  EXPECT_EQ(bytes.substr(second_central + 46, 9), "dir/b.txt");
  const std::size_t end = second_central + 46 + 9;
  ASSERT_EQ(bytes.size(), end + 22);
  EXPECT_EQ(bytes.substr(end, 4), std::string("PK\x05\x06", 4));
  EXPECT_EQ(field(bytes, end + 8, 2), 2u);
  EXPECT_EQ(field(bytes, end + 10, 2), 2u);
  EXPECT_EQ(field(bytes, end + 12, 4), end - directory);
  EXPECT_EQ(field(bytes, end + 16, 4), directory);
}

TEST(zip_archive_records, more_entries_than_the_records_count_write_nothing) {
  for (const std::uint64_t count : {max_zip_entries, max_zip_entries + 1}) {
    SCOPED_TRACE(count);
    std::vector<zip_entry> entries(count);
    for (zip_entry& entry : entries) {
      entry.name = "f.txt";
      entry.compressed_data = {3, 0};
      entry.compressed_size = 2;
    }
    std::ostringstream out;
    std::string error;
    const bool fits = count <= max_zip_entries;
    EXPECT_EQ(detail::write_archive(out, entries, error), fits);
    if (fits) {
      EXPECT_EQ(field(out.str(), out.str().size() - 12, 2), max_zip_entries);
    } else {
      EXPECT_TRUE(out.str().empty());
      EXPECT_NE(error.find("entries"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace oxel::system

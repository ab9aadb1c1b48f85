#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_text.h"

// Program texts held to their recorded texts in tests/data/glsl_program_texts:
// a GLSL helper that moves into the shared pieces must leave every program's
// code as it was, to the character once comments and the layout of white
// space are set aside.
namespace oxel::test {

struct glsl_program_text {
  std::string name;
  const std::string* text;
  // A word the text's user replaces in the text itself, once a process, and
  // what by: once done, the text differs from its recording by that alone.
  std::string placeholder = {};
  std::string replacement = {};
};

// The text with every `word` replaced by `by`.
inline std::string with_every_replaced(std::string text, const std::string& word, const std::string& by) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
    text.replace(at, word.size(), by);
  return text;
}

// The code of a text: comments dropped, each run of white space one space.
inline std::string glsl_code_of(const std::string& text) {
  std::string code;
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      pending_space = true;
      continue;
    }
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      pending_space = true;
      continue;
    }
    if (pending_space && !code.empty()) code += ' ';
    pending_space = false;
    code += c;
  }
  return code;
}

// The recorded texts in the tests' data folder of the checkout: found from
// OXEL_SOURCE_DIR when set, else from the first folder up from the working
// folder (the build folder is inside the checkout) that has it.
inline std::filesystem::path glsl_recorded_folder() {
  const std::filesystem::path relative = std::filesystem::path("tests") / "data" / "glsl_program_texts";
  if (const char* root = std::getenv("OXEL_SOURCE_DIR")) return std::filesystem::path(root) / relative;
  std::error_code ignored;
  for (std::filesystem::path folder = std::filesystem::current_path(); !folder.empty();
       folder = folder.parent_path()) {
    if (std::filesystem::is_directory(folder / relative, ignored)) return folder / relative;
    if (folder == folder.parent_path()) break;
  }
  return relative;
}

// Each text's code against its recorded text (<name>.glsl); with
// OXEL_WRITE_GOLDEN=1 the current texts are recorded first.
inline void expect_recorded_glsl_code(const std::vector<glsl_program_text>& texts) {
  const char* write = std::getenv("OXEL_WRITE_GOLDEN");
  const bool writing = write != nullptr && std::string(write) == "1";
  const std::filesystem::path folder = glsl_recorded_folder();
  for (const glsl_program_text& p : texts) {
    SCOPED_TRACE(p.name);
    const std::filesystem::path file = folder / (p.name + ".glsl");
    const bool replaced = !p.placeholder.empty() && p.text->find(p.placeholder) == std::string::npos;
    if (writing && replaced) {
      ADD_FAILURE() << "the placeholder " << p.placeholder << " was replaced already: record it in a process of its own";
      continue;
    }
    if (writing) {
      std::filesystem::create_directories(folder);
      std::ofstream(file, std::ios::binary) << *p.text;
    }
    const std::string recorded = read_file(file.string());
    ASSERT_FALSE(recorded.empty()) << "no recorded text at " << file;
    ASSERT_FALSE(p.text->empty());
    if (replaced) {
      ASSERT_NE(recorded.find(p.placeholder), std::string::npos) << "the recording holds the placeholder";
    }
    const std::string now = glsl_code_of(*p.text),
                      was = glsl_code_of(replaced ? with_every_replaced(recorded, p.placeholder, p.replacement)
                                                  : recorded);
    if (now == was) continue;
    std::size_t at = 0;
    while (at < now.size() && at < was.size() && now[at] == was[at]) ++at;
    const std::size_t from = at < 60 ? 0 : at - 60;
    ADD_FAILURE() << "the code differs from character " << at << ":\n  now: ..." << now.substr(from, 160)
                  << "\n  was: ..." << was.substr(from, 160);
  }
}

}  // namespace oxel::test

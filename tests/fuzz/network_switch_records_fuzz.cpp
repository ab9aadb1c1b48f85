// Fuzz entry point of the network switch module's record. The input is the
// body of a "<network_switch_interface>" record: any body must read without a
// crash, and what was read must write a record that reads back to itself.
// Passwords are sealed with a fresh nonce on every write, so the two writes
// are compared without their password lines, and the passwords read back are
// compared instead. The sealing key lives in a temporary configuration folder
// of the entry's own, never in the user's.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/network_switch/network_switch_interface.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_folder.h"

namespace {

struct read_back {
  std::string text;                    // the record written, without its password lines
  std::string written;                 // the record as written
  std::vector<std::string> passwords;  // what was read, in order
};

read_back read_and_write(const std::string& text) {
  oxel::io::network_switch_interface module;
  std::istringstream in(text);
  module.read_xml(in);
  read_back result;
  for (const oxel::io::network_switch& s : module.get_switches()) result.passwords.push_back(s.password);
  std::ostringstream out;
  module.write_xml(out);
  result.written = out.str();
  std::istringstream lines(result.written);
  std::string line;
  bool password_value = false;
  while (std::getline(lines, line)) {
    if (!password_value) result.text += line + "\n";
    password_value = line == "<password>";
  }
  return result;
}

void use_private_key_folder() {
  static const oxel::test::temp_folder& folder = *oxel::fuzz::keep(std::make_unique<oxel::test::temp_folder>());
  static const bool set = [] { return ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1) == 0; }();
  if (!set) std::abort();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(network_switch_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  use_private_key_folder();
  const std::string body(reinterpret_cast<const char*>(data), size);
  const read_back first = read_and_write("<network_switch_interface>\n" + body);
  const read_back second = read_and_write(first.written);
  if (first.text != second.text || first.passwords != second.passwords) {
    std::fprintf(stderr, "the record written does not read back:\n%s\n---\n%s\n", first.written.c_str(),
                 second.written.c_str());
    std::abort();
  }
  return 0;
}

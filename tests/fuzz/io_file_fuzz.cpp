// Fuzz entry point of the I/O file's outer reader: the input is read as an
// <io_module_interface> record by a host of four modules, two of them under
// the names older files give them ("Kalvex" for "Morvane", "UDP_Protocol"
// for "Network Protocol") and one that reads nothing, so that sections are
// read, renamed, kept as they stand and kept as read when broken. Any input
// reads without a crash, and what is written reads, into a fresh host, back
// to the same text.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "oxel/io/io_module.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/text_section.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A module whose record is "<value> word </value>"; a value that is no
// number is dropped as a reader drops one, a stream that opens no record is
// given back untouched. One without a reader takes nothing.
class value_module : public oxel::io::io_module {
 public:
  value_module(int type, bool has_reader) : type_(type), has_reader_(has_reader) {}
  int get_type() const override { return type_; }
  void set_enabled(bool) override {}
  bool is_enabled() const override { return false; }
  std::istream& read_xml(std::istream& in) override {
    if (!has_reader_) return in;
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<value>") {
      in.clear();
      in.seekg(start);
      return in;
    }
    std::string word;
    in >> word;
    if (word.find_first_not_of("0123456789") == std::string::npos && !word.empty()) {
      value_ = word;
    } else {
      oxel::text_section::note_unreadable_value(in);
    }
    in >> token;
    if (token != "</value>") in.setstate(std::ios::failbit);
    return in;
  }
  std::ostream& write_xml(std::ostream& out) override {
    if (has_reader_) out << "<value> " << value_ << " </value>";
    return out;
  }

 private:
  int type_;
  bool has_reader_;
  std::string value_ = "0";
};

// The host with its modules, as a program has them before a load.
struct host {
  host() {
    interface.register_module(1000, &morvane);
    interface.register_module(4000, &router);
    interface.register_module(9000, &protocol);
    interface.register_module(11000, &midi);
  }
  std::string read_and_write(const std::string& text) {
    std::istringstream in(text);
    interface.read_xml(in);
    std::ostringstream out;
    interface.write_xml(out);
    return out.str();
  }
  oxel::io::io_module_interface interface;
  value_module morvane{1, true};
  value_module router{4, true};
  value_module protocol{19, true};
  value_module midi{18, false};
};

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(io_file)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    host first;
    oxel::fuzz::fail_unless_settled(
        first.read_and_write(text), [](const std::string& written) { return host().read_and_write(written); },
        "an I/O record written");
  }
  // The older mapping section goes to the mapping manager: the next input
  // starts without what this one left there.
  oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
  return 0;
}

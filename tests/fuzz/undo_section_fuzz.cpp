// Fuzz entry point of the undo manager's project section: any bytes must read
// without a crash, and the flags read must write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Carries just a name and the undo flag of its base class: no undo step is played in this target,
// so the two action methods do nothing.
class named_object : public oxel::undoable_object {
 public:
  explicit named_object(std::string name) : name_(std::move(name)) {}
  std::string get_name() const override { return name_; }
  std::unique_ptr<oxel::undo_action> make_inverse_action(const oxel::undo_action&) override { return nullptr; }
  void apply_action(const oxel::undo_action&) override {}

 private:
  std::string name_;
};

std::string written() {
  std::ostringstream out;
  oxel::singleton<oxel::undo_manager>::get_instance()->write_xml(out);
  return out.str();
}

void read(const std::string& text) {
  std::istringstream in(text);
  oxel::singleton<oxel::undo_manager>::get_instance()->read_xml(in);
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(undo_section)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Flags left by the input before could change what this one gives, so each input begins without
  // the old manager.
  oxel::singleton<oxel::undo_manager>::destroy_instance();
  {
    named_object timeline("Timeline");
    named_object color("Color Correction");
    read(text);
    const std::string first = written();
    // Both flags are turned over so that the second read has to change them back; with them left
    // as they were, a read that did nothing would still give the same text.
    timeline.set_undo_enabled(!timeline.is_undo_enabled());
    color.set_undo_enabled(!color.is_undo_enabled());
    read(first);
    if (written() != first) std::abort();
  }
  // The inner scope has ended, so the two objects are gone before the manager is.
  oxel::singleton<oxel::undo_manager>::destroy_instance();
  return 0;
}

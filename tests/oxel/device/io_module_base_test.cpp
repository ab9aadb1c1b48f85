// The I/O module base: type names, the device scan on the module's worker
// and its take-over at the next update, device descriptions and their text
// form.
#include "oxel/io/io_module.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/io/defs.h"
#include "oxel/log_level.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

namespace oxel::io {
namespace {

// Covers a gap in the numbering (3), a value below it (-1) and one just past the last named row
// (21). Types 20, 2 and 0 must give their names silently.
TEST(io_module_base, types_without_a_name_are_no_type_with_a_warning) {
  struct row {
    int type;
    const char* name;
    bool warns;
  };
  for (const row& r : {row{3, "No Type", true}, row{-1, "No Type", true}, row{21, "No Type", true},
                       row{20, "DirectInput", false}, row{2, "Input Devices", false}, row{0, "Audio Devices", false}}) {
    SCOPED_TRACE(r.type);
    // A new capture for each row, so a warning from an earlier row is not counted again.
    const test::log_capture log;
    EXPECT_EQ(io_module::get_io_module_string_from_type(r.type), r.name);
    EXPECT_EQ(log.count(WARNING, "io_module::get_io_module_string_from_type : Could not retrieve I/O module string"),
              r.warns ? 1 : 0);
  }
}

// A module whose scan waits until the test lets it finish.
class gated_module : public io_module {
 public:
  // The worker may still be inside find_devices, using mutex_ and gate_. These members die before
  // the base destructor runs, so the scan has to end here. The gate is opened first: a test that
  // stops early at an ASSERT leaves it shut, and the wait would then never return.
  ~gated_module() override {
    open_gate();
    wait_for_scan();
  }
  int get_type() const override { return 11; }
  void find_devices(std::vector<io_device_info>& found) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counted before the wait, so a scan shows up even while it is held at the gate.
    ++scans;
    // The predicate covers a gate opened before the scan got here, as well as spurious wake-ups.
    gate_.wait(lock, [this] { return open_; });
    found.push_back(io_device_info{4, "", "Camera", ""});
  }
  void on_devices_found() override { ++found_calls; }
  void update_ui() override { ++ui_updates; }
  // open_ is set under the lock. Otherwise the worker could test it, find it false, and miss the
  // notification sent before it went to sleep.
  void open_gate() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    gate_.notify_all();
  }
  int scans = 0;
  int found_calls = 0;
  int ui_updates = 0;

 private:
  std::mutex mutex_;
  std::condition_variable gate_;
  bool open_ = false;
};

TEST(io_module_base, one_scan_answers_every_request_made_while_it_runs) {
  gated_module module;
  // Two requests before any update. The count of scans at the end shows that they were answered
  // together.
  module.refresh_device_list();
  module.refresh_device_list();
  ASSERT_TRUE(test::eventually([&] { return module.is_scanning(); }));
  // An update during the scan refreshes the page and keeps the request.
  module.request_ui_update();
  // The scan is held at the gate, so this update can do the page refresh but has no result to take
  // over: found_calls stays 0 and the device list empty.
  module.update();
  EXPECT_EQ(module.ui_updates, 1);
  EXPECT_TRUE(module.is_refresh_requested());
  EXPECT_EQ(module.found_calls, 0);
  EXPECT_TRUE(module.get_available_devices().empty());
  module.open_gate();
  // The worker's end alone publishes nothing; the list and on_devices_found() come with the next
  // update on this thread.
  ASSERT_TRUE(test::eventually([&] { return !module.is_scanning(); }));
  // The second update shows that the result is taken over once and that no request is left over to
  // start another scan.
  module.update();
  module.update();
  EXPECT_EQ(module.scans, 1);
  EXPECT_EQ(module.found_calls, 1);
  EXPECT_FALSE(module.is_refresh_requested());
  // Compared with the one device the scan found, {4, "", "Camera", ""}: a lower-case name or
  // another manufacturer is a different device.
  EXPECT_TRUE(module.is_device_available(io_device_info{4, "", "Camera", ""}));
  EXPECT_FALSE(module.is_device_available(io_device_info{4, "", "camera", ""}));
  EXPECT_FALSE(module.is_device_available(io_device_info{4, "Maker", "Camera", ""})) << "the manufacturer counts";
  // An external event is a listed type, manufacturer and model name, whatever its id.
  EXPECT_TRUE(module.has_external_event(io_device_info{4, "", "Camera", "elsewhere"}));
  EXPECT_FALSE(module.has_external_event(io_device_info{5, "", "Camera", ""}));
  EXPECT_FALSE(module.has_external_event(io_device_info{4, "Maker", "Camera", ""}));
}

// A gate the test owns: a scan waits at it, and the module's destruction
// says when it begins.
struct scan_gate {
  std::mutex mutex;
  // One condition serves both waiters, the scan waiting for `open` and the opener waiting for
  // `destroying`. Hence notify_all, with each waiter testing its own flag.
  std::condition_variable changed;
  bool entered = false;
  bool destroying = false;
  bool open = false;
  bool returned = false;
};

class module_of_gate : public io_module {
 public:
  explicit module_of_gate(scan_gate& gate) : gate_(gate) {}
  // The derived destructor body runs before the base destructor, so this signal goes out before
  // the base part starts to come down. The lock is released at the end of the body; the scan needs
  // it to go on.
  ~module_of_gate() override {
    std::lock_guard<std::mutex> lock(gate_.mutex);
    gate_.destroying = true;
    gate_.changed.notify_all();
  }
  int get_type() const override { return 5; }
  // Touches only the test's gate, which outlives the module.
  void find_devices(std::vector<io_device_info>&) override {
    std::unique_lock<std::mutex> lock(gate_.mutex);
    gate_.entered = true;
    gate_.changed.wait(lock, [this] { return gate_.open; });
    // Set as the last step, still under the lock, so the test can tell a finished scan from one
    // that was only let through.
    gate_.returned = true;
  }

 private:
  scan_gate& gate_;
};

TEST(io_module_base, a_module_destroyed_during_a_scan_returns_after_the_scan_function) {
  scan_gate gate;
  auto module = std::make_unique<module_of_gate>(gate);
  module->refresh_device_list();
  // Without this wait the module could be destroyed before its scan had begun, and the case under
  // test would not arise.
  ASSERT_TRUE(test::eventually([&] {
    std::lock_guard<std::mutex> lock(gate.mutex);
    return gate.entered;
  }));
  // The gate opens only once the destruction has begun.
  std::thread opener([&gate] {
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.changed.wait(lock, [&gate] { return gate.destroying; });
    gate.open = true;
    gate.changed.notify_all();
  });
  // Blocks this thread until the scan is over, which is why another thread opens the gate. The
  // order is: `destroying` set, opener sets `open`, find_devices sets `returned`, reset() comes
  // back.
  module.reset();
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    EXPECT_TRUE(gate.returned);
  }
  // The opener refers to `gate` on this stack frame, so it must have ended before the frame goes.
  opener.join();
}

TEST(io_module_base, descriptions_compare_every_field_and_round_trip_as_text) {
  const io_device_info base{4, "Maker", "Camera", "7"};
  EXPECT_EQ(io_device_info{}.model_name, "No Device");
  EXPECT_NE(base, (io_device_info{4, "Maker", "camera", "7"})) << "case counts";
  EXPECT_NE(base, (io_device_info{4, "Maker", "Camera", "8"})) << "the id counts";
  EXPECT_EQ(base, (io_device_info{4, "Maker", "Camera", "7"}));
  // Besides a plain description, the round trip takes one with empty texts and one with line ends
  // inside its values. The text form puts each value on lines of its own, so these are the cases
  // where a value's end is hard to find.
  for (const io_device_info& info : {base, io_device_info{0, "", "", ""}, io_device_info{9, "A\nB", "two\nlines", ""}}) {
    SCOPED_TRACE(info.model_name);
    EXPECT_EQ(from_string(to_string(info)), info);
  }
  EXPECT_EQ(to_string(base),
            "\n<io_device_info>\n\n<type>\n4\n</type>\n\n<manufacturer>\nMaker\n</manufacturer>\n"
            "\n<model_name>\nCamera\n</model_name>\n\n<id>\n7\n</id>\n\n</io_device_info>\n");
  // Another section: the description and the stream stay where they were.
  std::istringstream other("<something>\n1\n</something>\n");
  // Starts as a copy of base, so a reader that cleared its target before looking at the tag would
  // be noticed.
  io_device_info kept = base;
  read_io_device_info(other, kept);
  EXPECT_EQ(kept, base);
  EXPECT_EQ(other.tellg(), 0);
}

TEST(io_module_base, a_cut_or_garbled_description_keeps_what_was_read) {
  const test::log_capture log;
  // The text stops after the line "Cam": the type is complete and the model name has its value but
  // no closing tag. Both are kept.
  io_device_info cut = from_string("\n<io_device_info>\n\n<type>\n4\n</type>\n\n<model_name>\nCam\n");
  EXPECT_EQ(cut.type, 4);
  EXPECT_EQ(cut.model_name, "Cam");
  // "x" is no number and </kind> does not close <type>, yet reading goes on far enough to find the
  // id.
  const io_device_info garbled = from_string("<io_device_info>\n<type>\nx\n</kind>\n<id>\nA\n</id>\n</io_device_info>\n");
  EXPECT_EQ(garbled.id, "A");
  // Each description is one record: its first fault is its one warning.
  EXPECT_EQ(log.count(WARNING,
                      "device description <io_device_info> \"Cam\": the saved record ends before "
                      "</model_name>; reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  // The model name was never read in this record, so the warning names it by the default, "No
  // Device".
  EXPECT_EQ(log.count(WARNING,
                      "device description <io_device_info> \"No Device\": the saved record has \"x\" "
                      "where </type> belongs; reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  // Two records, two warnings: the wrong closing tag </kind> after the "x" adds none of its own.
  EXPECT_EQ(log.count(WARNING), 2) << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(ERROR), 0);
}

}  // namespace
}  // namespace oxel::io

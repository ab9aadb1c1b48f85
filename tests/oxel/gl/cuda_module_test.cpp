/*
 * Loads the decoder's kernel module through cuda_module and checks lookups, console messages and
 * use from another thread. Construction does the loading and needs a CUDA context current on the
 * calling thread; a failure shows in is_loaded and on the console. get_function then hands out
 * kernels and counts its lookups up to the size of the table. The fixture creates a context for
 * each test and destroys it afterwards.
 */
#include "oxel/gl/cuda_module.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/support/cout_capture.h"

namespace cu = platform::cuda;
using oxel::gl::cuda_module;

namespace {

// The decoder's module path as it is built beside the executable.
const std::string decoder_module = "C:\\varelo\\bin\\..\\cubin_ptx\\NV12ToARGB_drvapi64.ptx";

// Leaves a fresh context current on the test's thread. Tests that need a thread without one pop it
// themselves.
class cuda_module_test : public ::testing::Test {
 protected:
  void SetUp() override {
    cu::present_default_devices();
    ASSERT_EQ(cu::init(0), cu::result::success);
    ASSERT_EQ(cu::gl_ctx_create(ctx_, cu::ctx_sched_blocking_sync, 0), cu::result::success);
  }
  void TearDown() override { cu::ctx_destroy(ctx_); }

  cu::context ctx_ = nullptr;
};

}  // namespace

TEST_F(cuda_module_test, decoder_module_loads_by_path_with_either_separator) {
  for (const std::string& path : {decoder_module, std::string("/opt/varelo/../cubin_ptx/NV12ToARGB_drvapi64.ptx")}) {
    oxel::test::cout_capture console;
    cuda_module module(path, 2, 2, 2);
    EXPECT_TRUE(module.is_loaded()) << path;
    EXPECT_EQ(console.text(), "");
    cu::function f = nullptr;
    EXPECT_EQ(module.get_function("Passthru_drvapi", &f), cu::result::success);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(module.get_kernel_count(), 1);
  }
}

// The path is padded on the left to a minimum width, so short and empty names line up, while a
// longer path is printed whole.
TEST_F(cuda_module_test, missing_module_is_reported_on_the_console_and_stays_unloaded) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ">> modInitCTX() <                                    > not found!\n"},
      {"missing.ptx", ">> modInitCTX() <                         missing.ptx> not found!\n"},
      {"C:\\a\\very\\long\\folder\\name\\cubin_ptx\\other_kernels.ptx",
       ">> modInitCTX() <C:\\a\\very\\long\\folder\\name\\cubin_ptx\\other_kernels.ptx> not found!\n"},
  };
  for (const auto& [path, line] : cases) {
    oxel::test::cout_capture console;
    cuda_module module(path, 2, 2, 2);
    EXPECT_FALSE(module.is_loaded());
    EXPECT_EQ(console.text(), line);
    cu::function f = nullptr;
    // A lookup in an unloaded module returns an error and leaves no function behind, so callers
    // may still ask.
    EXPECT_EQ(module.get_function("Passthru_drvapi", &f), cu::result::invalid_handle);
    EXPECT_EQ(f, nullptr);
  }
}

TEST_F(cuda_module_test, load_without_a_current_context_fails_on_the_text_module_path) {
  // The path itself is a valid one, so only the missing context can make the load fail. The
  // message therefore comes from the load call and not from the search for the file.
  cu::ctx_pop_current(nullptr);
  oxel::test::cout_capture console;
  cuda_module module(decoder_module, 2, 2, 2);
  EXPECT_FALSE(module.is_loaded());
  EXPECT_EQ(console.text(), "cuModuleLoadDataEx error!\n");
}

TEST_F(cuda_module_test, failed_lookups_take_a_table_entry_too) {
  cuda_module module(decoder_module, 2, 2, 2);
  ASSERT_TRUE(module.is_loaded());
  // Starts from a value that is not null, so the check below proves that a failed lookup clears
  // it.
  cu::function f = reinterpret_cast<cu::function>(std::uintptr_t{1});
  EXPECT_EQ(module.get_function("NV12ToARGB_missing", &f), cu::result::not_found);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(module.get_kernel_count(), 1);
  // The output pointer may be null; the lookup still succeeds and takes an entry.
  EXPECT_EQ(module.get_function("Passthru_drvapi", nullptr), cu::result::success);
  EXPECT_EQ(module.get_kernel_count(), 2);
  // A lookup beyond the table's size is answered without being stored.
  EXPECT_EQ(module.get_function("Passthru_drvapi", &f), cu::result::success);
  EXPECT_NE(f, nullptr);
}

TEST_F(cuda_module_test, loaded_module_is_usable_from_the_decoder_lock_on_another_thread) {
  cu::context_lock lock = nullptr;
  ASSERT_EQ(cu::ctx_lock_create(lock, ctx_), cu::result::success);
  // Gives the context up on this thread, so that the decoder thread can make it current through
  // the lock.
  cu::ctx_pop_current(nullptr);
  bool loaded = false;
  cu::result lookup = cu::result::invalid_value;
  std::thread decoder([&] {
    // Declared before the module, so it is released after the module is destroyed and the context
    // stays current until then.
    cu::scoped_ctx_lock held(lock);
    cuda_module module(decoder_module, 2, 2, 2);
    loaded = module.is_loaded();
    lookup = module.get_function("Passthru_drvapi", nullptr);
  });
  // The results are written by the other thread and may be read only after the join.
  decoder.join();
  EXPECT_TRUE(loaded);
  EXPECT_EQ(lookup, cu::result::success);
  // The lock goes before the context it belongs to, which TearDown destroys.
  cu::ctx_lock_destroy(lock);
}

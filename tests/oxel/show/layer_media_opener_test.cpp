// A layer's media opener: the clip it holds, what taking it answers, and a
// layer that goes away while its opener is still opening a file.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "oxel/show/layer.h"
#include "oxel/show/show_player.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// A player whose open, on the opener's thread, waits until the test lets it
// finish, and says when it has started and when it is done.
class gated_player : public null_player {
 public:
  explicit gated_player(int option) : null_player(option) {}
  bool open(const std::string& path, int, bool) override {
    opened_path = path;
    entered = true;
    while (!release) std::this_thread::yield();
    open_ = true;
    done = true;
    return true;
  }
  bool is_open() const override { return open_; }
  void close() override { open_ = false; }

  static inline std::atomic<bool> entered{false};
  static inline std::atomic<bool> release{false};
  static inline std::atomic<bool> done{false};
  std::string opened_path;
  bool open_ = false;
};

class layer_media_opener_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    gated_player::entered = false;
    gated_player::release = false;
    gated_player::done = false;
    set_player_factory([](int option) { return std::make_unique<gated_player>(option); });
  }
  void TearDown() override {
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  static layer_container clip(int id, const std::string& name) {
    layer_container c;
    c.id = id;
    c.name = name;
    return c;
  }
};

TEST_F(layer_media_opener_test, taking_answers_whether_the_clip_was_held_and_always_empties_the_opener) {
  gated_player::release = true;
  struct taken_case {
    layer_container asked;
    bool held;
  } cases[] = {{clip(5, "intro"), true}, {clip(6, "intro"), false}, {clip(5, "outro"), false}};
  for (const auto& c : cases) {
    layer row(nullptr);
    layer_container held = clip(5, "intro");
    row.preloader.open(held, row.preload_player.get(), "/media/intro.mov");
    // The opener keeps its own copy: a later rename of the clip is not seen.
    held.name = "renamed";
    EXPECT_TRUE(row.preloader.holds(clip(5, "intro")));
    EXPECT_EQ(row.preloader.take_if_holding(c.asked), c.held) << c.asked.id << " " << c.asked.name;
    // Taking waited for the open.
    EXPECT_TRUE(gated_player::done);
    EXPECT_TRUE(row.preload_player->is_open());
    EXPECT_EQ(static_cast<gated_player&>(*row.preload_player).opened_path, "/media/intro.mov");
    EXPECT_EQ(row.preloader.get_clip_id(), -1);
    EXPECT_EQ(row.preloader.get_path(), "");
    EXPECT_FALSE(row.preloader.take_if_holding(clip(5, "intro")));
  }
}

TEST_F(layer_media_opener_test, a_layer_destroyed_during_an_open_waits_for_it_to_finish) {
  auto row = std::make_unique<layer>(nullptr);
  row->preloader.open(clip(3, "late"), row->preload_player.get(), "/media/late.mov");
  while (!gated_player::entered) std::this_thread::yield();
  EXPECT_FALSE(gated_player::done);
  // The open finishes only once the layer is being destroyed: the layer's
  // destructor must not return (nor free the player) before it has.
  std::thread releaser([] { gated_player::release = true; });
  row.reset();
  EXPECT_TRUE(gated_player::done);
  releaser.join();
}

}  // namespace
}  // namespace oxel::show

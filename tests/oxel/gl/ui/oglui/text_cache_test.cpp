/*
 * Renders an item that writes several texts through one shared cache, then checks both the pixels
 * and the cached layout records. A test sets the item's texts or font, calls frame() to draw, and
 * looks records up with record_of(). Comparing shared pointers tells a reused record from a new
 * layout, and comparing whole frames shows that reuse leaves the picture unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "oxel/font/font_text.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

constexpr int line_step = 24;

// An item that writes its texts one under the other through one cache, as a
// label writes its lines or a time bar its ticks.
class lines_item : public item {
 public:
  lines_item() : item("", 9) {}
  int get_type() const override { return type_custom_item; }
  void draw(const vector2i& origin, float alpha) override {
    // The first text is drawn at y 24 and the second at y 48, counted from the item's origin.
    for (std::size_t i = 0; i < texts.size(); ++i)
      ui().draw_text(cache, origin.x() + 2, origin.y() + static_cast<int>(i + 1) * line_step, texts[i], alpha, font_);
  }
  // The record of the text in the item's font; null when the cache holds none.
  std::shared_ptr<font_text> record_of(const std::string& text) const {
    // Text alone is not enough as a key: after a font change, a record left from the old font must
    // not be taken for the current one.
    const auto found = std::find_if(cache.lines.begin(), cache.lines.end(), [&](const item_texture::line& l) {
      return l.text == text && l.font_size == font_.size && l.font_name == font_.name;
    });
    return found == cache.lines.end() ? nullptr : found->record;
  }
  std::vector<std::string> texts;
  item_texture cache;
};

class text_cache : public frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so it has to be checked
    // here before ui() is used.
    if (HasFatalFailure()) return;
    if (get_text_width("MMM", ui().get_default_font()) <= 0) GTEST_SKIP() << "no font on this system";
    auto* win = new test_window("win", 1, false);
    ui().add_container(win);
    // Window and item both cover the surface from (0, 0), so item coordinates equal pixel
    // coordinates.
    win->set_position(0, 0);
    win->set_size(surface_width, surface_height);
    item_ = new lines_item;
    win->add_item(item_);
    item_->set_position(0, 0);
    item_->set_size(surface_width, surface_height);
  }
  static std::vector<gl::test::rgba> frame() {
    // Without clearing, pixels of the previous frame could hide a text that was not drawn again.
    clear();
    ui().render_frame();
    std::vector<gl::test::rgba> pixels;
    for (int y = 0; y < surface_height; ++y)
      for (int x = 0; x < surface_width; ++x) pixels.push_back(pixel(x, y));
    return pixels;
  }
  // The columns of the first line's band that hold text.
  static int text_width() {
    // These start values make an empty band give right < left, hence width 0. Text in columns 2 to
    // 11 gives 10.
    int left = surface_width;
    int right = -1;
    for (int y = 0; y < line_step + 4; ++y)
      for (int x = 0; x < surface_width; ++x)
        if (red(x, y) > 100) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return right < left ? 0 : right - left + 1;
  }

  lines_item* item_ = nullptr;
};

TEST_F(text_cache, lines_drawn_through_one_cache_keep_their_layout_from_frame_to_frame) {
  item_->texts = {"one", "two", "three"};
  const auto first = frame();
  std::vector<std::shared_ptr<font_text>> records;
  for (const std::string& text : item_->texts) {
    records.push_back(item_->record_of(text));
    ASSERT_NE(records.back(), nullptr) << text;
  }
  // Guards the comparisons below, since blank frames would also equal each other.
  ASSERT_GT(std::count_if(first.begin(), first.end(), [](const gl::test::rgba& p) { return p[0] > 100; }), 20);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frame(), first) << "frame " << i;
    EXPECT_EQ(item_->cache.lines.size(), 3u);
    for (std::size_t t = 0; t < records.size(); ++t) EXPECT_EQ(item_->record_of(item_->texts[t]), records[t]);
  }
}

TEST_F(text_cache, a_text_no_longer_drawn_is_dropped_and_a_new_one_laid_out) {
  item_->texts = {"one", "two"};
  frame();
  // Holding the pointer keeps the record alive, so a new layout cannot get the same address and
  // pass for the old one.
  const auto one = item_->record_of("one");
  item_->texts = {"one", "four"};
  frame();
  // The second frame gives the cache a full pass without "two"; the test does not require the
  // record to go in the first.
  frame();
  EXPECT_EQ(item_->record_of("one"), one);
  EXPECT_EQ(item_->record_of("two"), nullptr);
  ASSERT_NE(item_->record_of("four"), nullptr);
  EXPECT_EQ(item_->record_of("four")->text, "four");
  EXPECT_EQ(item_->cache.lines.size(), 2u);
}

TEST_F(text_cache, the_same_text_in_another_font_is_laid_out_in_that_font) {
  item_->texts = {"MMM"};
  frame();
  const auto small = item_->record_of("MMM");
  const int small_width = text_width();
  ASSERT_GT(small_width, 0);
  font_settings large = item_->get_font();
  large.size = 22;
  item_->set_font(large);
  frame();
  // A width of 40 must grow beyond 60, so a small difference in rounding cannot pass for the
  // larger font.
  EXPECT_GT(text_width(), small_width + small_width / 2);
  EXPECT_NE(item_->record_of("MMM"), small);
}

}  // namespace
}  // namespace oxel::oglui::test

// The graph editor's texture page: an RGBA picture over the checkerboard,
// fitted into the page, and any other picture shown as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_slot.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::show {
namespace {

using editor = graph::graph_interface;

// Each test draws into a bare page widget through the panel's show_texture_data, then reads back
// the icon it left there and the panel's checker_texture. The interface must exist before the
// panel builds and the page is made.
class graph_editor_texture_preview : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // rest would run on a half-made base.
    if (HasFatalFailure()) return;
    singleton<oglui::oglui_interface>::destroy_instance();
    ui = singleton<oglui::oglui_interface>::get_instance();
    panel.build_oglui_interface(20000000);
    page = std::make_unique<oglui::widget>("", oglui::invalid_id, true, false, true);
  }
  void TearDown() override {
    // Released before the interface is destroyed, the reverse of SetUp, so the widget never
    // outlives the interface it was made under.
    page.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    texture_test::TearDown();
  }
  // A texture slot holding a fully transparent picture of that size and format.
  static graph::graph_slot slot_of(int width, int height, GLenum format) {
    // Four bytes a pixel serve both formats, since RGB reads fewer. The cast comes first, so the
    // whole product is computed as size_t.
    const std::vector<std::uint8_t> clear(static_cast<std::size_t>(width) * height * 4, 0);
    gl::texture_rectangle picture;
    picture.create(width, height, clear.data(), format, format == GL_RGBA ? GL_RGBA8 : GL_RGB8, GL_UNSIGNED_BYTE,
                   false);
    graph::graph_slot s = graph::graph_slot::of_type(0, graph::graph_data_type::texture, "", false);
    s.value = std::make_shared<graph::graph_texture_data>(picture);
    return s;
  }
  // Searches the page on each call, so a test sees the current icon after every show. The result
  // is null when the page holds no icon of that id.
  oglui::icon* view() {
    return dynamic_cast<oglui::icon*>(page->find_item(panel.get_oglui_base_id() + editor::texture_view_offset,
                                                      oglui::type_icon));
  }

  fx_graph_interface panel;
  oglui::oglui_interface* ui = nullptr;
  std::unique_ptr<oglui::widget> page;
};

TEST_F(graph_editor_texture_preview, rgba_is_composited_over_the_checkerboard_at_its_fitted_size) {
  panel.checkerboard = true;
  const graph::graph_slot wide = slot_of(200, 100, GL_RGBA);
  // The smaller scale wins: 300 / 200 = 1.5 against 300 / 100 = 3, so the picture becomes 300 x
  // 150.
  panel.show_texture_data(wide, page.get(), 300, 300);
  ASSERT_NE(view(), nullptr);
  ASSERT_TRUE(panel.checker_texture);
  EXPECT_EQ(panel.checker_texture->get_width(), 300);
  EXPECT_EQ(panel.checker_texture->get_height(), 150);
  EXPECT_EQ(view()->get_texture().get_id(), panel.checker_texture->get_id());
  EXPECT_EQ(view()->get_width(), 300) << "the view keeps its size";
  // A transparent picture leaves the squares: grey, then white 15 pixels on.
  const std::vector<std::uint8_t> texels = gl::test::read_texture_rgba(*panel.checker_texture);
  // Rows are 300 texels of four bytes, so the red of (20, 5) is at (5 * 300 + 20) * 4 = 6080.
  const auto red_at = [&](int x, int y) { return texels[(static_cast<std::size_t>(y) * 300 + x) * 4]; };
  EXPECT_EQ(red_at(5, 5), 208);
  EXPECT_EQ(red_at(20, 5), 255);

  const graph::graph_slot tall = slot_of(100, 200, GL_RGBA);
  // Here the height limits: 120 / 200 = 0.6 gives 60 x 120, and the composite must change size
  // from the first picture's.
  panel.show_texture_data(tall, page.get(), 300, 120);
  EXPECT_EQ(panel.checker_texture->get_width(), 60);
  EXPECT_EQ(panel.checker_texture->get_height(), 120);
}

TEST_F(graph_editor_texture_preview, without_the_checkerboard_or_for_rgb_the_picture_is_shown_itself) {
  const graph::graph_slot rgba = slot_of(64, 32, GL_RGBA);
  panel.show_texture_data(rgba, page.get(), 300, 300);
  const auto* held = dynamic_cast<const graph::graph_texture_data*>(rgba.value.get());
  EXPECT_EQ(view()->get_texture().get_id(), held->texture.get_id());
  EXPECT_FALSE(panel.checker_texture) << "nothing composited";
  panel.checkerboard = true;
  const graph::graph_slot rgb = slot_of(64, 32, GL_RGB);
  // The checkerboard is on now, so only the format keeps the slot's own texture in the icon.
  panel.show_texture_data(rgb, page.get(), 300, 300);
  EXPECT_EQ(view()->get_texture().get_id(), dynamic_cast<const graph::graph_texture_data*>(rgb.value.get())->texture.get_id());
  graph::graph_slot empty = graph::graph_slot::of_type(0, graph::graph_data_type::texture, "", false);
  // The icon still holds the RGB picture from the step before, so the call has to replace it and
  // not merely return early.
  panel.show_texture_data(empty, page.get(), 300, 300);
  EXPECT_FALSE(view()->get_texture().is_valid()) << "a slot without a picture shows the empty texture";
}

}  // namespace
}  // namespace oxel::show

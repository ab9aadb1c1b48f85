// The FX Graph window's 3D preview: the view it puts into the preview area,
// and the blobs of a previewed blob renderer drawn through that view's camera.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module.h"
#include "oxel/graph/graph_slot.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/ui/oglui/large_frame_support.h"
#include "tests/support/graph_module_types.h"

namespace oxel::show {
namespace {

constexpr int blob_type = 56;
// Every widget id in these tests is this base plus an offset; the panel gets the same base in
// SetUp, so view() can look up the widget the panel made.
constexpr int id_base = 3000000;

// Gives each test a fresh graph manager with one empty graph, and a window at the surface's top
// left corner, as large as the surface, for the panel to put its view into.
class graph_editor_3d_preview : public oglui::test::frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the setup would carry on after a failed base.
    if (HasFatalFailure()) return;
    singleton<graph::graph_manager>::destroy_instance();
    panel.ui_id_base = id_base;
    area = new oglui::test::test_window("Preview", 900, false);
    oglui::test::ui().add_container(area);
    area->set_position(0, 0);
    area->set_size(surface_width, surface_height);
    g = singleton<graph::graph_manager>::get_instance()->create_graph();
  }
  void TearDown() override {
    singleton<graph::graph_manager>::destroy_instance();
    frame_fixture::TearDown();
  }
  oglui::view_control_widget* view() const {
    // Yields null both when no item has the id and when the item is of another class, so the tests
    // assert on the result before using it.
    return dynamic_cast<oglui::view_control_widget*>(
        area->find_item(id_base + fx_graph_interface::preview_window_offset, oglui::type_view_control));
  }
  graph::graph_module* add(int type) { return graph::graph_manager::create_graph_module(*g, type, ""); }
  // One blob at `pos` on the module's first slot, as its last evaluation left it.
  static void hold_blob(graph::graph_module& m, const math::vector<3, double>& pos) {
    vision::light_tracker blob;
    blob.id = 1;
    blob.pos = pos;
    // The blob list goes straight into the slot, so no evaluation is needed; the module must
    // already have a slot 0, as the lookup is dereferenced unchecked.
    m.find_slot(0)->value = std::make_shared<graph::blobs>(std::vector<vision::light_tracker>{blob});
  }

  fx_graph_interface panel;
  oglui::test::test_window* area = nullptr;
  graph::graph* g = nullptr;
};

TEST_F(graph_editor_3d_preview, the_area_gets_one_3d_view_that_later_calls_reuse_and_resize) {
  // A placeholder to be displaced: were it kept beside the new view, the item count below would be
  // 2.
  area->add_item(new oglui::tab_widget("", id_base + 51011004, true, false, true));
  panel.show_3d_preview(area, 150, 100);
  oglui::view_control_widget* made = view();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(area->get_items().size(), 1u) << "what the area held before goes";
  EXPECT_EQ(made->get_label(), "Preview");
  EXPECT_EQ(made->get_width(), 150);
  EXPECT_EQ(made->get_height(), 100);
  panel.show_3d_preview(area, 120, 90);
  EXPECT_EQ(view(), made) << "the view is kept";
  EXPECT_EQ(area->get_items().size(), 1u);
  EXPECT_EQ(made->get_width(), 120);
  EXPECT_EQ(made->get_height(), 90);
  // Without an area the call only has to return; nothing is checked after it.
  panel.show_3d_preview(nullptr, 10, 10);
}

// The view looks at the origin from one unit away (60 degrees): a blob at
// (0.2, 0.1, 0) is drawn as a white point where that camera puts it, off the
// grid and the axes; what the view shows depends on the previewed module.
TEST_F(graph_editor_3d_preview, a_previewed_blob_renderer_s_blobs_are_drawn_white_in_the_view) {
  graph::graph_module* renderer = add(graph::graph_module::blob_renderer_type);
  graph::graph_module* empty_renderer = add(graph::graph_module::blob_renderer_type);
  graph::graph_module* source = add(blob_type);
  ASSERT_TRUE(renderer != nullptr && empty_renderer != nullptr && source != nullptr);
  const math::vector<3, double> pos(0.2, 0.1, 0.0);
  hold_blob(*renderer, pos);
  // The source holds the very same blob, so a missing white point in its case comes from the kind
  // of module and not from absent data.
  hold_blob(*source, pos);
  panel.show_3d_preview(area, surface_width, surface_height);
  oglui::view_control_widget* shown = view();
  ASSERT_NE(shown, nullptr);
  const oglui::vector2i origin = shown->get_absolute_position();
  const double aspect = static_cast<double>(shown->get_width()) / shown->get_height();
  // Half of the 60 degree angle: at distance 1 the view reaches about 0.577 up and down from the
  // origin.
  const double half_tan = std::tan(30.0 * 3.14159265358979 / 180.0);
  // Dividing by the visible half extent gives -1 to 1, and halving and adding 0.5 turns that into
  // a fraction of the view. In a 400 by 400 view, x is 0.5 + 0.173 = 0.673, column 269, and y is
  // 0.5 - 0.087 = 0.413, row 165; y is subtracted because rows count downwards.
  const int px = origin.x() + static_cast<int>(shown->get_width() * (0.5 + pos[0] / (half_tan * aspect) / 2.0));
  const int py = origin.y() + static_cast<int>(shown->get_height() * (0.5 - pos[1] / half_tan / 2.0));

  struct preview_case {
    const char* what;
    std::vector<graph::graph_module*> selected;
    bool white;
  };
  const std::vector<preview_case> cases = {
      {"the selected renderer's blob", {renderer}, true},
      {"a blob module is no renderer", {source}, false},
      {"a renderer without blobs", {empty_renderer}, false},
      {"two selected: no previewed module", {renderer, source}, false},
  };
  for (const preview_case& c : cases) {
    // Selections persist between cases: without this reset the first case's renderer would still
    // be selected in the second.
    for (graph::graph_module* m : g->get_modules()) m->is_selected = false;
    for (graph::graph_module* m : c.selected) m->is_selected = true;
    clear();
    oglui::test::ui().render_frame();
    EXPECT_EQ(oglui::test::is_near_rgb(pixel(px, py), 255, 255, 255, 8), c.white) << c.what;
    // Sampled near the corner in every case, this shows that the view itself was drawn, so a
    // missing white point can't be put down to an empty frame.
    EXPECT_TRUE(oglui::test::is_near_rgb(pixel(origin.x() + 10, origin.y() + 10), 51, 51, 51, 2))
        << c.what << ": the view's background";
  }
  GLfloat size = 0.0f;
  // Point size is context state that outlives a frame, so it is read once after all cases; 1 is
  // the GL default.
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_EQ(size, 1.0f) << "the point size is given back";
}

}  // namespace
}  // namespace oxel::show

// The editor's GL work on Mesa: the scene through the renderer, the pick
// under the pointer in its 3D view, the PNG exports of the view and of a
// texture layout, and the static blend bake.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "oxel/blending/mask_blending.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
namespace {

using gl::test::rgba;

constexpr int size = 64;
constexpr int base = 7000;

// A square facing +z at z = 0, `half` wide each way, its texture
// coordinates about the unit square's middle half, at pixel centres of a
// 64 x 32 layout (columns 16 and 48, rows 8 and 24 from the bottom).
void add_square_model(const std::string& name, double half) {
  auto model = std::make_shared<mesh_model>();
  const std::int32_t v[4] = {model->add_vertex({-half, -half, 0.0}), model->add_vertex({half, -half, 0.0}),
                             model->add_vertex({half, half, 0.0}), model->add_vertex({-half, half, 0.0})};
  model->add_quad(v[0], v[1], v[2], v[3]);
  const double u0 = 16.5 / 64.0, u1 = 48.5 / 64.0, v0 = 8.5 / 32.0, v1 = 24.5 / 32.0;
  model->get_texcoords() = {{u0, v0, 0.0}, {u1, v0, 0.0}, {u1, v1, 0.0}, {u0, v1, 0.0}};
  for (std::int32_t h = 0; h < model->get_halfedge_count(); ++h)
    model->set_texcoord_index(h, model->get_halfedge_vertex(h));
  model->compute_bounding_box();
  model->name = name;
  singleton<model_library>::get_instance()->add_model(model);
}

bool near(const rgba& p, const rgba& expected) {
  for (std::size_t k = 0; k < 3; ++k)
    if (std::abs(p[k] - expected[k]) > 1) return false;
  return true;
}

// A current context, a fresh toolkit holding the editor's window with its
// 64 x 64 3D view, and a scene whose editor looks from (0, 0, 2) at the origin.
class editor_view_gl : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(size, size);
    ui().set_event_callback([this](oglui::event& e) {
      events.push_back(e);
      return true;
    });
    add_square_model("editor_wall", 2.0);
    add_square_model("editor_card", 0.5);
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    target = std::make_unique<gl::test::offscreen_target>(size, size);
    ASSERT_TRUE(target->complete());
    scene = std::make_unique<scene_graph>();
    editor = &scene->sg_ui_;
    editor->ui_id_base = base;
    editor->ui_container_id = base + 1;
    editor->view_control = view_control();
    editor->pending_notifications.clear();
  }
  void TearDown() override {
    scene.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    target.reset();
    texture_test::TearDown();
  }
  static oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }
  // The editor's window and its 3D view.
  oglui::widget_gl* add_view() {
    auto* window = new oglui::widget("3D Scene", base + 1, true, false, false);
    window->set_size(size, size);
    auto* view = new oglui::widget_gl("3D", base + sg_ui::view_widget_item, true, false, false);
    view->set_size(size, size);
    window->add_item(view);
    ui().add_container(window);
    view->set_size(size, size);
    view->update_content_size();
    return view;
  }
  // The view's picture, bottom row first.
  static std::vector<rgba> view_pixels(oglui::widget_gl& view) {
    gl::texture_rectangle shown = view.get_render_texture();
    std::vector<std::uint8_t> bytes = gl::test::read_texture_rgba(shown);
    std::vector<rgba> out;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) out.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return out;
  }
  void point_at(int x, int y) {
    editor->last_mouse_event = oglui::mouse_event(x, y, size, size, 0, 0, base + 32, "", false, false, false);
  }
  std::vector<oglui::event> picks() const {
    std::vector<oglui::event> found;
    for (const oglui::event& e : events)
      if (e.id == base + sg_ui::pick_command) found.push_back(e);
    return found;
  }

  std::vector<oglui::event> events;
  std::unique_ptr<gl::test::offscreen_target> target;
  std::unique_ptr<scene_graph> scene;
  sg_ui* editor = nullptr;
};

TEST_F(editor_view_gl, the_scene_is_drawn_through_the_renderer_over_the_editors_background) {
  scene->add_primitive("Cube Full", nullptr);
  editor->rendering_mode = sg_render_options::texture;
  editor->m_bg = {0.25, 0.5, 0.75};
  editor->show_grid = false;
  editor->show_axis = false;
  editor->render_scene(size, size, false, -1);
  const rgba background{64, 128, 191, 255};
  std::vector<std::uint8_t> bytes(size * size * 4);
  glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  const auto at = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
    return rgba{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  };
  // The cube's front face, 21 pixels about the centre, is white; the rest
  // is the background.
  EXPECT_TRUE(near(at(32, 32), {255, 255, 255, 255}));
  EXPECT_TRUE(near(at(20, 44), {255, 255, 255, 255}));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {63, 0}, {0, 63}, {63, 63}, {5, 32}, {32, 58}})
    EXPECT_TRUE(near(at(x, y), background)) << x << ", " << y;
  EXPECT_DOUBLE_EQ(editor->view_control.view_aspect_ratio, 1.0) << "the view takes the viewport's shape";

  // With its grid and axes on, the editor shows the floor's black centre
  // line across the middle rows and the green y axis above the cube, which
  // hides the axis's lower part inside it.
  editor->show_grid = true;
  editor->show_axis = true;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  editor->render_scene(size, size, false, -1);
  glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  EXPECT_TRUE(near(at(5, 31), {0, 0, 0, 255}));
  EXPECT_TRUE(near(at(5, 32), {0, 0, 0, 255}));
  EXPECT_TRUE(near(at(5, 36), background));
  EXPECT_TRUE(near(at(32, 54), {0, 255, 0, 255}));
  EXPECT_TRUE(near(at(32, 38), {255, 255, 255, 255}));
}

TEST_F(editor_view_gl, the_256th_primitive_is_drawn_in_green_1_and_picked_at_position_255) {
  oglui::widget_gl* view = add_view();
  std::vector<primitive*> list;
  for (int i = 0; i < 256; ++i) {
    primitive* p = scene->add_primitive("editor_wall", nullptr);
    ASSERT_NE(p, nullptr);
    p->set_opacity(i == 255 ? 1.0 : 0.0, false);
    list.push_back(p);
  }
  ASSERT_EQ(scene->get_primitive_list().size(), 256u);
  point_at(32, 32);
  editor->pick_add_requested = true;
  editor->pick_modifier = 1;
  editor->pick_at_pointer();
  EXPECT_TRUE(near(view_pixels(*view)[32 * size + 32], {0, 1, 0, 255}));
  const std::vector<oglui::event> sent = picks();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].i_value, list[255]->get_id());
  EXPECT_EQ(sent[0].event_type, oglui::event_type::selection_changed);
  EXPECT_LT(sent[0].a_data, 0.0) << "a selection pick";
  EXPECT_GT(sent[0].b_data, 0.0) << "adding to the selection";
  EXPECT_TRUE(sent[0].b_value) << "the modifier";

  // A camera being aimed takes the pick as its target.
  editor->selected_sg_model = scene->add_primitive("Virtual Camera", nullptr)->get_id();
  editor->sg_tm = 0;
  events.clear();
  editor->pick_at_pointer();
  ASSERT_EQ(picks().size(), 1u);
  EXPECT_GT(picks()[0].a_data, 0.0);
  EXPECT_LT(picks()[0].b_data, 0.0);
}

// Every pick of the editor's own view refreshes the panels (here the scene
// presets' list, emptied before each pick), whether or not it hit.
TEST_F(editor_view_gl, the_background_a_primitive_without_id_and_a_pick_from_another_view_send_nothing) {
  add_view();
  primitive* card = scene->add_primitive("editor_card", nullptr);
  sg_animation_key_interface& presets = scene->get_scene_presets();
  presets.ui_id_base = base + 500;
  ui().add_container(presets.create_panel());
  presets.add_scene_preset("second");
  presets.update_ui();
  // The presets' list is item 6 of their panel.
  auto* preset_rows = dynamic_cast<oglui::list*>(ui().get_item(base + 500 + 6, oglui::type_list));
  ASSERT_NE(preset_rows, nullptr);
  const int preset_count = presets.get_scene_preset_count();
  ASSERT_GT(preset_count, 0);
  ASSERT_EQ(preset_rows->get_row_count(), preset_count);
  struct row {
    const char* what;
    int x, y;
    bool other_view;
    std::int32_t id;
    std::size_t sent;
    bool refreshed;
  };
  const row rows[] = {
      {"on the card", 32, 32, false, card->get_id(), 1, true},
      {"the background", 2, 2, false, card->get_id(), 0, true},
      {"a primitive whose id is -1", 32, 32, false, -1, 0, true},
      {"an event of another view", 32, 32, true, card->get_id(), 0, false},
  };
  const std::int32_t id = card->get_id();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    events.clear();
    preset_rows->clear();
    card->set_id(r.id);
    point_at(r.x, r.y);
    editor->last_mouse_event.output_view = r.other_view;
    editor->pick_requested = true;
    editor->render();
    EXPECT_EQ(picks().size(), r.sent);
    EXPECT_FALSE(editor->pick_requested);
    EXPECT_EQ(preset_rows->get_row_count(), r.refreshed ? preset_count : 0) << "the panels refreshed";
  }
  card->set_id(id);
}

TEST_F(editor_view_gl, the_request_flags_are_cleared_without_a_view) {
  editor->pick_requested = editor->pick_add_requested = true;
  editor->snapshot_requested = editor->uv_export_requested = true;
  editor->render();
  EXPECT_FALSE(editor->pick_requested || editor->pick_add_requested);
  EXPECT_FALSE(editor->snapshot_requested || editor->uv_export_requested);
}

TEST_F(editor_view_gl, the_snapshot_and_the_texture_layout_are_written_as_pngs_the_right_way_up) {
  oglui::widget_gl* view = add_view();
  test::temp_folder folder;
  // A card over the upper half of the view.
  primitive* card = scene->add_primitive("editor_card", nullptr);
  card->set_scale({3.0, 1.0, 1.0}, false);
  card->set_translation({0.0, 0.6, 0.0}, false);
  editor->rendering_mode = sg_render_options::texture;
  editor->m_bg = {0.25, 0.5, 0.75};
  editor->request_snapshot(folder.file("shot"));
  editor->selected_sg_model = card->get_id();
  card->set_pix_res(64, 32);
  editor->uv_export_path = folder.file("layout.png");
  editor->uv_export_requested = true;
  editor->render();
  ASSERT_TRUE(view->get_render_texture().is_valid());

  picture<3> shot;
  ASSERT_TRUE(picture<3>::read_png(folder.file("shot.png"), shot, false));
  ASSERT_EQ(shot.width(), size);
  ASSERT_EQ(shot.height(), size);
  const auto pixel = [](const picture<3>& p, int x, int y) {  // y from the top of the file
    const std::uint8_t* c = p.data() + (static_cast<std::size_t>(y) * p.width() + x) * 3;
    return rgba{c[0], c[1], c[2], 255};
  };
  EXPECT_TRUE(near(pixel(shot, 32, 12), {255, 255, 255, 255})) << "the card at the top";
  EXPECT_TRUE(near(pixel(shot, 32, 56), {64, 128, 191, 255})) << "the background below";

  // The layout: the square's texture coordinates, the middle half, as lines.
  picture<3> layout;
  ASSERT_TRUE(picture<3>::read_png(folder.file("layout.png"), layout, false));
  ASSERT_EQ(layout.width(), 64);
  ASSERT_EQ(layout.height(), 32);
  EXPECT_GT(pixel(layout, 32, 7)[0], 200) << "the top edge";
  EXPECT_GT(pixel(layout, 40, 31 - 8)[0], 200) << "the bottom edge";
  EXPECT_GT(pixel(layout, 16, 12)[0], 200) << "the left edge";
  EXPECT_GT(pixel(layout, 48, 20)[0], 200) << "the right edge";
  EXPECT_EQ(pixel(layout, 2, 2), (rgba{0, 0, 0, 255})) << "outside the layout";
  EXPECT_EQ(pixel(layout, 60, 29), (rgba{0, 0, 0, 255}));
}

TEST_F(editor_view_gl, a_static_blend_bake_gives_back_every_setting_it_overrode) {
  auto* device = dynamic_cast<projector*>(scene->add_primitive("Projector", nullptr));
  ASSERT_NE(device, nullptr);
  primitive* wall = scene->add_primitive("editor_wall", nullptr);
  ASSERT_NE(wall, nullptr);
  device->get_current_view_control().add_visibility_id(wall->get_id());
  blending::blending_interface& blending = scene->get_scene_presets().get_blending();
  blending::blending_parameters_data* parameters = scene->get_scene_presets().get_blending_parameters(device->get_id());
  ASSERT_NE(parameters, nullptr);
  device->brightness = 0.3;
  parameters->alpha_gamma_new = 1.7;
  editor->cdo.enable = true;
  // A bake rebuilds the blending cache (the projector's view of the wall).
  const blending::blending_cache& cache = blending.get_mask_blending().get_blending_cache();
  const auto computed = [&] { return static_cast<int>(cache.size()); };

  // Another blending type, or the renderer's depth maps up to date: no bake.
  blending.options.blending_type = 7;
  editor->update_static_blends();
  EXPECT_TRUE(device->mask_stale);
  blending.options.blending_type = 8;
  scene->sg_renderer_.get_depth_renderer().clear_update_request();
  editor->update_static_blends();
  EXPECT_TRUE(device->mask_stale);
  EXPECT_EQ(computed(), 0);

  scene->sg_renderer_.get_depth_renderer().request_update();
  editor->update_static_blends();
  EXPECT_EQ(computed(), 1);
  EXPECT_FALSE(device->mask_stale);
  EXPECT_EQ(device->static_blend_texture.get_width(), 320);
  EXPECT_EQ(device->static_blend_texture.get_height(), 240);
  EXPECT_DOUBLE_EQ(device->brightness, 0.3);
  EXPECT_DOUBLE_EQ(parameters->alpha_gamma_new, 1.7);
  EXPECT_TRUE(editor->cdo.enable);
  EXPECT_EQ(blending.options.blending_type, 8);
  // Baked once: the next frame leaves it alone.
  blending.get_mask_blending().get_blending_cache().clear();
  editor->update_static_blends();
  EXPECT_EQ(computed(), 0);
}

}  // namespace
}  // namespace oxel::sg

/*
 * Checks the pictures a show saves of its current layer, and the matrix that places a picture in a
 * preview window, both on a real GL context. The snapshot tests fill textures with known
 * gradients, save them through show_interface into a temporary folder and compare the PNG read
 * back pixel by pixel. The preview tests apply the view transform to the model-view matrix and
 * read the matrix back from GL. Id counters, the folder registry and the GL matrix are shared
 * state, so the fixtures set them before each test. GLEW's header comes first because it must
 * precede other GL headers.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

constexpr int snapshot_folder = 9107;
// Width and height differ, so a swap of the two would show in the size of the file.
constexpr int width = 4;
constexpr int height = 3;

class layer_snapshot : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before anything uses GL. TearDown still runs afterwards and must cope with a show that
    // was never made.
    if (HasFatalFailure()) return;
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
    // The file name is appended directly to the registered folder, hence the closing slash.
    singleton<system::folder_registry>::get_instance()->set_folder(snapshot_folder, folder.path() + "/");
    show = std::make_unique<show_interface>();
    show->set_snapshot_folder_id(snapshot_folder);
    // A fixed clock makes the file name predictable: 9, 8 and 7 come back as 09-08-07, while the 4
    // does not appear in it.
    show->snapshot_clock = [] { return date_time(2026, 12, 17, 4, 9, 8, 7, 0); };
    current = show->get_sequence_interface().get_current_sequence();
    root = current->sub_sequences.front();
    row = root->add_layer(false);
    root->current_layer_id = row->id;
  }
  void TearDown() override {
    show.reset();
    singleton<system::folder_registry>::get_instance()->unregister_folder(snapshot_folder);
    texture_test::TearDown();
  }
  // Rows from the bottom: row r has red 40 * r + value, so the top row is the brightest.
  static void fill_gradient(gl::texture& texture, int value) {
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &pixels[(r * width + x) * 4];
        // The largest value used is 40 * 2 + 100 = 180, so the red never wraps around in its byte.
        // Green holds the column, which would reveal a mirrored picture.
        p[0] = static_cast<std::uint8_t>(40 * r + value);
        p[1] = static_cast<std::uint8_t>(x);
        p[2] = 0;
        p[3] = 255;
      }
    texture.create(width, height, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  }
  static picture<4> read_back(const std::string& path) {
    picture<4> read;
    // The failure is not fatal and the picture is returned regardless, so callers assert its size
    // before they index into it.
    EXPECT_TRUE(picture<4>::read_png(path, read, false)) << path;
    return read;
  }

  test::temp_folder folder;
  std::unique_ptr<show_interface> show;
  sequence* current = nullptr;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
};

TEST_F(layer_snapshot, the_layer_picture_is_written_upright_under_a_safe_name) {
  // Slashes, the backslash and the colon each become a dash; the dots stay, but without a
  // separator they no longer lead to a parent folder.
  row->name = "../cam/1\\2:3";
  fill_gradient(row->output_texture, 5);
  const std::string path = show->save_layer_picture();
  EXPECT_EQ(path, folder.path() + "/snapshot_..-cam-1-2-3_2026-12-17_09-08-07.png");
  ASSERT_TRUE(std::filesystem::exists(path));
  const picture<4> read = read_back(path);
  ASSERT_EQ(read.width(), width);
  ASSERT_EQ(read.height(), height);
  // The file's first row is the top of the picture.
  EXPECT_EQ(read.data()[0], 40 * (height - 1) + 5);
  // Index (3 - 1) * 4 * 4 = 32 is the start of the file's last row, the texture's row 0 with red
  // 5; the top row has 40 * 2 + 5 = 85.
  EXPECT_EQ(read.data()[(height - 1) * width * 4], 5);
  EXPECT_EQ(read.data()[3 * 4 + 1], 3);
  // Only the snapshot is in the folder: nothing went elsewhere.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(layer_snapshot, a_screen_clip_writes_the_screen_picture) {
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_master);
  row->current_container_id = clip->id;
  fill_gradient(row->output_texture, 5);
  // The layer's reds are 5, 45 and 85 and the screen's 100, 140 and 180, so a single pixel tells
  // which texture was saved.
  fill_gradient(current->get_current_sub_sequence()->get_output_texture(), 100);
  const picture<4> read = read_back(show->save_layer_picture());
  ASSERT_EQ(read.height(), height);
  EXPECT_EQ(read.data()[(height - 1) * width * 4], 100);
}

TEST_F(layer_snapshot, failures_write_nothing_and_say_why) {
  test::log_capture log;
  EXPECT_EQ(show->save_layer_picture(), "");  // no picture yet
  fill_gradient(row->output_texture, 5);
  singleton<system::folder_registry>::get_instance()->set_folder(snapshot_folder, folder.path() + "/missing/");
  EXPECT_EQ(show->save_layer_picture(), "");
  // One warning after two failed calls: the earlier call, with no picture, did not log this text.
  EXPECT_EQ(log.count(WARNING, "unable to write"), 1);
  show->get_sequence_interface().current_sequence_id = 999;
  EXPECT_EQ(show->save_layer_picture(), "");
  EXPECT_EQ(log.count(WARNING, "show_interface::save_current_layer_picture() : invalid sequence"), 1);
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

// Each test starts with one preview window, index 0, and an identity model-view matrix, because
// the transform is applied on top of whatever matrix is current.
class preview_view_transform : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    manager.add_window();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    texture.reset();
    texture_test::TearDown();
  }
  // GL gives the matrix column by column: elements 0 and 5 are the x and y scales, 12 and 13 the x
  // and y shifts.
  static std::array<double, 16> modelview() {
    std::array<double, 16> m{};
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    return m;
  }
  void make_texture(int w, int h) {
    texture = std::make_unique<gl::texture_rectangle>();
    texture->create(w, h, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  }
  preview_window_manager manager;
  std::unique_ptr<gl::texture_rectangle> texture;
};

TEST_F(preview_view_transform, the_picture_is_letterboxed_into_the_area) {
  const struct {
    int w, h;
    double fit_x, fit_y;
  } cases[] = {{1920, 1080, 1.0, 0.5625}, {1080, 1920, 0.5625, 1.0}};
  for (const auto& c : cases) {
    make_texture(c.w, c.h);
    manager.set_view_zoom(1.0, 0);
    // Without this reset the second case would be multiplied onto the first one's matrix.
    glLoadIdentity();
    manager.apply_view_transform(*texture, 1000, 1000, false, false, 0);
    EXPECT_DOUBLE_EQ(manager.preview_windows[0].fit_x, c.fit_x) << c.w;
    EXPECT_DOUBLE_EQ(manager.preview_windows[0].fit_y, c.fit_y) << c.w;
    const auto m = modelview();
    // The unit square spans the letterboxed part of the area, centred.
    EXPECT_NEAR(m[0], 1000 * c.fit_x, 1e-6);
    // For the 1920 x 1080 picture, 1080 / 1920 = 0.5625 gives a height of 562.5 and, on the next
    // lines, a y shift of 1000 * 0.4375 / 2 = 218.75.
    EXPECT_NEAR(m[5], 1000 * c.fit_y, 1e-6);
    EXPECT_NEAR(m[12], 1000 * (1 - c.fit_x) / 2, 1e-6);
    EXPECT_NEAR(m[13], 1000 * (1 - c.fit_y) / 2, 1e-6);
  }
  // Zoomed out to a half and panned: the square shrinks about the centre and moves.
  make_texture(100, 100);
  manager.set_view_zoom(0.5, 0);
  manager.set_view_pan({0.4, 0.0}, 0);
  glLoadIdentity();
  manager.apply_view_transform(*texture, 200, 200, false, false, 0);
  const auto m = modelview();
  EXPECT_NEAR(m[0], 100, 1e-6);
  // Half of the 200 area is 100, centred at 50; the pan adds 0.5 * 0.4 * 0.5 * 200 = 20, so the
  // shift is 70.
  EXPECT_NEAR(m[12], 50 + 0.5 * 0.4 * 0.5 * 200, 1e-6);
  EXPECT_NEAR(m[13], 50, 1e-6);
  // Out of range: the matrix stays.
  glLoadIdentity();
  // Only window 0 exists, so index 3 must leave the identity's 1.0 in place.
  manager.apply_view_transform(*texture, 200, 200, false, false, 3);
  EXPECT_EQ(modelview()[0], 1.0);
}

}  // namespace
}  // namespace oxel::show

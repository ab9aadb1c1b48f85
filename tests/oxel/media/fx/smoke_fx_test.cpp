// The smoke effect: its parameters and saved block, and its frames on the
// software renderer, where the input (still, then moved) turns into smoke one
// solver step later.
#include "oxel/media/fx/smoke_fx.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

std::string saved(const smoke_fx& fx) {
  std::ostringstream out;
  fx.write(out);
  return out.str();
}

void load(smoke_fx& fx, const std::string& block) {
  std::istringstream in(block);
  fx.read(in);
}

bool wait_for_steps(smoke_fx& fx, long long steps) {
  return oxel::test::eventually([&] { return fx.get_solver().get_step_count() >= steps; });
}

class smoke_fx_test : public test::filter_test {
 protected:
  void TearDown() override {
    fx.reset();
    test::filter_test::TearDown();
  }
  std::unique_ptr<smoke_fx> fx = std::make_unique<smoke_fx>();
};

TEST_F(smoke_fx_test, it_has_one_input_four_sliders_and_saves_its_defaults_on_one_line) {
  EXPECT_EQ(fx->get_input_count(), 1);
  EXPECT_EQ(fx->get_class_name(), "Smoke_fx");
  struct row {
    const char* name;
    int id;
    double min, max, value;
  };
  const row rows[] = {{"speed", 3, 0, 1, 0.2},
                      {"buoyancy_1", 4, -1, 1, -0.000625},
                      {"buoyancy_2", 5, -1, 1, -0.025},
                      {"viscosity", 6, -1, 1, 0}};
  const std::vector<fx_parameter>& parameters = *fx->get_parameters();
  ASSERT_EQ(parameters.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(parameters[k].name, rows[k].name);
    EXPECT_EQ(parameters[k].id, rows[k].id);
    EXPECT_EQ(parameters[k].min_value, rows[k].min) << rows[k].name;
    EXPECT_EQ(parameters[k].max_value, rows[k].max) << rows[k].name;
    EXPECT_EQ(parameters[k].value, rows[k].value) << rows[k].name;
    EXPECT_EQ(parameters[k].default_value, rows[k].value) << rows[k].name;
  }
  EXPECT_EQ(saved(*fx),
            "<Smoke_fx>\n<buy_1> -0.000625 </buy_1> <buy_2> -0.025 </buy_2> <viscosity> 0 </viscosity> "
            "<speed> 0.2 </speed> \n</Smoke_fx>\n");
}

TEST_F(smoke_fx_test, saved_blocks_keep_missing_tags_and_reach_the_sliders) {
  load(*fx, "<Smoke_fx> <buy_1> 0.5 </buy_1> <later_tag> 7 <speed> 0.4 </speed> </Smoke_fx>");
  EXPECT_EQ(fx->get_buoyancy_1(), 0.5);
  EXPECT_EQ(fx->get_speed(), 0.4);
  EXPECT_EQ(fx->get_buoyancy_2(), -0.025) << "a missing tag keeps the member";
  EXPECT_EQ(fx->get_parameter(4).value, 0.5);
  EXPECT_EQ(fx->get_parameter(3).value, 0.4);
  // The panel's sliders reach the members.
  fx->set_parameter_value(6, -0.5, true);
  fx->set_parameter_value(5, 0.125, true);
  EXPECT_EQ(fx->get_viscosity(), -0.5);
  EXPECT_EQ(fx->get_buoyancy_2(), 0.125);

  // Written, read into a fresh effect and written again: the same text.
  smoke_fx copy;
  load(copy, saved(*fx));
  EXPECT_EQ(saved(copy), saved(*fx));
  EXPECT_NE(saved(copy).find("<viscosity> -0.5 </viscosity>"), std::string::npos);
  copy.set_parameter_value(3, std::numeric_limits<double>::infinity(), true);
  EXPECT_NE(saved(copy).find("<speed> 0 </speed>"), std::string::npos) << "a value that is not finite is saved as 0";

  // Another effect's block is left in the stream.
  std::istringstream other("<glass_fx> </glass_fx>");
  copy.read(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<glass_fx>");

  // A wrong closing tag and a block cut short are logged, and what was read is kept.
  const oxel::test::log_capture log;
  smoke_fx cut;
  load(cut, "<Smoke_fx> <speed> 0.75 </buy_1> <buy_2> 0.25 </buy_2>");
  EXPECT_EQ(cut.get_speed(), 0.75);
  EXPECT_EQ(cut.get_buoyancy_2(), 0.25);
  EXPECT_EQ(cut.get_parameter(5).value, 0.25);
  // The wrong closing tag and the block cut short: the block's one warning.
  EXPECT_EQ(log.count(oxel::WARNING,
                      "effect record <Smoke_fx>: the saved record has \"</buy_1>\" where </speed> "
                      "belongs; reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(oxel::WARNING));
  EXPECT_EQ(log.count(oxel::WARNING), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
  EXPECT_EQ(log.count(oxel::ERROR), 0);
}

TEST_F(smoke_fx_test, without_a_picture_or_a_size_nothing_is_drawn_and_no_step_is_asked) {
  ASSERT_TRUE(wait_for_steps(*fx, 1));
  const std::vector<rgba_f> out = frame(*fx, 8, 8, {0.2f, 0.4f, 0.6f, 1});
  for (const rgba_f& p : out) ASSERT_EQ(p, (rgba_f{51, 102, 153, 255}));
  give(*fx, image(8, 8, {1, 1, 1, 1}), 0);
  fx->render(0, 8);
  EXPECT_FALSE(fx->get_solver().is_step_requested());
  EXPECT_TRUE(fx->get_picture().empty());
  EXPECT_FALSE(fx->get_density_texture().is_valid());
}

// The render only hands over and takes the last finished density: with the
// worker held (stopped here) frames still pass and show what was published.
TEST_F(smoke_fx_test, frames_pass_while_no_step_finishes) {
  ASSERT_TRUE(wait_for_steps(*fx, 1));
  fx->get_solver().stop();
  const long long steps = fx->get_solver().get_step_count();
  give(*fx, image(8, 8, {1, 1, 1, 1}), 0);
  for (int k = 0; k < 3; ++k) {
    const std::vector<rgba_f> out = frame(*fx, 8, 8, {0.2f, 0.4f, 0.6f, 1});
    for (const rgba_f& p : out) ASSERT_EQ(p, (rgba_f{0, 0, 0, 255})) << "frame " << k;
  }
  EXPECT_TRUE(fx->get_solver().is_step_requested());
  EXPECT_EQ(fx->get_solver().get_step_count(), steps);
  // Going on again, the waiting picture is taken and the smoke shows.
  fx->get_solver().start(nullptr);
  ASSERT_TRUE(wait_for_steps(*fx, steps + 1));
  EXPECT_GT(frame(*fx, 8, 8)[4 * 8 + 4][0], 200);
}

TEST_F(smoke_fx_test, the_input_shows_as_smoke_one_step_later_where_it_was_bright) {
  ASSERT_TRUE(wait_for_steps(*fx, 1));
  // The left half of the input white, the right half black.
  image input(16, 16, {0, 0, 0, 1});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) input.at(x, y) = {1, 1, 1, 1};
  give(*fx, input, 0);

  const std::vector<rgba_f> first = frame(*fx, 16, 16, {0.2f, 0.4f, 0.6f, 1});
  for (const rgba_f& p : first) ASSERT_EQ(p, (rgba_f{0, 0, 0, 255})) << "no smoke before the first step with it";
  ASSERT_EQ(fx->get_picture().width(), 16);
  EXPECT_EQ(fx->get_picture().get_value(2, 5), 255);
  EXPECT_EQ(fx->get_picture().get_value(12, 5), 0);
  ASSERT_TRUE(fx->get_density_texture().is_valid());
  EXPECT_EQ(fx->get_density_texture().get_width(), 152);

  ASSERT_TRUE(wait_for_steps(*fx, 2));
  const std::vector<rgba_f> second = frame(*fx, 16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 6; ++x) {
      const rgba_f& p = second[static_cast<std::size_t>(y * 16 + x)];
      ASSERT_NEAR(p[0], 252, 1) << "0.2 x 5 added, 0.01 lost, at " << x << ", " << y;
      ASSERT_EQ(p[1], p[0]);
      ASSERT_EQ(p[2], p[0]);
    }
    for (int x = 10; x < 16; ++x) ASSERT_EQ(second[static_cast<std::size_t>(y * 16 + x)][0], 0) << x << ", " << y;
  }

  // Released, the texture comes back at the next frame; the smoke stays.
  fx->free_gl();
  EXPECT_FALSE(fx->get_density_texture().is_valid());
  const std::vector<rgba_f> again = frame(*fx, 16, 16);
  EXPECT_TRUE(fx->get_density_texture().is_valid());
  EXPECT_GT(again[static_cast<std::size_t>(8 * 16 + 2)][0], 200);

  // The white moves to the right half: new smoke there, the old smoke still
  // on the left, fading.
  ASSERT_TRUE(wait_for_steps(*fx, 3));
  image moved(16, 16, {0, 0, 0, 1});
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) moved.at(x, y) = {1, 1, 1, 1};
  give(*fx, moved, 0);
  frame(*fx, 16, 16);
  ASSERT_TRUE(wait_for_steps(*fx, 4));
  const std::vector<rgba_f> later = frame(*fx, 16, 16);
  for (int y = 4; y < 12; ++y) {
    EXPECT_GT(later[static_cast<std::size_t>(y * 16 + 1)][0], 200) << "the left keeps its smoke at row " << y;
    EXPECT_NEAR(later[static_cast<std::size_t>(y * 16 + 14)][0], 252, 3) << "new smoke on the right at row " << y;
  }

  // Destroyed with a step pending: the destructor waits for the worker.
  EXPECT_TRUE(fx->get_solver().is_step_requested());
  fx.reset();
}

}  // namespace
}  // namespace oxel::media::fx

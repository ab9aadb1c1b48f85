// The cloth's grid, pins, saved block and worker: what build makes, what the
// step and the forces do and how reading keeps or rebuilds the grid.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/physics/cloth.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::physics::cloth;
using vector3 = cloth::vector3;

int index_of(cloth& c, const cloth::particle* p) { return static_cast<int>(p - c.get_particles().data()); }

std::vector<int> pinned(cloth& c) {
  std::vector<int> out;
  for (std::size_t i = 0; i < c.get_particles().size(); ++i)
    if (!c.get_particles()[i].movable) out.push_back(static_cast<int>(i));
  return out;
}

// Waits (at most 10 s) until the worker has run `steps` steps in all.
bool wait_for_steps(cloth& c, long long steps) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (c.get_step_count() < steps && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return c.get_step_count() >= steps;
}

TEST(cloth, a_20_by_20_grid_has_400_particles_and_2850_constraints_in_order) {
  cloth c(vector3(0.5, 0, 0), 1.0, 1.0, 20, 20, 1);
  EXPECT_EQ(c.get_name(), "cloth");
  ASSERT_EQ(c.get_particles().size(), 400u);
  ASSERT_EQ(c.get_constraints().size(), 2850u);
  EXPECT_EQ(c.get_particles()[21].position, vector3(0.5 + 1.0 / 19, 1.0 / 19, 0));
  // Structural (one step along an axis), shear (one step both ways), straight
  // and diagonal bending (two steps); the first two kinds come first.
  int kinds[4] = {};
  for (std::size_t i = 0; i < c.get_constraints().size(); ++i) {
    const int a = index_of(c, c.get_constraints()[i].p1_);
    const int b = index_of(c, c.get_constraints()[i].p2_);
    const int dx = std::abs(a % 20 - b % 20);
    const int dy = std::abs(a / 20 - b / 20);
    const int kind = dx + dy == 1 ? 0 : dx == 1 && dy == 1 ? 1 : dx + dy == 2 ? 2 : 3;
    ++kinds[kind];
    EXPECT_EQ(kind < 2, i < 1482) << i;
    EXPECT_NEAR(c.get_constraints()[i].rest_distance, std::hypot(dx, dy) / 19, 1e-12) << i;
  }
  EXPECT_EQ(kinds[0], 760);
  EXPECT_EQ(kinds[1], 722);
  EXPECT_EQ(kinds[2], 720);
  EXPECT_EQ(kinds[3], 648);
  // Particle (0, 0): right, up, diagonal, then (1, 0)-(0, 1); bending starts with (0, 0)-(2, 0).
  const std::pair<int, int> first[] = {{0, 1}, {0, 20}, {0, 21}, {1, 20}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(index_of(c, c.get_constraints()[static_cast<std::size_t>(i)].p1_), first[i].first);
    EXPECT_EQ(index_of(c, c.get_constraints()[static_cast<std::size_t>(i)].p2_), first[i].second);
  }
  EXPECT_EQ(index_of(c, c.get_constraints()[1482].p1_), 0);
  EXPECT_EQ(index_of(c, c.get_constraints()[1482].p2_), 2);
}

TEST(cloth, frame_modes_pin_their_pattern_and_the_top_mode_weighs_the_bottom_rows) {
  cloth c(vector3(), 1.0, 1.0, 4, 3, -1);
  EXPECT_TRUE(pinned(c).empty());
  c.bottom_mass = 3.0;
  struct row {
    int mode;
    std::vector<int> pins;
  } rows[] = {{1, {8, 9, 10, 11}}, {0, {0, 3, 8, 11}}, {2, {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}}, {7, {}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.mode);
    c.set_frame_mode(r.mode);
    EXPECT_EQ(c.get_frame_mode(), r.mode);
    EXPECT_EQ(pinned(c), r.pins);
    // Rows 0 and 1 keep the mass mode 1 gave them; only build resets it.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c.get_particles()[static_cast<std::size_t>(i)].mass, i < 8 ? 3.0 : 1.0) << i;
  }
  // The current mode again changes nothing.
  c.get_particles()[5].movable = false;
  c.set_frame_mode(7);
  EXPECT_EQ(pinned(c), std::vector<int>{5});
  c.set_frame_mode(1);
  c.build();
  EXPECT_EQ(pinned(c), (std::vector<int>{8, 9, 10, 11}));
  EXPECT_EQ(c.get_particles()[0].mass, 3.0);
  c.bottom_mass = 1.0;
  c.build();
  EXPECT_EQ(c.get_particles()[0].mass, 1.0);
}

TEST(cloth, a_step_moves_the_free_particles_by_the_forces_once) {
  cloth c(vector3(), 1.0, 1.0, 3, 3, 1);
  c.add_force(vector3(0, -1, 0));
  c.request_step();
  ASSERT_TRUE(wait_for_steps(c, 1));
  EXPECT_FALSE(c.is_step_requested());
  // At rest the constraints move nothing; a = force x 0.25 / mass, moved by a x 0.25.
  for (int i = 0; i < 9; ++i) {
    const double y = (i / 3) * 0.5;
    EXPECT_NEAR(c.get_particles()[static_cast<std::size_t>(i)].position[1], i < 6 ? y - 0.0625 : y, 1e-12) << i;
    // The step consumes the forces of the particles it moves.
    if (i < 6) { EXPECT_EQ(c.get_particles()[static_cast<std::size_t>(i)].acceleration, vector3()) << i; }
  }
  // Without a request the worker idles; the next request gives the next
  // step, which moves the free particles on and never the pinned row.
  const vector3 before = c.get_particles()[0].position;
  c.request_step();
  ASSERT_TRUE(wait_for_steps(c, 2));
  EXPECT_NE(c.get_particles()[0].position, before);
  for (int i = 6; i < 9; ++i) EXPECT_NEAR(c.get_particles()[static_cast<std::size_t>(i)].position[1], 1.0, 1e-12);
}

// A constraint moves each movable end half the error toward the rest
// distance; a free particle moves on by its last move times (1 - damping)
// plus its acceleration times the squared step; a pinned one stays.
TEST(cloth, a_constraint_and_a_particle_update_follow_their_formulas) {
  cloth c(vector3(), 1.0, 1.0, 2, 2, 3);
  std::lock_guard lock(c.get_mutex());
  cloth::constraint& link = c.get_constraints().front();
  ASSERT_NEAR(link.rest_distance, 1.0, 1e-12);
  link.p1_->position = vector3(0, 0, 0);
  link.p2_->position = vector3(2, 0, 0);
  link.satisfy();
  EXPECT_NEAR(link.p1_->position[0], 0.5, 1e-12);
  EXPECT_NEAR(link.p2_->position[0], 1.5, 1e-12);
  link.p1_->movable = false;
  link.p2_->position = vector3(3, 0, 0);
  link.satisfy();
  EXPECT_NEAR(link.p1_->position[0], 0.5, 1e-12) << "a pinned end stays";
  EXPECT_NEAR(link.p2_->position[0], 2.25, 1e-12);

  c.constraint_iterations = 0;
  for (cloth::particle& p : c.get_particles()) {
    p.position = vector3(1, 1, 0);
    p.old_position = vector3(0.5, 1, 0);
    p.acceleration = vector3(0, -2, 0);
  }
  c.step();
  for (const cloth::particle& p : c.get_particles()) {
    if (!p.movable) {
      EXPECT_EQ(p.position, vector3(1, 1, 0));
      continue;
    }
    EXPECT_NEAR(p.position[0], 1 + 0.5 * 0.99, 1e-12);
    EXPECT_NEAR(p.position[1], 1 - 2 * 0.25, 1e-12);
    EXPECT_EQ(p.old_position, vector3(1, 1, 0));
    EXPECT_EQ(p.acceleration, vector3());
  }
}

TEST(cloth, requests_faster_than_the_poll_give_fewer_steps) {
  cloth c(vector3(), 1.0, 1.0, 3, 3, 1);
  for (int i = 0; i < 50; ++i) c.request_step();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (c.is_step_requested() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(c.is_step_requested());
  EXPECT_GE(c.get_step_count(), 1);
  EXPECT_LT(c.get_step_count(), 50);
}

// The grid is made at its first use from the settings of the build that
// asked for it, then takes the frame modes set since in order: a cloth whose
// grid is asked for after every operation (made at once) and one asked at
// the end (made late) hold the same particles and constraints.
TEST(cloth, a_grid_made_at_its_first_use_is_the_grid_its_build_and_modes_asked_for) {
  struct operation {
    const char* what;
    void (*apply)(cloth&);
  };
  const operation operations[] = {
      {"heavier bottom rows", [](cloth& c) { c.bottom_mass = 3.0; }},
      {"build", [](cloth& c) { c.build(); }},
      {"settings changed after the build", [](cloth& c) {
         c.cloth_width = 2.5;
         c.position = vector3(0.25, 0, 0);
         c.bottom_mass = 5.0;
       }},
      {"corners", [](cloth& c) { c.set_frame_mode(0); }},
      {"top row, mass 5", [](cloth& c) { c.set_frame_mode(1); }},
      {"border", [](cloth& c) { c.set_frame_mode(2); }},
      {"narrower counts without a build", [](cloth& c) { c.num_particles_width = 3; }},
      {"top row on the narrower counts", [](cloth& c) { c.set_frame_mode(1); }},
      {"none", [](cloth& c) { c.set_frame_mode(-1); }},
      {"corners again, past the modes kept", [](cloth& c) { c.set_frame_mode(0); }},
  };
  cloth early(vector3(), 1.0, 1.0, 5, 4, 1);
  cloth late(vector3(), 1.0, 1.0, 5, 4, 1);
  for (const operation& o : operations) {
    o.apply(early);
    early.get_particles();
    o.apply(late);
  }
  ASSERT_EQ(late.get_particles().size(), early.get_particles().size());
  for (std::size_t i = 0; i < early.get_particles().size(); ++i) {
    const cloth::particle& a = early.get_particles()[i];
    const cloth::particle& b = late.get_particles()[i];
    EXPECT_EQ(b.position, a.position) << i;
    EXPECT_EQ(b.mass, a.mass) << i;
    EXPECT_EQ(b.movable, a.movable) << i;
  }
  ASSERT_EQ(late.get_constraints().size(), early.get_constraints().size());
  for (std::size_t i = 0; i < early.get_constraints().size(); ++i) {
    EXPECT_EQ(late.get_constraints()[i].rest_distance, early.get_constraints()[i].rest_distance) << i;
    EXPECT_EQ(index_of(late, late.get_constraints()[i].p2_), index_of(early, early.get_constraints()[i].p2_)) << i;
  }
  // The grid is the one built before the settings changed (5 x 4 over 1
  // from the origin), pinned at the corners of the narrower counts, its
  // first two rows at the mass of the last top-row mode on the whole width.
  EXPECT_EQ(late.get_particles()[4].position, vector3(1, 0, 0));
  EXPECT_EQ(pinned(late), (std::vector<int>{0, 2, 9, 11}));
  EXPECT_EQ(late.get_particles()[9].mass, 5.0);
  EXPECT_EQ(late.get_particles()[10].mass, 1.0);
}

// No thread runs for a cloth that is never stepped; the first request starts
// the worker, which steps, and ending the cloth stops it.
TEST(cloth, the_worker_starts_at_the_first_step_request_and_stops_with_the_cloth) {
  {
    cloth idle(vector3(), 1.0, 1.0, 4, 4, 1);
    idle.add_force(vector3(0, -1, 0));
    EXPECT_EQ(idle.get_thread_id(), 0u);
    EXPECT_TRUE(idle.is_finished());
  }
  cloth c(vector3(), 1.0, 1.0, 4, 4, 1);
  const double y = c.get_particles()[0].position[1];
  c.add_force(vector3(0, -1, 0));
  c.request_step();
  ASSERT_TRUE(wait_for_steps(c, 1));
  EXPECT_NE(c.get_thread_id(), 0u);
  EXPECT_FALSE(c.is_finished());
  EXPECT_LT(c.get_particles()[0].position[1], y);
  c.request_step();
  ASSERT_TRUE(wait_for_steps(c, 2));
}

TEST(cloth, push_out_of_sphere_moves_free_particles_inside_onto_it) {
  cloth c(vector3(), 1.0, 1.0, 3, 3, 0);  // corners pinned
  c.get_particles()[4].position = vector3(0.5, 0.5, 0);    // at the centre
  c.get_particles()[1].position = vector3(0.5, 0.45, 0);   // inside
  c.get_particles()[0].position = vector3(0.5, 0.52, 0);   // inside but pinned
  c.get_particles()[7].position = vector3(0.5, 0.7, 0);    // outside
  c.push_out_of_sphere(vector3(0.5, 0.5, 0), 0.1);
  EXPECT_EQ(c.get_particles()[4].position, vector3(0.5, 0.5, 0));
  EXPECT_NEAR(c.get_particles()[1].position[1], 0.4, 1e-12);
  EXPECT_NEAR(c.get_particles()[1].position[0], 0.5, 1e-12);
  EXPECT_EQ(c.get_particles()[0].position, vector3(0.5, 0.52, 0));
  EXPECT_EQ(c.get_particles()[7].position, vector3(0.5, 0.7, 0));
}

TEST(cloth, the_flow_force_sums_a_gaussian_of_the_picture_around_each_particle) {
  // B, G, R bytes: red 100 above 127, green at 127, blue 10.
  oxel::picture<3> flow(10, 10);
  for (std::size_t i = 0; i < flow.byte_count(); i += 3) {
    flow.data()[i] = 10;
    flow.data()[i + 1] = 127;
    flow.data()[i + 2] = 227;
  }
  cloth c(vector3(), 1.0, 1.0, 3, 3, -1);
  c.get_particles()[4].mass = 2.0;
  c.add_flow_force(flow, 2.0);
  // Strength x strength / 127 per unit of the kernel; the middle particle
  // reads the whole kernel, the corner (0, 0) only its quarter i, j >= 0.
  const double whole = 4.0 / 127.0;
  EXPECT_NEAR(c.get_particles()[4].acceleration[0], whole * 100 / 2, 1e-12);
  EXPECT_NEAR(c.get_particles()[4].acceleration[1], 0.0, 1e-12);
  EXPECT_NEAR(c.get_particles()[4].acceleration[2], whole * 10 / 2, 1e-12);
  const double quarter = whole * 68.0 / 159.0;
  EXPECT_NEAR(c.get_particles()[0].acceleration[0], quarter * 100, 1e-12);
  // An empty picture adds nothing.
  c.add_flow_force(oxel::picture<3>(), 2.0);
  EXPECT_NEAR(c.get_particles()[0].acceleration[0], quarter * 100, 1e-12);
}

// How often the console said the cloth was rebuilt (other console lines,
// such as the log's own start, may come between).
int rebuilds(const std::string& console) {
  int count = 0;
  for (std::size_t at = console.find("CLOTH INIT LOAD\n"); at != std::string::npos;
       at = console.find("CLOTH INIT LOAD\n", at + 1))
    ++count;
  return count;
}

std::string block_of(cloth& c) {
  std::ostringstream out;
  c.write(out);
  return out.str();
}

TEST(cloth, the_block_writes_reads_and_writes_again_to_the_same_bytes) {
  cloth c(vector3(0.25, 0, 0), 1.0, 2.0, 20, 20, 1);
  const std::string text = block_of(c);
  EXPECT_EQ(text,
            "<cloth>\n<num_particles_width> 20 </num_particles_width>\n<num_particles_height> 20 "
            "</num_particles_height>\n<cloth_width> 1 </cloth_width>\n<cloth_height> 2 </cloth_height>\n"
            "<position> 0.25 0 0 </position>\n<light_position> 0.5 0.5 -0.5 </light_position>\n"
            "<light_ambient> 0.2 0.2 0.2 </light_ambient>\n<light_diffuse> 0.8 0.8 0.8 </light_diffuse>\n"
            "<light_specular> 0 0 0 </light_specular>\n<damping> 0.01 </damping>\n"
            "<time_step_size_2> 0.25 </time_step_size_2>\n<bottom_mass> 1 </bottom_mass>\n"
            "<constraint_iterations> 5 </constraint_iterations>\n<cloth_frame_mode> 1 </cloth_frame_mode>\n"
            "</cloth>");
  // Same geometry: nothing rebuilt, the simulated shape stays.
  cloth other(vector3(0.25, 0, 0), 1.0, 2.0, 20, 20, 0);
  other.get_particles()[30].position = vector3(9, 9, 9);
  other.damping = 0.5;
  std::istringstream in(text + " next");
  testing::internal::CaptureStdout();
  other.read(in);
  EXPECT_EQ(rebuilds(testing::internal::GetCapturedStdout()), 0);
  EXPECT_EQ(other.get_particles()[30].position, vector3(9, 9, 9));
  EXPECT_EQ(other.damping, 0.01);
  EXPECT_EQ(other.get_frame_mode(), 1);
  EXPECT_EQ(block_of(other), text);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "next");
}

TEST(cloth, another_geometry_rebuilds_once_and_a_block_without_a_mode_pins_nothing) {
  cloth c(vector3(), 1.0, 1.0, 20, 20, 1);
  c.get_particles()[30].position = vector3(9, 9, 9);
  std::istringstream in(
      "<cloth>\n<num_particles_width> 10 </num_particles_width>\n<unknown> <position> 0 0.5 0 </position>\n"
      "</cloth>");
  testing::internal::CaptureStdout();
  c.read(in);
  EXPECT_EQ(rebuilds(testing::internal::GetCapturedStdout()), 1);
  EXPECT_EQ(c.get_particles().size(), 200u);
  EXPECT_EQ(c.get_particles()[0].position, vector3(0, 0.5, 0));
  EXPECT_EQ(c.get_frame_mode(), -1);
  EXPECT_TRUE(pinned(c).empty());
}

TEST(cloth, a_stream_not_at_a_cloth_block_is_left_where_it_was) {
  cloth c(vector3(), 1.0, 1.0, 4, 4, 1);
  std::istringstream in("<curtain_list_iter> <cloth>");
  c.read(in);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<curtain_list_iter>");
  EXPECT_EQ(c.get_frame_mode(), 1);
}

TEST(cloth, grid_counts_outside_2_to_200_keep_the_grid_with_one_log_line) {
  for (const char* count : {"1", "0", "-4", "201", "100000"}) {
    SCOPED_TRACE(count);
    cloth c(vector3(), 1.0, 1.0, 6, 5, 1);
    const oxel::test::log_capture log;
    std::istringstream in(std::string("<cloth> <num_particles_width> ") + count +
                          " </num_particles_width> <num_particles_height> 7 </num_particles_height> </cloth>");
    testing::internal::CaptureStdout();
    c.read(in);
    EXPECT_EQ(rebuilds(testing::internal::GetCapturedStdout()), 1);
    EXPECT_EQ(c.num_particles_width, 6);
    EXPECT_EQ(c.get_particles().size(), 42u);
    EXPECT_EQ(log.count(oxel::WARNING, "num_particles_width"), 1);
    EXPECT_EQ(log.count(oxel::WARNING), 1);
  }
}

// The relaxation passes of a step come from a show: outside 1 to 50 they are
// held to the range with one log line, so a huge count cannot stall a step.
TEST(cloth, constraint_iterations_outside_1_to_50_are_held_to_the_range_with_one_log_line) {
  const struct {
    const char* text;
    int kept;
  } cases[] = {{"7", 7}, {"50", 50}, {"51", 50}, {"2000000000", 50}, {"0", 1}, {"-3", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    cloth cl(vector3(), 1.0, 1.0, 3, 3, 1);
    const oxel::test::log_capture log;
    std::istringstream in(std::string("<cloth> <constraint_iterations> ") + c.text + " </constraint_iterations> </cloth>");
    testing::internal::CaptureStdout();
    cl.read(in);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cl.constraint_iterations, c.kept);
    EXPECT_EQ(log.count(oxel::WARNING, "constraint_iterations"), std::string(c.text) == std::to_string(c.kept) ? 0 : 1);
  }
}

TEST(cloth, read_faults_are_logged_once_naming_the_record_and_reading_goes_on) {
  cloth c(vector3(), 1.0, 1.0, 4, 4, 1);
  const oxel::test::log_capture log;
  std::istringstream in(
      "<cloth> <damping> 0.3 </wrong> <bottom_mass> x </bottom_mass> <time_step_size_2> 0.5 </time_step_size_2>");
  c.read(in);
  EXPECT_EQ(c.damping, 0.3);
  EXPECT_EQ(c.bottom_mass, 1.0);
  EXPECT_EQ(c.time_step_size_2, 0.5);
  // The record's closing-tag faults (the wrong tag, the unreadable value's
  // text where the closing tag belongs, the missing end) are one warning
  // naming it, for the first; the unreadable value is logged apart.
  EXPECT_EQ(log.count(oxel::WARNING,
                      "cloth record <cloth>: the saved record has \"</wrong>\" where </damping> belongs; reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(oxel::WARNING));
  EXPECT_EQ(log.count(oxel::WARNING), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
  EXPECT_EQ(log.count(oxel::ERROR, "<bottom_mass> cannot be read"), 1);
  EXPECT_EQ(log.count(oxel::ERROR), 1) << ::testing::PrintToString(log.texts(oxel::ERROR));
}

}  // namespace

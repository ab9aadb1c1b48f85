// The settings sync of the simulation effects: the shared pairs and one-line
// blocks on a small probe effect, then every effect's own table: its default
// block, a block read back into a fresh effect, and each parameter paired
// with a member of its kind.
#include "oxel/media/fx/fx_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/gpgpu_fluid_fx.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/light_point_tracker_fx.h"
#include "oxel/media/fx/movement_analyzer_fx.h"
#include "oxel/media/fx/particle_gen_fx.h"
#include "oxel/media/fx/smoke_fx.h"
#include "oxel/media/fx/spot_tracker_fx.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/media/fx/sword_fx.h"
#include "oxel/media/fx/wave_ripple_fx.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

// An effect with one member of each kind on parameters 1 to 3 and a real on
// parameter 9, which it does not declare.
class settings_probe : public light_fx {
 public:
  settings_probe() : light_fx("probe", "probe_fx", 0) {
    add_parameter(fx_parameter("size", 1, fx_parameter_type::slider, 0, 0, 10, 0, ""));
    add_parameter(fx_parameter("count", 2, fx_parameter_type::slider, 0, -5, 5, 0, ""));
    add_parameter(fx_parameter("on", 3, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  }
  void init_gl() override {}
  void free_gl() override {}
  void render(int, int) override {}
  void apply_parameters() override {
    ++applied;
    apply_parameter_pairs(*this, pairs());
  }
  void store_parameters() override { store_parameter_pairs(*this, pairs()); }
  void write(std::ostream& out) const override {
    write_settings_line(out, get_class_name(), {{{"size", size}, {"count", count}, {"on", on}, {"lost", lost}}});
  }
  void read(std::istream& in) override {
    const settings_field fields[] = {{"size", size}, {"count", count}, {"on", on}, {"lost", lost}};
    if (read_settings_line(in, get_class_name(), fields, "probe")) store_parameters();
  }

  std::vector<parameter_pair> pairs() { return {{1, size}, {2, count, true}, {3, on}, {9, lost}}; }

  double size = 4;
  int count = 3;
  bool on = true;
  double lost = 7;
  int applied = 0;
};

std::string saved(const light_fx& fx) {
  std::ostringstream out;
  fx.write(out);
  return out.str();
}

TEST(fx_settings, apply_converts_by_kind_and_store_writes_back_without_applying) {
  settings_probe fx;
  fx.apply_parameters();
  EXPECT_EQ(fx.lost, 0.0) << "an id the effect lacks applies 0";
  struct row {
    double size, count, on;
    double member_size;
    int member_count;
    bool member_on;
    int warnings;
  };
  const row rows[] = {
      {2.5, 2.9, 0.6, 2.5, 2, true, 0},    // a whole number truncates, 0.6 is on
      {0, -2.9, 0.5, 0, -2, false, 0},     // toward zero; 0.5 is off
      {1, 99, 0.51, 1, 5, true, 1},        // a held member keeps to its range, with one line
      {1, std::numeric_limits<double>::quiet_NaN(), 0, 1, -5, false, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.size << " " << r.count << " " << r.on);
    const oxel::test::log_capture log;
    fx.set_parameter_value(1, r.size, false);
    fx.set_parameter_value(2, r.count, false);
    fx.set_parameter_value(3, r.on, true);
    EXPECT_EQ(fx.size, r.member_size);
    EXPECT_EQ(fx.count, r.member_count);
    EXPECT_EQ(fx.on, r.member_on);
    EXPECT_EQ(log.count(oxel::WARNING, "is outside"), r.warnings);
  }

  // Store sets each parameter from its member and never applies.
  fx.size = 6.25;
  fx.count = -4;
  fx.on = true;
  const int applied = fx.applied;
  fx.store_parameters();
  EXPECT_EQ(fx.applied, applied);
  EXPECT_EQ(fx.get_parameter(1).value, 6.25);
  EXPECT_EQ(fx.get_parameter(2).value, -4.0);
  EXPECT_EQ(fx.get_parameter(3).value, 1.0);
  EXPECT_EQ(fx.get_parameter(9).id, -1) << "store makes no parameter";
}

TEST(fx_settings, the_line_block_keeps_every_field_on_one_line_and_reads_back_in_any_order) {
  settings_probe fx;
  fx.size = std::numeric_limits<double>::infinity();
  EXPECT_EQ(saved(fx), "<probe_fx>\n<size> 0 </size> <count> 3 </count> <on> 1 </on> <lost> 7 </lost> \n</probe_fx>\n");

  // Any order, unknown tags skipped, a whole number or a flag read as a number.
  settings_probe read_in;
  std::istringstream in("<probe_fx> <on> 0 </on> <odd> 5 </odd> <count> 2.7 </count> <size> 1e-3 </size> </probe_fx> next");
  read_in.read(in);
  EXPECT_EQ(read_in.size, 0.001);
  EXPECT_EQ(read_in.count, 2);
  EXPECT_FALSE(read_in.on);
  EXPECT_EQ(read_in.lost, 7.0) << "a missing tag keeps the member";
  EXPECT_EQ(read_in.get_parameter(2).value, 2.0) << "the parameters take what was read";
  EXPECT_EQ(read_in.applied, 0);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "next");

  // A value that cannot be read keeps the member; a block cut short is reported.
  const oxel::test::log_capture log;
  std::istringstream bad("<probe_fx> <count> many </count> <size> 2 </size>");
  read_in.read(bad);
  EXPECT_EQ(read_in.count, 2);
  EXPECT_EQ(read_in.size, 2.0);
  EXPECT_GE(log.count(oxel::ERROR), 1);

  // Another block is left where it is.
  std::istringstream other("<smoke> </smoke>");
  read_in.read(other);
  other >> token;
  EXPECT_EQ(token, "<smoke>");
}

// Every effect with a table: its default block, and a changed block read
// into a fresh effect writes the same text.
TEST(effect_settings_blocks, defaults_are_one_line_blocks_that_read_back_into_a_fresh_effect) {
  struct row {
    std::function<std::unique_ptr<light_fx>()> make;
    std::string block;
    int changed_id;
    double changed_value;
    std::string changed_text;
  };
  const row rows[] = {
      {[] { return std::make_unique<smoke_fx>(); },
       "<Smoke_fx>\n<buy_1> -0.000625 </buy_1> <buy_2> -0.025 </buy_2> <viscosity> 0 </viscosity> <speed> 0.2 </speed> "
       "\n</Smoke_fx>\n",
       6, 0.125, "<viscosity> 0.125 </viscosity>"},
      {[] { return std::make_unique<wave_ripple_fx>(); },
       "<wave_ripple_fx>\n<damping> 0.9 </damping> <distance> 1 </distance> <iteration> 1 </iteration> "
       "<ripple_mode> 0 </ripple_mode> \n</wave_ripple_fx>\n",
       5, 3.8, "<iteration> 3 </iteration>"},
      {[] { return std::make_unique<gpgpu_fluid_fx>(); },
       "<Gpgpu_Fluid_fx>\n<speed> 0.2 </speed> <grid_scale> 1 </grid_scale> <viscosity> 0 </viscosity> "
       "<vorticity> 0 </vorticity> <longevity> 0.9 </longevity> <color_r> 0.4 </color_r> <color_g> 0.2 </color_g> "
       "<color_b> 0.05 </color_b> <scale> 1 </scale> <iterations> 50 </iterations> <display_mode> 0 </display_mode> "
       "<fluid_width> 640 </fluid_width> <fluid_height> 480 </fluid_height> <box_boundaries> 1 </box_boundaries> "
       "<cp> 1 </cp> \n</Gpgpu_Fluid_fx>\n",
       21, 0.4, "<cp> 0 </cp>"},
      {[] { return std::make_unique<Spot_tracker_fx>(); },
       "<Spot_tracker_fx>\n<width> 0.02 </width> <height> 0.7 </height> <radius> 0.3 </radius> <ratio> 1 </ratio> "
       "<soft> 0.1 </soft> <resolution> 20 </resolution> \n</Spot_tracker_fx>\n",
       8, 0.25, "<height> 0.25 </height>"},
      {[] { return std::make_unique<light_point_tracker_fx>(); },
       "<light_point_tracker_fx>\n<blend_value> 0.9 </blend_value> <threshold> 0.8 </threshold> <analyze> 1 "
       "</analyze> <track_mouse> 0 </track_mouse> <udp_broadcast> 0 </udp_broadcast> <udp_listen> 0 </udp_listen> "
       "\n</light_point_tracker_fx>\n",
       5, 0.3, "<analyze> 0 </analyze>"},
      {[] { return std::make_unique<movement_analyzer_fx>(); },
       "<movement_analyzer_fx>\n<scale> 3 </scale> <offset> 0.05 </offset> <analysis_mode> 2 </analysis_mode> "
       "<difference_mode> 0 </difference_mode> <time_duration> 3 </time_duration> <time_offset> 1 </time_offset> "
       "<oflow_distance> 1 </oflow_distance> <selected_reference> -1 </selected_reference> "
       "\n</movement_analyzer_fx>\n",
       15, 2.6, "<difference_mode> 2 </difference_mode>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.block);
    const std::unique_ptr<light_fx> fx = r.make();
    EXPECT_EQ(saved(*fx), r.block);
    fx->set_parameter_value(r.changed_id, r.changed_value, true);
    const std::string changed = saved(*fx);
    EXPECT_NE(changed.find(r.changed_text), std::string::npos) << changed;
    const std::unique_ptr<light_fx> fresh = r.make();
    std::istringstream in(changed);
    fresh->read(in);
    EXPECT_EQ(saved(*fresh), changed);
    // The parameter takes the member's value (a whole number or a flag as read).
    fx->store_parameters();
    EXPECT_EQ(fresh->get_parameter(r.changed_id).value, fx->get_parameter(r.changed_id).value);
  }
}

// Each pair: a value applied reaches a member of the pair's kind (real kept,
// whole number truncated, flag above 0.5), which store puts back into the
// same parameter after the parameter was overwritten without applying.
TEST(effect_settings_blocks, every_pair_links_its_parameter_to_a_member_of_its_kind) {
  struct row {
    std::function<std::unique_ptr<light_fx>()> make;
    std::string pairs;  // id and kind: r real, i whole number, f flag
  };
  const row rows[] = {
      {[] { return std::make_unique<smoke_fx>(); }, "4r 5r 6r 3r"},
      {[] { return std::make_unique<wave_ripple_fx>(); }, "3r 4r 5i 6i"},
      {[] { return std::make_unique<sword_fx>(); }, "27r 3r 4r 5i 16r 24i 30i"},
      {[] { return std::make_unique<Spot_tracker_fx>(); }, "3r 4r 5r 7r 8r"},
      {[] { return std::make_unique<gpgpu_fluid_fx>(); },
       "3r 14i 6r 8r 7r 9r 10r 11r 12r 13r 16i 17i 18i 19f 21f"},
      {[] { return std::make_unique<particle_gen_fx>(); },
       "25i 3r 4r 5r 6r 7r 8r 9r 11r 31f 32f 34f 30i 44i 35r 36r 33f 40f 12r 13r 14r 15r 16r 17r 18r 19r 20r "
       "37f 38f 41r 42r 43r 39r 45r 21r 22r 23r 24r 28r 29r"},
      {[] { return std::make_unique<light_point_tracker_fx>(); }, "3r 5f 6f 7f 8f"},
      {[] { return std::make_unique<movement_analyzer_fx>(); }, "4r 3r 13r 5i 6i 16i 8i 15i"},
  };
  for (const row& r : rows) {
    const std::unique_ptr<light_fx> fx = r.make();
    std::istringstream pairs(r.pairs);
    int id = 0;
    char kind = 0;
    while (pairs >> id >> kind) {
      SCOPED_TRACE(::testing::Message() << fx->get_class_name() << " " << id << kind);
      const fx_parameter p = fx->get_parameter(id);
      ASSERT_EQ(p.id, id) << "the effect has the parameter";
      // A value inside the range with a fraction; a flag gets 0.6.
      const double value = kind == 'f' ? 0.6 : p.min_value + (p.max_value - p.min_value) * 0.37;
      const double member = kind == 'r' ? value : kind == 'i' ? std::trunc(value) : 1.0;
      fx->set_parameter_value(id, value, true);
      fx->set_parameter_value(id, p.min_value == member ? p.max_value : p.min_value, false);
      fx->store_parameters();
      EXPECT_DOUBLE_EQ(fx->get_parameter(id).value, member);
    }
  }
  // The generator's wall modes (37, 38) are toggles of their own.
  particle_gen_fx generator;
  EXPECT_EQ(generator.get_parameter(37).type, fx_parameter_type::toggle);
  EXPECT_EQ(generator.get_parameter(38).type, fx_parameter_type::toggle);
}

// An effect that notes which parameters it reads and writes, in order.
template <typename effect>
class recording : public effect {
 public:
  const fx_parameter* lookup_parameter(int id) const override {
    read_ids.push_back(id);
    return effect::lookup_parameter(id);
  }
  void set_parameter_value(int id, double value, bool apply) override {
    written_ids.push_back(id);
    effect::set_parameter_value(id, value, apply);
  }
  mutable std::vector<int> read_ids;
  std::vector<int> written_ids;
};

template <typename effect>
std::pair<std::vector<int>, std::vector<int>> sync_order() {
  recording<effect> fx;
  fx.apply_parameters();
  fx.store_parameters();
  return {fx.read_ids, fx.written_ids};
}

// Apply reads the pairs in their order and store writes them back in the
// same one, except the movement analyser, whose store puts the reference
// last; leaving its reference mode asks for a new reference and turns "no
// reference chosen" into the first one.
TEST(effect_settings_blocks, the_sync_keeps_its_order_and_leaving_reference_mode_asks_for_a_grab) {
  const auto [tracker_read, tracker_written] = sync_order<light_point_tracker_fx>();
  EXPECT_EQ(tracker_read, (std::vector<int>{3, 5, 6, 7, 8}));
  EXPECT_EQ(tracker_written, tracker_read);
  const auto [analyser_read, analyser_written] = sync_order<movement_analyzer_fx>();
  EXPECT_EQ(analyser_read, (std::vector<int>{4, 3, 13, 5, 6, 16, 8, 15}));
  EXPECT_EQ(analyser_written, (std::vector<int>{4, 3, 13, 5, 6, 8, 15, 16}));

  using ma = movement_analyzer_fx;
  struct row {
    int from_mode, to_mode, chosen;
    bool grab;
    int chosen_after;
  };
  const row rows[] = {
      {ma::reference, ma::difference, -1, true, 0},
      {ma::reference, ma::optical_flow, 5, true, 5},
      {ma::motion_blur, ma::reference, -1, false, -1},
      {ma::reference, ma::reference, -1, false, -1},  // another setting changes, the mode stays
      {ma::variance, ma::difference, -1, false, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.from_mode << " to " << r.to_mode << " with " << r.chosen);
    ma fx;
    fx.set_parameter_value(ma::reference_id, r.chosen, false);
    fx.set_parameter_value(ma::analysis_mode_id, r.from_mode, true);
    ASSERT_FALSE(fx.is_grab_requested());
    fx.set_parameter_value(ma::scale_id, 1.5, false);
    fx.set_parameter_value(ma::analysis_mode_id, r.to_mode, true);
    EXPECT_EQ(fx.is_grab_requested(), r.grab);
    EXPECT_EQ(fx.selected_reference, r.chosen_after);
    EXPECT_EQ(fx.analysis_mode, r.to_mode) << "the new mode is kept after the test";
    EXPECT_EQ(fx.scale, 1.5);
  }
}

// A record's reader asks whether its open tag comes next before it sets up
// its fields: only the whole tag answers yes, and the stream never moves.
TEST(effect_records, only_the_whole_open_tag_starts_a_record_and_asking_moves_nothing) {
  const struct {
    const char* text;
    bool starts;
  } rows[] = {{"<glow>\n<delay> 3 </delay>\n</glow>", true}, {"  \n <glow> </glow>", true},
              {"<glow2> </glow2>", false}, {"<glo> </glo>", false},      {"</glow>", false},
              {"glow", false},                            {"<glow", false},           {"", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    std::istringstream in(row.text);
    EXPECT_EQ(detail::record_starts(in, "glow"), row.starts);
    EXPECT_EQ(in.tellg(), std::istream::pos_type(0));
    int delay = -1;
    const std::vector<detail::record_field> fields{{"delay", [&delay](std::istream& s) { s >> delay; }}};
    EXPECT_EQ(detail::read_record(in, "glow", fields), row.starts);
    EXPECT_EQ(delay, row.starts && std::string(row.text).find("delay") != std::string::npos ? 3 : -1);
    if (!row.starts) { EXPECT_EQ(in.tellg(), std::istream::pos_type(0)); }
  }
}

}  // namespace
}  // namespace oxel::media::fx

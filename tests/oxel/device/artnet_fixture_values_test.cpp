// The two values each fixture class reports, from its controls and raw values.
#include "oxel/io/dmx/artnet_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "oxel/io/dmx/artnet_fixture_manager.h"

namespace oxel::io::dmx {
namespace {

artnet_fixture_control control(std::int32_t type, std::int32_t min, std::int32_t max, std::int32_t value) {
  artnet_fixture_control c;
  c.type = type;
  c.dmx_min = min;
  c.dmx_max = max;
  c.value = value;
  return c;
}

// A pan control first, then a second type-4 and type-5 control that must
// not be taken.
template <class Fixture>
std::unique_ptr<artnet_fixture> equipped(const char* type = nullptr) {
  auto f = std::make_unique<Fixture>();
  if (type != nullptr) f->type = type;
  f->controls = {control(3, 0, 255, 99), control(4, 100, 1100, 600), control(5, 20, 220, 70),
                 control(4, 0, 255, 1), control(5, 0, 10, 10)};
  f->raw_16 = 13107;  // a fifth of 65535
  f->raw_8 = 51;      // a fifth of 255
  return f;
}

TEST(artnet_fixture_values, each_class_reports_its_two_values) {
  struct value_case {
    const char* name;
    std::unique_ptr<artnet_fixture> fixture;
    double a, b;
  };
  value_case cases[] = {
      {"artnet_fixture", equipped<artnet_fixture>(), 600.0, 0.25},
      {"barco_dml_1200", equipped<barco_dml_1200>(), 600.0, 0.25},
      {"blizzard", equipped<blizzard>(), 600.0, 0.25},
      {"fixture_template", equipped<artnet_fixture>(artnet_fixture::template_type), 300.0, 0.2},
      {"zap_yoke", equipped<zap_yoke>(), 300.0, 0.25},
      {"no controls", std::make_unique<artnet_fixture>(), 0.0, 0.0},
      {"template without controls", equipped<artnet_fixture>(artnet_fixture::template_type), 0.0, 0.2},
  };
  cases[6].fixture->controls.clear();
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(c.fixture->get_value_a(), c.a);
    EXPECT_DOUBLE_EQ(c.fixture->get_value_b(), c.b);
  }
}

TEST(artnet_fixture_values, a_control_without_a_range_reports_zero) {
  artnet_fixture f;
  f.controls = {control(5, 40, 40, 40)};
  EXPECT_EQ(f.get_value_b(), 0.0);
}

TEST(artnet_fixture_values, the_stored_values_are_read_under_the_fixture_mutex) {
  ml_ostid_fixture f;
  f.controls = {control(4, 0, 255, 200)};
  EXPECT_EQ(f.get_value_a(), 0.0) << "its controls are not its values";
  std::thread writer([&f] { f.set_values(0.75, -2.5); });
  writer.join();
  const artnet_fixture& as_base = f;
  EXPECT_EQ(as_base.get_value_a(), 0.75);
  EXPECT_EQ(as_base.get_value_b(), -2.5);
}

TEST(artnet_fixture_values, the_tilt_written_to_dmx_is_the_current_value) {
  artnet_fixture_manager manager;
  artnet_fixture f;
  f.id = 3;
  f.controls = {control(4, 0, 1000, 0)};
  manager.add_fixture(f);
  manager.set_fixture_tilt(3, 0.25);
  artnet_fixture read;
  ASSERT_TRUE(manager.get_fixture(3, read));
  EXPECT_EQ(read.get_value_a(), 250.0);
  EXPECT_EQ((read.dmx_output[0] << 8) | read.dmx_output[1], 250) << "a range above 255 takes two channels";
}

}  // namespace
}  // namespace oxel::io::dmx

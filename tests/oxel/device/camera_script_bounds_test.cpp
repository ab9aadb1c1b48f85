// The simulated cameras' script bounds every number of every key: a value
// beyond them, NaN or an infinity refuses the script, naming the key, the
// text and the bounds; the bounds themselves are taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/camera_library/camera_library.h"

namespace oxel::device {
namespace {

namespace lib = platform::camera_library;

// Tells which line of the script carries the key under test. The kind is needed besides the key
// because a name can occur in several kinds with different bounds: width ends at 4096 for a camera
// and at 16384 for a projector.
enum class line_kind { camera, marker, projector, surface };

// A script whose line of `kind` holds key=text, the rest as little as the
// line needs.
std::string script_with(line_kind kind, const std::string& key, const std::string& text) {
  // The key is appended even where the line already has it, as in "camera serial=1 serial=5" or a
  // marker's second x. The refusals expected for such keys therefore also show that a repeated key
  // is checked again.
  switch (kind) {
    case line_kind::camera:
      return "camera serial=1 " + key + "=" + text + "\n";
    case line_kind::marker:
      return "camera serial=1\nmarker x=0 y=0 z=1 " + key + "=" + text + "\n";
    case line_kind::projector:
      return "camera serial=1\nprojector output=1 " + key + "=" + text + "\n";
    // The line names all twelve corner coordinates, so the key under test takes the place of its
    // own zero instead of being appended. With y2 and 5 the line reads "x2=0 y2=5 z2=0" in its
    // middle part.
    case line_kind::surface: {
      std::string line = "camera serial=1\nsurface";
      for (const char* corner : {"0", "1", "2", "3"})
        for (const char* axis : {"x", "y", "z"}) {
          const std::string name = std::string(axis) + corner;
          line += " " + name + "=" + (name == key ? text : "0");
        }
      return line + "\n";
    }
  }
  // Reached only by a value outside the enumeration; it gives the function a result on every path.
  return {};
}

// Ten digits keep a value just past a bound distinct from the bound. With the stream's usual six,
// 1000001 would print as 1e+06, which is the bound itself and would be accepted.
std::string number_text(double value) {
  std::ostringstream out;
  out.precision(10);
  out << value;
  return out.str();
}

struct bounded_keys_row {
  line_kind kind;
  const char* keys;  // blank-separated
  double low, high;
  // The bounds as the refusal message prints them, in plain digits: a limit given as 1e6 in the
  // row appears as 1000000.
  const char* bounds;
};

TEST(camera_script_bounds, every_key_refuses_values_beyond_its_bounds_nan_and_infinities) {
  // Keys that share bounds share a row, and each is tried alone in a script of its own. A new key
  // belongs in the row whose bounds it has, or in a row of its own.
  const bounded_keys_row rows[] = {
      {line_kind::camera, "serial revision button", 0, 2147483647, "0 to 2147483647"},
      {line_kind::camera, "output unplug stall", -1, 2147483647, "-1 to 2147483647"},
      {line_kind::camera, "color gain footprint stamps_delivery texture drift bands", 0, 1, "0 to 1"},
      {line_kind::camera, "width height", 1, 4096, "1 to 4096"},
      {line_kind::camera, "f", 1, 1e6, "1 to 1000000"},
      {line_kind::camera, "cx cy", -1e6, 1e6, "-1000000 to 1000000"},
      {line_kind::camera, "k1 k2 k3", -10, 10, "-10 to 10"},
      {line_kind::camera, "px py pz", -10000, 10000, "-10000 to 10000"},
      {line_kind::camera, "rx ry rz", -3600, 3600, "-3600 to 3600"},
      {line_kind::camera, "h0 h1 h2 h3 h4 h5 h6 h7 h8", -1e6, 1e6, "-1000000 to 1000000"},
      {line_kind::camera, "latency", 0, 10000, "0 to 10000"},
      {line_kind::camera, "blur", 0, 10, "0 to 10"},
      {line_kind::camera, "level", 0, 1000, "0 to 1000"},
      {line_kind::camera, "lamp lamp_level", 0, 100000, "0 to 100000"},
      {line_kind::camera, "lamp_x lamp_y", -100000, 100000, "-100000 to 100000"},
      {line_kind::camera, "band_period", 1, 100000, "1 to 100000"},
      {line_kind::camera, "noise", 0, 1000, "0 to 1000"},
      {line_kind::camera, "gamma", 0.2, 5, "0.2 to 5"},
      {line_kind::marker, "x y z", -10000, 10000, "-10000 to 10000"},
      {line_kind::marker, "code", -1, 2147483647, "-1 to 2147483647"},
      {line_kind::marker, "bits", 0, 31, "0 to 31"},
      {line_kind::marker, "radius", 0, 100000, "0 to 100000"},
      {line_kind::projector, "output", 0, 2147483647, "0 to 2147483647"},
      {line_kind::projector, "width height", 1, 16384, "1 to 16384"},
      {line_kind::projector, "f", 1, 1e6, "1 to 1000000"},
      {line_kind::projector, "cx cy", -1e6, 1e6, "-1000000 to 1000000"},
      {line_kind::projector, "px py pz", -10000, 10000, "-10000 to 10000"},
      {line_kind::projector, "rx ry rz", -3600, 3600, "-3600 to 3600"},
      {line_kind::surface, "x0 y0 z0 x1 y1 z1 x2 y2 z2 x3 y3 z3", -10000, 10000, "-10000 to 10000"},
  };
  for (const bounded_keys_row& r : rows) {
    std::istringstream keys(r.keys);
    std::string key;
    while (keys >> key) {
      // The step grows with the range so that it survives the ten printed digits. For 1 to 4096 it
      // is 4097 x 0.000001 = 0.004097, so 4096.004097 and 0.995903 must be refused; for the int
      // range it is about 2147.
      const double step = std::max(1.0, std::abs(r.low) + std::abs(r.high)) * 1e-6;
      // Both ends belong to the range, and each must load with the other keys left out or at the
      // helper's plain values, so an extreme value may not depend on a second key to be accepted.
      for (const std::string& text : {number_text(r.low), number_text(r.high)}) {
        const std::string script = script_with(r.kind, key, text);
        std::string error;
        EXPECT_TRUE(lib::load_script(script, &error)) << script << error;
      }
      // 1e400 is a well-formed number too large for a double. It has to be refused like an
      // infinity, yet quoted in the message as it was written.
      for (const std::string& text :
           {number_text(r.low - step), number_text(r.high + step), std::string("nan"), std::string("inf"),
            std::string("-inf"), std::string("1e400")}) {
        const std::string script = script_with(r.kind, key, text);
        std::string error;
        EXPECT_FALSE(lib::load_script(script, &error)) << script;
        // The message repeats the script's own text and not the parsed number, so printing the
        // value anew would break this comparison.
        EXPECT_EQ(error, "out of bounds: " + key + "=" + text + " (" + r.bounds + ")") << script;
      }
    }
  }
  // The accepted scripts were loaded into the library itself, which outlives the test; without
  // this the last one would still be loaded for the tests that run next.
  lib::clear_script();
}

// Scripts whose numbers a camera could not hold or make (an int's range
// passed, a shift beyond the code's bits, a blur or a level whose light
// overflows, a camera under a pixel or of billions) are refused, each naming
// what it refuses; the script loaded before stays.
TEST(camera_script_bounds, a_number_no_camera_can_hold_refuses_the_script_naming_it) {
  struct row {
    const char* script;
    const char* error;
  };
  // Some rows hold more than the single bad number. With width and height both at 100000 only the
  // width, which comes first, is named; button=3e9 is refused although a valid button stands
  // before it; and a valid projector line does not rescue a bad camera line.
  const row rows[] = {
      {"camera serial=1e10", "out of bounds: serial=1e10 (0 to 2147483647)"},
      {"camera serial=-1", "out of bounds: serial=-1 (0 to 2147483647)"},
      {"camera serial=1 revision=1e20", "out of bounds: revision=1e20 (0 to 2147483647)"},
      {"camera serial=1 width=1e10", "out of bounds: width=1e10 (1 to 4096)"},
      {"camera serial=3 width=16 height=0.2", "out of bounds: height=0.2 (1 to 4096)"},
      {"camera serial=3 width=0", "out of bounds: width=0 (1 to 4096)"},
      {"camera serial=3 height=-5", "out of bounds: height=-5 (1 to 4096)"},
      {"camera serial=1 output=8.9e111", "out of bounds: output=8.9e111 (-1 to 2147483647)"},
      {"camera serial=1 button=3 button=3e9", "out of bounds: button=3e9 (0 to 2147483647)"},
      {"camera serial=1 width=8 height=8 blur=1e10", "out of bounds: blur=1e10 (0 to 10)"},
      {"camera serial=2 width=48 height=36 blur=120 h6=0.101 output=2", "out of bounds: blur=120 (0 to 10)"},
      {"camera serial=1 latency=1e300", "out of bounds: latency=1e300 (0 to 10000)"},
      {"camera serial=1 level=1e17", "out of bounds: level=1e17 (0 to 1000)"},
      {"camera serial=1 lamp=2 lamp_level=nan", "out of bounds: lamp_level=nan (0 to 100000)"},
      {"camera serial=1 f=inf", "out of bounds: f=inf (1 to 1000000)"},
      {"camera serial=1 k1=nan", "out of bounds: k1=nan (-10 to 10)"},
      {"camera serial=1 h6=-inf", "out of bounds: h6=-inf (-1000000 to 1000000)"},
      {"camera serial=1\nmarker x=0 y=0 z=1 code=5 bits=84", "out of bounds: bits=84 (0 to 31)"},
      {"camera serial=1\nmarker x=0 y=0 z=1 code=1e10", "out of bounds: code=1e10 (-1 to 2147483647)"},
      {"camera serial=1 width=100000 height=100000 output=1\nprojector output=1 width=8 height=8",
       "out of bounds: width=100000 (1 to 4096)"},
      {"camera serial=1\nprojector output=1e10", "out of bounds: output=1e10 (0 to 2147483647)"},
      {"camera serial=1\nprojector output=1 width=0", "out of bounds: width=0 (1 to 16384)"},
  };
  std::string error;
  // Serial 77 appears in none of the refused scripts, so the camera found at the end tells which
  // script is in force.
  ASSERT_TRUE(lib::load_script("camera serial=77\n", &error)) << error;
  for (const row& r : rows) {
    SCOPED_TRACE(r.script);
    // The rows leave out the final line break, which is added here. The same error string is
    // reused, so each refusal has to replace the text of the one before.
    EXPECT_FALSE(lib::load_script(std::string(r.script) + "\n", &error));
    EXPECT_EQ(error, r.error);
  }
  // The manager is taken down and started again so that its camera list is made after the refusals
  // and cannot be a leftover from an earlier start.
  lib::manager::destroy_instance();
  lib::manager::start();
  // An assertion that stops the test, since the next line reads the first entry of the list.
  ASSERT_EQ(lib::manager::camera_list().size(), 1u) << "the script loaded before stays";
  EXPECT_EQ(lib::manager::camera_list()[0].serial, 77);
  // Both the manager and the script are shared by the whole process; the manager goes first, then
  // the script it was started with.
  lib::manager::destroy_instance();
  lib::clear_script();
}

}  // namespace
}  // namespace oxel::device

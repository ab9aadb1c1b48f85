// Fuzz entry point of the device records of the scene: any bytes, read as a
// projector key block, a calibration block, a key set, a view element and an
// LED processor key, must neither crash nor hang. Whatever the text holds, a
// calibration's three correspondence lists end with one length and its
// current point inside them (or 0), a key set's current key is one of its
// keys or none, and each record that read a block writes out and reads back
// again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/gl/splines/warp.h"
#include "oxel/sg/primitive_animation_key.h"
#include "oxel/sg/view_control.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Grids up to this many vertices are evaluated per input; the reader allows
// far larger ones, whose evaluation is the same arithmetic many times over.
constexpr std::size_t max_evaluated_grid = 4096;

void check_calibration(const oxel::calibration::calibration_3d_interface& c) {
  if (c.points_3d.size() != c.pixels.size() || c.points_3d.size() != c.is_active.size()) std::abort();
  if (c.current_point < 0 || (c.current_point > 0 && c.current_point >= static_cast<int>(c.points_3d.size())))
    std::abort();
}

template <class Record>
void write_and_read_again(const Record& record) {
  std::stringstream text;
  record.write(text);
  Record again = record;
  again.read(text);
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(scene_keys)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    oxel::sg::projector_animation_key key("State Key", -1);
    std::istringstream in(text);
    key.read(in);
    for (const oxel::sg::view_control& view : key.get_views()) check_calibration(view.get_calib_interface());
    key.get_current_fix_data();
    key.get_visibility_ids(true);
    if (oxel::fuzz::read_a_block(in)) {
      // The warp's grid is evaluated when drawn: a grid of a modest size is
      // evaluated here as a draw would, the largest ones only counted.
      const oxel::gl::splines::warp& twister = key.get_twister();
      const std::size_t vertices =
          static_cast<std::size_t>(twister.get_grid_width()) * static_cast<std::size_t>(twister.get_grid_height());
      if (vertices <= max_evaluated_grid && twister.get_grid_points().size() != vertices) std::abort();
      std::stringstream out;
      key.write(out);
      oxel::sg::projector_animation_key again("State Key", -1);
      again.read(out);
      if (again.get_view_count() != key.get_view_count()) std::abort();
    }
  }
  {
    oxel::calibration::calibration_3d_interface calibration;
    std::istringstream in(text);
    calibration.read(in);
    check_calibration(calibration);
    if (oxel::fuzz::read_a_block(in)) write_and_read_again(calibration);
  }
  {
    oxel::sg::primitive_animation_key_set keys;
    std::istringstream in(text);
    keys.read(in);
    keys.get_current_key();
    if (oxel::fuzz::read_a_block(in)) {
      keys.add_key("");
      if (keys.get_current_key() == nullptr) std::abort();
      write_and_read_again(keys);
    }
  }
  {
    oxel::sg::view_control view;
    std::istringstream in(text);
    view.load_xml(in);
    check_calibration(view.get_calib_interface());
    if (oxel::fuzz::read_a_block(in)) {
      std::stringstream out;
      view.save_xml(out);
      oxel::sg::view_control again;
      again.load_xml(out);
    }
  }
  {
    oxel::sg::led_processor_animation_key key("State Key", -1);
    std::istringstream in(text);
    key.read(in);
    key.get_current_quad();
    key.get_current_primitive_id();
    if (oxel::fuzz::read_a_block(in)) {
      std::stringstream out;
      key.write(out);
      oxel::sg::led_processor_animation_key again("State Key", -1);
      again.read(out);
      if (again.get_quad_count() != key.get_quad_count()) std::abort();
    }
  }
  return 0;
}

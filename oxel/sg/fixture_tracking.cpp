// Moving lights that follow their targets: each frame the DMX controls of a
// light's fixture and the light's settings are exchanged, a tracked target
// becomes the fixture's pan, tilt and zoom (the equivalent solution that
// moves least, large moves hidden behind a fade), and the fixture's actual
// pan and tilt come back into the light's view.
#include "oxel/sg/fixture_tracking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "oxel/config_singleton.h"
#include "oxel/io/artnet.h"
#include "oxel/math/affine.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::sg {

namespace {

using vector3 = math::vector<3, double>;

constexpr double pi = 3.14159265358979323846;
constexpr double degrees = 180.0 / pi;
constexpr int channel_release_option = 48;  // "Artnet Channel Release"
constexpr int new_fade_option = 52;         // "Morvane New Fade Options"

vector3 cross(const vector3& a, const vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const vector3& a, const vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vector3 normalised(const vector3& v) {
  const double l = std::sqrt(dot(v, v));
  return l > 0.001 ? vector3{v[0] / l, v[1] / l, v[2] / l} : v;
}

// The I/O modes of breaks 1 to 8: read on the private copy when there is
// one, else through the node. Either way a break without a mode is given
// one (input), so that a later change to output counts as a release.
std::array<int, 8> break_directions(io::artnet& fixtures, io::dmx::artnet_fixture* copy, std::int32_t fixture_id) {
  std::array<int, 8> modes{};
  for (int b = 1; b <= 8; ++b)
    modes[static_cast<std::size_t>(b - 1)] =
        copy != nullptr ? copy->get_io_mode(b) : fixtures.get_fixture_io_mode(fixture_id, b);
  return modes;
}

// Input and output together count as input here.
bool takes_input(int mode) { return mode == io::dmx::io_mode_input || mode == io::dmx::io_mode_input_output; }

// The range of the fixture's first control of a type; the fallback without one.
std::pair<double, double> range_of(const io::dmx::artnet_fixture& f, std::int32_t type, double lo, double hi) {
  const io::dmx::fixture_control* c = f.find_control_by_type(type);
  return c != nullptr ? std::pair{c->min_value, c->max_value} : std::pair{lo, hi};
}

// Sends a value: in units, kept in the control's range; or normalised,
// mapped onto it.
void send_units(io::dmx::fixture_control& c, double v) { io::dmx::artnet_fixture::set_control_value(c, v); }
void send_normalised(io::dmx::fixture_control& c, double v) {
  io::dmx::artnet_fixture::set_control_normalized_value(c, v);
}
// A control with an empty range reads 0 instead of dividing by zero. The result is not limited: in
// a range of 10 to 50, 20 gives 0.25 and 60 gives 1.25.
double read_normalised(const io::dmx::fixture_control& c) {
  return c.max_value != c.min_value ? (c.value - c.min_value) / (c.max_value - c.min_value) : 0.0;
}

// One control of kinds 5 and 7 to 33 between the fixture and the light:
// taken in from a break that receives, else sent.
void exchange_control(io::dmx::fixture_control& c, bool in, projector& light, projector_animation_key& key) {
  view_control& view = *key.get_current_view();
  const auto units = [&](double& field) {
    if (in) field = c.value;
    else send_units(c, field);
  };
  const auto normal = [&](double& field) {
    if (in) field = read_normalised(c);
    else send_normalised(c, field);
  };
  switch (c.control_type) {
    case 5:
      if (in) view.set_view_fovy(c.value);
      else send_units(c, view.get_view_fovy());
      break;
    case 7:
      if (in) light.set_opacity(read_normalised(c), true);
      else send_normalised(c, light.get_opacity());
      break;
    case 8: case 9: case 10: normal(light.projection_color[static_cast<std::size_t>(c.control_type - 8)]); break;
    case 11: normal(light.mlf); break;
    case 12: {
      double v = light.mlgi;
      units(v);
      light.mlgi = static_cast<std::int32_t>(v);
      break;
    }
    case 13: normal(light.mlgs); break;
    case 14: normal(light.ml_iris); break;
    case 15: case 16: case 17: units(key.fix_to[c.control_type - 15]); break;
    // A value above 0 switches tracking on. track_fixture acts on it in the same frame, but the
    // comparison with state.tracking has been made by then and notices the change one frame later.
    case 18:
      if (in) key.fix_st_enable = c.value > 0.0;
      else send_normalised(c, key.fix_st_enable ? 1.0 : 0.0);
      break;
    case 19: {
      double v = key.fix_ost_id;
      units(v);
      key.fix_ost_id = static_cast<std::int32_t>(v);
      break;
    }
    case 20: units(key.fix_target_diameter); break;
    case 21: normal(key.fix_target_vertical_dampening); break;
    case 22: units(key.fix_target_min_distance_tracking); break;
    case 23: units(key.fix_flip_ease_in); break;
    case 24: units(key.fix_flip_fade_time); break;
    case 25: units(key.fix_flip_ease_out); break;
    case 26: units(key.fix_block_in); break;
    case 27: units(key.fix_block_out); break;
    case 28: normal(light.mlvi); break;
    case 29: units(key.blob_dist); break;
    case 30: units(key.blob_time); break;
    case 31: units(key.blob_diam); break;
    case 32: units(key.track_fade); break;
    case 33: units(key.tracker_lost_fade); break;
    default: break;
  }
}

// Does nothing at the target or while a fade runs, so track_fixture can call it every frame
// without restarting the fade.
void fade_to(primitive& p, double target, std::int64_t duration_ms, std::int64_t now) {
  if (p.get_opacity() == target || p.is_fading()) return;
  p.set_fade_duration(duration_ms);
  p.start_fade(target, now);
}

}  // namespace

// Tries the angles a + 360 n between lo and hi, upwards from a and then downwards from a - 360,
// and returns the one nearest c. For a = 190, c = -150 and a range of -270 to 270 the candidates
// are 190 and -170, and -170 wins with a distance of 20. On a tie the first one tried stays.
double closest_angle_in_range(double a, double c, double lo, double hi) {
  bool found = false;
  double best = a;
  double best_distance = 0.0;
  const auto consider = [&](double v) {
    const double d = std::abs(v - c);
    if (!found || d < best_distance) {
      best = v;
      best_distance = d;
      found = true;
    }
  };
  double v = a;
  while (v < lo) v += 360.0;
  for (; v <= hi; v += 360.0) consider(v);
  v = a - 360.0;
  while (v > hi) v -= 360.0;
  for (; v >= lo; v -= 360.0) consider(v);
  if (found) return best;
  // No equivalent lies in the range, so a is cut to the end on its side. A range with lo above hi,
  // which a wide margin can produce, ends here too.
  if (a < lo) return lo;
  if (a > hi) return hi;
  return a;
}

// Rises from 0 to 1 over ease_in, stays 1 for dark and falls back over ease_out; 0 is full light.
// With 200, 300 and 500 ms it is 0.5 at 100 ms, 1 at 400 ms and 0.5 at 750 ms. An ease of 0 ms
// skips its ramp and the division.
double large_move_darkness(std::int64_t elapsed, std::int64_t ease_in, std::int64_t dark, std::int64_t ease_out) {
  const std::int64_t total = ease_in + dark + ease_out;
  if (elapsed >= total) return 0.0;
  const double falling = ease_in > 0 ? static_cast<double>(elapsed) / ease_in : 1.0;
  const double rising = ease_out > 0 ? static_cast<double>(total - elapsed) / ease_out : 1.0;
  return std::min({falling, 1.0, rising});
}

// Each light's turn works on a private copy of its fixture, which goes back to the node at the
// end. The control exchange comes before track_fixture, so that settings received by DMX act in
// the same frame.
void sg_ui::fixture_tracking() {
  if (sg_ == nullptr) return;
  io::artnet& fixtures = *singleton<io::artnet>::get_instance();
  const bool channel_release = config_singleton::get_static_menu_state(channel_release_option);
  const bool new_fades = config_singleton::get_static_menu_state(new_fade_option);
  // Read before the loop fills the map. On that first pass the states are seeded from the present
  // values, so nothing counts as a change; a light that turns up later starts from a default
  // state.
  const bool first_frame = fixture_tracking_states_.empty();
  const std::int64_t now = timing::get_system_time_ms_64();
  for (primitive* p : sg_->get_primitive_list()) {
    auto* light = dynamic_cast<projector*>(p);
    if (light == nullptr || (light->get_type() != projector_type && light->get_type() != moving_light_type)) continue;
    projector_animation_key* key = p->get_current_projector_key();
    if (key == nullptr || key->get_current_view() == nullptr) continue;

    std::shared_ptr<io::dmx::artnet_fixture> fixture;
    // The private copy is taken only when tracking or shading needs it. Otherwise control 18 alone
    // is asked, so that the fixture can switch tracking on; the copy then follows in the next
    // frame.
    if (key->fix_st_enable || light->enable_shading) {
      fixture = fixtures.get_fixture_clone(key->fix_id);
    } else if (const io::dmx::fixture_control remote = fixtures.get_fixture_control(key->fix_id, 18);
               remote.control_type == 18 && std::isfinite(remote.value)) {
      // A fixture without the control answers a default one of another type.
      key->fix_st_enable = remote.value > 0.0;
    }

    const bool has_fixture = fixture != nullptr;
    // Looked up before operator[] inserts the missing entry; afterwards a new light could not be
    // told from a known one.
    const auto created = fixture_tracking_states_.find(p->get_id());
    fixture_tracking_state& state = fixture_tracking_states_[p->get_id()];
    if (created == fixture_tracking_states_.end() && first_frame) {
      state.tracking = key->fix_st_enable;
      if (channel_release) state.directions = break_directions(fixtures, fixture.get(), key->fix_id);
    }
    // Works on the private copy when there is one, because that copy is written back at the end of
    // the turn.
    const auto reset_outputs = [&] {
      if (has_fixture) fixture->apply_dmx_fill(fixtures.get_dmx_fill());
      else fixtures.apply_dmx_fill_to_fixture(key->fix_id);
    };
    if (key->fix_st_enable != state.tracking) {
      if (!key->fix_st_enable) reset_outputs();
      state.tracking = key->fix_st_enable;
    }
    if (channel_release) {
      const std::array<int, 8> now_directions = break_directions(fixtures, fixture.get(), key->fix_id);
      bool released = false;
      for (std::size_t i = 0; i < now_directions.size(); ++i)
        released = released || (takes_input(state.directions[i]) && now_directions[i] == io::dmx::io_mode_output);
      // A break that went from input to output is released, but a tracked light is not reset, as
      // tracking supplies its values.
      if (released && !key->fix_st_enable) reset_outputs();
      state.directions = now_directions;
    }
    sg::view_control& view = *key->get_current_view();
    // The target diameter has just become 0, so the target no longer sizes the beam: the view
    // opens to the Zoom control's maximum if that control is sent.
    if (key->fix_target_diameter == 0.0 && state.diameter > 0.0 && has_fixture) {
      if (const io::dmx::fixture_control* c = fixture->find_control_by_type(io::dmx::zoom_control_type)) {
        if (fixture->is_io_output(c->break_group_value_)) view.set_view_fovy(c->max_value);
      }
    }
    state.diameter = key->fix_target_diameter;
    if (has_fixture)
      for (auto& [k, c] : fixture->get_controls()) {
        if (fixture->is_io_input(c.break_group_value_)) exchange_control(c, true, *light, *key);
        else if (fixture->is_io_output(c.break_group_value_)) exchange_control(c, false, *light, *key);
      }

    const std::int64_t lost_fade = static_cast<std::int64_t>(key->tracker_lost_fade * 1000.0);
    if (key->fix_st_enable) track_fixture(*light, *key, fixture.get(), lost_fade, new_fades, now);

    if (has_fixture) {
      double pan_min = 0.0, pan_max = 0.0, tilt_min = 0.0, tilt_max = 0.0;
      fixture->get_pan_tilt_range(pan_min, pan_max, tilt_min, tilt_max);
      // The pan takes its sign from the sense of rotation, then an inverted axis is mirrored
      // within its range: 100 in 0 to 540 becomes 440.
      double pan = fixture->get_clockwise_panning() ? fixture->get_pan() : -fixture->get_pan();
      if (fixture->is_pan_inverted()) pan = pan_max - (pan - pan_min);
      const double tilt = fixture->is_tilt_inverted() ? tilt_max - (fixture->get_tilt() - tilt_min) : fixture->get_tilt();
      view.set_pan_tilt(pan / degrees, tilt / degrees + pi / 2.0);
      fixtures.copy_fixture_from(key->fix_id, fixture.get());
    }
  }
}

void sg_ui::track_fixture(projector& light, projector_animation_key& key, io::dmx::artnet_fixture* fixture,
                          std::int64_t lost_fade, bool new_fades, std::int64_t now) {
  // x, u and z are the axes in which the head's angles are measured: a0 turns about u from x
  // towards z, b0 opens from u. Both describe fix_direction, the zero from which the target's a
  // and b are counted.
  const vector3 d = normalised(key.fix_direction);
  const vector3 u = normalised(key.fix_up_vector);
  const vector3 x = normalised(cross(u, d));
  const vector3 z = normalised(cross(x, u));
  const double a0 = std::atan2(dot(z, d), dot(x, d)) * degrees;
  const double b0 = std::atan2(std::sqrt(dot(x, d) * dot(x, d) + dot(z, d) * dot(z, d)), dot(u, d)) * degrees;

  primitive* target = key.fix_track_mode == 0 && sg_ != nullptr ? sg_->get_primitive(key.fix_screen_id) : nullptr;
  if (target == nullptr) {
    // No target: the light may fade out, and shows what it is given.
    if (new_fades && key.fix_track_mode != 1) {
      if (lost_fade > 0 && light.get_type() == moving_light_type && fixture != nullptr && light.get_opacity() >= 1.0)
        fade_to(light, 0.0, lost_fade, now);
      if (fixture != nullptr) fixture->set_intensity(light.get_opacity());
    }
    return;
  }
  const vector3 at = target->get_world_matrix(true).transform_point({0.0, 0.0, 0.0});
  const math::matrix<3, 4, double> frame = math::affine_inverse(
      math::affine_multiply(math::upper_rows(light.get_parent_world_matrix()), key.get_current_view()->get_frame()));
  vector3 local{0.0, 0.0, 0.0};
  for (int r = 0; r < 3; ++r) local[r] = frame(r, 0) * at[0] + frame(r, 1) * at[1] + frame(r, 2) * at[2] + frame(r, 3);
  double i = dot(x, local), j = dot(u, local), k = dot(z, local);
  const double distance = std::sqrt(i * i + j * j + k * k);
  if (distance <= 0.001 || fixture == nullptr) return;
  i /= distance;
  j /= distance;
  k /= distance;
  const double a = std::atan2(k, i) * degrees;
  const double b = std::atan2(std::sqrt(k * k + i * i), j) * degrees;
  // Present angles, read before set_pan and set_tilt overwrite them; the solutions are sought
  // nearest to them.
  const double m0 = fixture->get_pan();
  const double n0 = fixture->get_tilt();
  const bool fi = !fixture->get_clockwise_panning();
  const bool fm = fixture->is_pan_inverted();
  // Offsets from the reference direction, signed for the sense of rotation. With both 0 the
  // solution is fix_pt itself, so fix_pt holds the pan and tilt that belong to fix_direction.
  const double da = (a - a0) * (fm == fi ? -1.0 : 1.0);
  const double db = (b - b0) * (key.fix_pt[1] < 0.0 ? -1.0 : 1.0);
  const auto [pmin, pmax] = range_of(*fixture, io::dmx::pan_control_type, 0.0, 0.0);
  const auto [tmin, tmax] = range_of(*fixture, io::dmx::tilt_control_type, 0.0, 0.0);
  const double margin = key.fix_flip_fade_angle;
  double o = closest_angle_in_range(da + key.fix_pt[0], m0, pmin, pmax);
  double t = closest_angle_in_range(db + key.fix_pt[1], n0, tmin, tmax);
  // The safe pan keeps the margin from both end stops. With a range of -270 to 270, a margin of 30
  // and the head at 240, a wanted 250 stays o = 250, while the safe pan is -110, the same
  // direction with room to turn on.
  double safe_pan = closest_angle_in_range(o, m0, pmin + margin, pmax - margin);
  double safe_tilt = t;
  // Half a turn of pan with the tilt negated points the same way; the pair with less pan plus tilt
  // travel wins. From pan 0 and tilt 40, (170, 45) costs 175 and (-10, -45) costs 95, so the head
  // flips over.
  if (key.fix_flip_quick_tilt) {
    const double o2 = closest_angle_in_range(o + 180.0, m0, pmin, pmax);
    const double t2 = closest_angle_in_range(-t, n0, tmin, tmax);
    const double r2 = closest_angle_in_range(o + 180.0, m0, pmin + margin, pmax - margin);
    // Kept because t may become t2 next, while safe_pan may still need the tilt that belongs to
    // it.
    const double unflipped_tilt = t;
    if (std::abs(n0 - t) + std::abs(m0 - o) > std::abs(m0 - o2) + std::abs(n0 - t2)) {
      o = o2;
      t = t2;
    }
    if (std::abs(m0 - safe_pan) + std::abs(n0 - t) > std::abs(m0 - r2) + std::abs(n0 - t2)) {
      safe_pan = r2;
      safe_tilt = t2;
    } else {
      safe_tilt = unflipped_tilt;
    }
  }
  // A calibrated head's beam leaves off its axis: the angles it is given
  // make the beam, not the axis, point at the target.
  if (double pan = o / degrees, tilt = t / degrees;
      key.get_current_view()->get_calib_interface().correct_pan_tilt(pan, tilt, fi != fm)) {
    o = pan * degrees;
    t = tilt * degrees;
  }
  fixture->set_pan(o);
  fixture->set_tilt(t);
  // Starts the timer for a pan move of more than 90 degrees. A time of 0 means none is running, so
  // a move under way is not restarted.
  if ((std::abs(m0 - safe_pan) > 90.0 || std::abs(m0 - o) > 90.0) && key.flip_start_time == 0) key.flip_start_time = now;
  // Without a Zoom control the lens stays as it is.
  double zoom_min = 0.0, zoom_max = 0.0;
  if (fixture->find_control_by_type(io::dmx::zoom_control_type) != nullptr) fixture->get_zoom_range(zoom_min, zoom_max);
  if (key.fix_target_diameter > 0.0 && zoom_max > zoom_min) {
    // The full angle under which the diameter is seen: 2 at a distance of 10 gives 11.4 degrees.
    // In a zoom range of 5 to 45 this is sent as 0.16, and the view takes the same angle.
    const double w =
        std::clamp(2.0 * std::atan2(key.fix_target_diameter / 2.0, distance) * degrees, zoom_min, zoom_max);
    fixture->set_zoom((w - zoom_min) / (zoom_max - zoom_min));
    key.get_current_view()->set_view_fovy(w);
  }
  double darkness = 0.0;
  if (key.flip_start_time != 0) {
    const auto ms = [](double seconds) { return static_cast<std::int64_t>(seconds * 1000.0); };
    const std::int64_t elapsed = now - key.flip_start_time;
    const std::int64_t total = ms(key.fix_flip_ease_in) + ms(key.fix_flip_fade_time) + ms(key.fix_flip_ease_out);
    if (elapsed < total) {
      darkness = large_move_darkness(elapsed, ms(key.fix_flip_ease_in), ms(key.fix_flip_fade_time),
                                     ms(key.fix_flip_ease_out));
      // While dark the head goes the safe way round.
      if (darkness >= 1.0) {
        fixture->set_pan(safe_pan);
        fixture->set_tilt(safe_tilt);
      }
    } else {
      key.flip_start_time = 0;
    }
  }
  // Counterpart of the fade-out without a target: only a fully dark light is faded in.
  if (new_fades && lost_fade > 0 && !(light.get_opacity() > 0.0)) fade_to(light, 1.0, lost_fade, now);
  // Darkness scales the sent intensity and leaves the opacity alone: 0.8 at a darkness of 0.25
  // gives 0.6.
  fixture->set_intensity(light.get_opacity() * (1.0 - darkness));
}

}  // namespace oxel::sg

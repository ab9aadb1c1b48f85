/*
 * Grows random branching bolts as a tree of nodes and draws the tree's edges as GL lines. render
 * draws one bolt from the centre of a unit square to the mouse pointer, while draw sends bolts
 * from the source points to labelled scene objects. Both copy the parameters into the generator
 * first, because growing reads only the generator. New bolts are limited by two clocks shared by
 * all instances, one for each path. A call that comes too early clears the target but draws no
 * bolt.
 */
#include "oxel/media/fx/lightning_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

constexpr int lt_tesselation_id = 9;
constexpr int lt_chaos_id = 10;
constexpr int lt_update_frequency_id = 11;
constexpr int lt_branching_id = 12;
constexpr int lt_split_power_id = 13;
constexpr int lt_split_power_var_id = 14;
constexpr int lt_line_width_id = 15;
constexpr int lt_line_glow_id = 16;
constexpr int lt_line_glow_2_id = 17;
constexpr int lt_power_id = 18;

// The last new bolt of all lightning effects, in ms of the system timer.
struct bolt_time {
  // While this is false the next request is granted whatever the time, and last is not read.
  bool started = false;
  std::int64_t last = 0;
};

// The render's bolts and the scene draw's bolts keep separate times.
bolt_time& last_bolt() {
  static bolt_time time;
  return time;
}

bolt_time& last_scene_bolts() {
  static bolt_time time;
  return time;
}

// Whether a new bolt is due at `now`, which then becomes the last time: the
// first call, every call when the interval is 0 (however fast the frames
// come) and otherwise once more than the interval has passed.
bool bolt_due(bolt_time& shared, double interval_ms, std::int64_t now) {
  // The comparison is strict: with an interval of 100 and a last bolt at 1000, a call at 1100 is
  // refused and one at 1101 is granted. Granting also restarts the shared clock, so a second
  // effect asking in the same interval gets nothing.
  if (shared.started && interval_ms > 0.0 && !(static_cast<double>(now - shared.last) > interval_ms)) return false;
  shared.started = true;
  shared.last = now;
  return true;
}

// The pointer on the toolkit's surface as a point of the unit square (y up).
lightning_fx::vector3 pointer_target() {
  const oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  const oglui::vector2i pointer = ui.get_mouse_position();
  const oglui::vector2i surface = ui.get_screen_size();
  // A surface of no size yet reads the pointer as it stands.
  const double sw = std::max(1, surface.x());
  // Mouse y runs downwards, hence the flip below: on an 800 by 600 surface the pointer at (200,
  // 150) becomes (0.25, 0.75, 0).
  const double sh = std::max(1, surface.y());
  return {pointer.x() / sw, 1.0 - pointer.y() / sh, 0.0};
}

// Uniform in 0..1 from the runtime library's generator, taken as 0 to
// 32767 whatever RAND_MAX the library has.
double bolt_u() { return static_cast<double>(std::rand() % 32768) / 32767.0; }

// Three components u - 0.5, drawn z first.
lightning_fx::vector3 bolt_offset() {
  lightning_fx::vector3 v{};
  v[2] = bolt_u() - 0.5;
  v[1] = bolt_u() - 0.5;
  v[0] = bolt_u() - 0.5;
  return v;
}

// Must run between glBegin(GL_LINES) and glEnd, since each edge is emitted as a pair of vertices.
// The next links are followed by recursion and the branch links by the loop. A node without either
// link emits nothing of its own.
void emit_bolt(const lightning_fx::bolt_node* node) {
  for (const lightning_fx::bolt_node* n = node; n != nullptr; n = n->branch.get()) {
    if (n->next) {
      glVertex3f(static_cast<float>(n->position[0]), static_cast<float>(n->position[1]),
                 static_cast<float>(n->position[2]));
      const lightning_fx::vector3& q = n->next->position;
      glVertex3f(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]));
      emit_bolt(n->next.get());
    }
    if (n->branch) {
      glVertex3f(static_cast<float>(n->position[0]), static_cast<float>(n->position[1]),
                 static_cast<float>(n->position[2]));
      const lightning_fx::vector3& q = n->branch->position;
      glVertex3f(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]));
    }
  }
}

}  // namespace

lightning_fx::lightning_fx() : light_fx(get_display_name(), "lightning_fx", 1) {
  // The given value serves as both the current value and the default.
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  add_parameter(fx_parameter("track_blobs", 4, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  slider("source_number", 5, 0, 10, 1);
  slider("source_probability", 6, 0, 1, 1);
  slider("destination_number", 7, 0, 10, 1);
  slider("destination_probability", 8, 0, 1, 1);
  slider("tesselation", lt_tesselation_id, 0, max_tesselation, 1);
  slider("power", lt_power_id, 0, max_power, 1);
  slider("num_lightning", 19, 0, 100, 1);
  slider("num_lightning_var", 20, 0, 100, 1);
  slider("chaos", lt_chaos_id, 0, 1, 0.1);
  slider("update_frequency", lt_update_frequency_id, 0, 1, 0.1);
  slider("branching_prob", lt_branching_id, 0, 1, 0.1);
  slider("split_power", lt_split_power_id, 0, 1, 0.5);
  slider("split_power_var", lt_split_power_var_id, 0, 1, 0.1);
  slider("line_width", lt_line_width_id, 0, 100, 10);
  slider("line_glow", lt_line_glow_id, 0, 10, 1);
  slider("line_glow_2", lt_line_glow_2_id, 0, 10, 2.71);
}

// Resets the clocks for all lightning effects, so the next render and the next scene draw each get
// a bolt at once.
void lightning_fx::restart_shared_time() {
  last_bolt().started = false;
  last_scene_bolts().started = false;
}

void lightning_fx::init_gl() { generator_.program = effect_fragment_program(get_display_name(), "line_aa_fp"); }

void lightning_fx::free_gl() { working_texture_.reset(); }

// Has to run before a bolt is grown, or the bolt would use the settings of an earlier frame.
void lightning_fx::copy_settings() {
  generator_.branching_probability = get_parameter(lt_branching_id).value;
  generator_.split_power = get_parameter(lt_split_power_id).value;
  generator_.split_power_variation = get_parameter(lt_split_power_var_id).value;
  generator_.line_width = get_parameter(lt_line_width_id).value;
  generator_.line_glow = get_parameter(lt_line_glow_id).value;
  generator_.line_glow_2 = get_parameter(lt_line_glow_2_id).value;
  generator_.chaos = get_parameter(lt_chaos_id).value;
}

// The generator holds a single tree, so a bolt must be drawn before the next one is built.
void lightning_fx::build_bolt(const vector3& source, const vector3& target, int segments, double power) {
  clear_bolt();
  generator_.root = std::make_unique<bolt_node>(source);
  grow_bolt(generator_.root.get(), target, segments, power);
}

// Each pass adds a node a fraction of the remaining way to the target, scaled by 0.5 to 1.5 and by
// the power, then shifted by up to half of chaos on each axis. With power 1, scale 1, no chaos and
// 4 segments left, a distance of 4 gives a step of 1; then 3 segments cover the remaining 3, so
// the last step lands on the target.
void lightning_fx::grow_bolt(bolt_node* node, const vector3& target, int segments, double power) {
  if (node == nullptr) return;
  const double chaos = generator_.chaos;
  int n = segments;
  double p = power;
  for (;;) {
    const vector3& at = node->position;
    const vector3 d{target[0] - at[0], target[1] - at[1], target[2] - at[2]};
    const vector3 offset_a = bolt_offset();
    const double scale_a = bolt_u() + 0.5;
    const vector3 offset_b = bolt_offset();
    const double scale_b = bolt_u() + 0.5;
    // Stops before the division by n. The eight random numbers above are already drawn by then, so
    // moving this test up would change the later bolts for a given seed.
    if (n <= 0) return;
    vector3 a{};
    vector3 b{};
    for (std::size_t k = 0; k < 3; ++k) {
      a[k] = at[k] + d[k] * (scale_a / n) * p + offset_a[k] * chaos;
      b[k] = at[k] + d[k] * (scale_b / n) * p + offset_b[k] * chaos;
    }
    // A probability of 0 gives no splits, as the draw is at least 0. The draw can be exactly 1, so
    // even a probability of 1 lets a rare node go unsplit.
    if (bolt_u() >= generator_.branching_probability) {
      if (p <= 0.0) return;
      node->next = std::make_unique<bolt_node>(a);
      p -= 1 / n;
      --n;
      node = node->next.get();
      continue;
    }
    // A split shares the power: a split power of 0.5, a variation of 0.1 and a draw of 0.5 give
    // 0.55 to the next side and 0.45 to the branch.
    node->next = std::make_unique<bolt_node>(a);
    const auto share =
        static_cast<double>(static_cast<float>(bolt_u() * generator_.split_power_variation + generator_.split_power));
    --n;
    // Both sides go on with n - 1 segments, so recursion is no deeper than the segment count. The
    // node count can still double per level: 10 segments can make 2 + 4 + ... + 1024 = 2046 nodes,
    // so raising max_tesselation is costly.
    grow_bolt(node->next.get(), target, n, share * p);
    node->branch = std::make_unique<bolt_node>(b);
    p = (1.0 - share) * p;
    node = node->branch.get();
  }
}

// Uses the matrices current at the call: render sets up the unit square for it, while draw leaves
// its caller's view in place.
void lightning_fx::draw_bolt() const {
  glPointSize(3.0f);
  glBegin(GL_LINES);
  glColor3f(0.7f, 0.7f, 1.0f);
  if (generator_.root) {
    emit_bolt(generator_.root.get());
    emit_bolt(generator_.root.get());
  }
  glEnd();
}

// Values that are not finite become 0, and fractions are cut off, so 3.9 gives 3 without a
// warning. The caller's logged value remembers what was last reported, so a slider left at one
// excessive value does not log on every frame.
int lightning_fx::held_count(int id, int top, double& logged) {
  const fx_parameter parameter = get_parameter(id);
  const double requested = parameter.value;
  const double held = std::isfinite(requested) ? std::clamp(requested, 0.0, static_cast<double>(top)) : 0.0;
  if (held != requested && logged != requested) {
    logged = requested;
    log_warning.begin_message("fx") << "lightning_fx : a " << parameter.name << " of " << requested
                                    << " is held to " << held << log_end;
  }
  return static_cast<int>(held);
}

void lightning_fx::render(int /*width*/, int /*height*/) {
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (get_input_count() < 1 || detail::valid_input(get_inputs(), 0) == nullptr) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Both matrix stacks are pushed here and popped at the end, so nothing between may return early;
  // the bolt test is a block for that reason. The unit square matches the coordinates of
  // pointer_target.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  copy_settings();
  const int tesselation = held_count(lt_tesselation_id, max_tesselation, logged_tesselation_);
  const int power = held_count(lt_power_id, max_power, logged_power_);
  // The parameter is in seconds and the clock in milliseconds, so 0.1 waits for 100.
  const auto interval = static_cast<float>(get_parameter(lt_update_frequency_id).value) * 1000.0f;

  if (bolt_due(last_bolt(), interval, timing::get_system_time_ms_64())) {
    clear_bolt();
    generator_.root = std::make_unique<bolt_node>(vector3{0.5, 0.5, 0.5});
    grow_bolt(generator_.root.get(), pointer_target(), tesselation, power);
    draw_bolt();
  }

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Rebuilds the list from scratch, taking the world position of each matching model's centre.
// Without a scene or a match it stays empty, and draw then aims at the pointer.
void lightning_fx::collect_scene_targets() {
  target_points_.clear();
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  for (sg::primitive* p : scene->get_object_primitives()) {
    if (p->get_label() != scene_source_label) continue;
    const sg::mesh_model* model = scene->get_primitive_model(p->get_id());
    if (model == nullptr) continue;
    const sg::vector3 at = scene->get_primitive_transform(p->get_id()).transform_point(model->get_center());
    // A world matrix whose last row gives w = 0 places the point nowhere.
    if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2])) continue;
    target_points_.push_back({at[0], at[1], at[2]});
  }
}

void lightning_fx::draw(int /*width*/, int /*height*/) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (get_input_count() < 1 || detail::valid_input(get_inputs(), 0) == nullptr) return;
  copy_settings();
  const int tesselation = held_count(lt_tesselation_id, max_tesselation, logged_tesselation_);
  const int power = held_count(lt_power_id, max_power, logged_power_);
  const double interval = get_parameter(lt_update_frequency_id).value * 1000.0;
  collect_scene_targets();
  // Leaving here keeps no pointer target, since the fallback is added only for a bolt that is due.
  if (!bolt_due(last_scene_bolts(), interval, timing::get_system_time_ms_64())) return;
  if (target_points_.empty()) target_points_.push_back(pointer_target());
  // Every source strikes every target, so 2 sources and 3 targets make 6 bolts, all allowed by the
  // single time check above. Without source points nothing is drawn.
  for (const vector3& target : target_points_)
    for (const vector3& source : source_points_) {
      build_bolt(source, target, tesselation, power);
      draw_bolt();
    }
}

}  // namespace oxel::media::fx

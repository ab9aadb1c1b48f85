/*
 * Turns a video input into a particle effect: bright pixels of a small copy of the input become
 * birth points and force points for a particle cloud. A render analyses the input, rebuilds the
 * forces, emits the missing particles, pushes the settings, draws, and last hands the cloud its
 * next time step. The cloud has its own thread, started in init_gl and stopped in free_gl, so the
 * pool is read under the cloud's mutex. With blend_ above 0, the drawing goes through an offscreen
 * target that mixes in earlier frames. Parameters reach the members through one shared list of id
 * and member pairs.
 */
#include "oxel/media/fx/particle_gen_fx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "oxel/gl/gl_drawing.h"
#include "oxel/io/dx_input.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/singleton.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

using vec3 = particle_cloud::vec3;

// An id ties a control added in the constructor to its entry in parameter_pairs, so the two must
// agree and no id may be used twice.
constexpr int pg_threshold_id = 3;
constexpr int pg_color_1_id = 4;  // 4, 5, 6
constexpr int pg_color_2_id = 7;  // 7, 8, 9
constexpr int pg_blend_id = 11;
constexpr int pg_x_force_id = 12;
constexpr int pg_y_force_id = 13;
constexpr int pg_collision_force_id = 14;
constexpr int pg_image_force_power_id = 15;
constexpr int pg_image_force_distance_id = 16;
constexpr int pg_chaos_force_id = 17;
constexpr int pg_turbulance_force_id = 18;
constexpr int pg_friction_force_id = 19;
constexpr int pg_weight_id = 20;
constexpr int pg_life_duration_id = 21;
constexpr int pg_life_duration_variance_id = 22;
constexpr int pg_speed_id = 23;
constexpr int pg_time_step_id = 24;
constexpr int pg_particle_number_id = 25;
constexpr int pg_initial_size_id = 28;
constexpr int pg_final_size_id = 29;
constexpr int pg_sprite_mode_id = 30;
constexpr int pg_source_generation_id = 31;
constexpr int pg_orientation_id = 32;
constexpr int pg_free_memory_id = 33;
constexpr int pg_additive_blending_id = 34;
constexpr int pg_sprite_speed_id = 35;
constexpr int pg_sprite_movement_speed_id = 36;
// The cloud's two wall modes.
constexpr int pg_bounce_id = 37;
constexpr int pg_wide_margin_id = 38;
constexpr int pg_birth_probability_id = 39;
constexpr int pg_timeline_step_time_id = 40;
constexpr int pg_decay_force_time_id = 41;
constexpr int pg_decay_force_x_id = 42;
constexpr int pg_decay_force_y_id = 43;
constexpr int pg_particles_mode_id = 44;
constexpr int pg_flow_force_id = 45;

constexpr int triangle_grid_cells = 100;
constexpr int triangle_grid_slots = 10;
// Longest time one render may pass on to the simulation, so that a stall doesn't throw the
// particles far in one step.
constexpr double max_elapsed_ms = 100.0;

// The triangle preset's grid: 100 x 100 cells of 10 pool indices (0 empty);
// main thread only.
std::array<std::uint32_t, triangle_grid_cells * triangle_grid_cells * triangle_grid_slots> triangle_grid{};

// Draws from the cloud's own generator, so each added or removed call shifts the random numbers
// that follow in a seeded run.
double pg_rand_unit() { return particle_cloud::random_15() / 32767.0; }

particle_cloud::force pg_force(particle_cloud::force_type type, double strength, vec3 position, double radius = 1000) {
  particle_cloud::force f;
  f.type = type;
  f.strength = static_cast<float>(strength);
  f.position = position;
  f.radius = static_cast<float>(radius);
  return f;
}

}  // namespace

// The result is half the brightness difference, not divided by the distance, so values lie between
// -0.5 and 0.5 and point towards the brighter side. With a width of 100 and a distance of 0.25, d
// is 25 pixels, used for both axes; brightness 0.2 on the left and 0.6 on the right gives 0.2.
// Samples beyond an edge repeat the edge pixel. An empty picture gives an empty result.
particle_cloud::gradient_picture particle_gen_fx::image_gradients(const oxel::picture<3>& picture, double distance) {
  particle_cloud::gradient_picture out;
  if (picture.empty()) return out;
  out.width = picture.width();
  out.height = picture.height();
  out.gradients.resize(static_cast<std::size_t>(out.width) * out.height);
  // Central differences of the brightness over `distance` of the picture's width (one pixel at least).
  const int d = std::max(1, static_cast<int>(distance * out.width));
  const auto brightness = [&](int x, int y) {
    x = std::clamp(x, 0, out.width - 1);
    y = std::clamp(y, 0, out.height - 1);
    const std::uint8_t* p = picture.data() + (static_cast<std::size_t>(y) * out.width + x) * 3;
    return (p[0] + p[1] + p[2]) / (3.0 * 255.0);
  };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.gradients[static_cast<std::size_t>(y) * out.width + x] = {
          static_cast<float>((brightness(x + d, y) - brightness(x - d, y)) / 2),
          static_cast<float>((brightness(x, y + d) - brightness(x, y - d)) / 2)};
  return out;
}

// Keeps particles times points at 100000 or less: 500 particles allow 200 points in each list.
// Zero or fewer particles would break the division and get a fixed limit instead.
std::size_t particle_gen_fx::point_list_limit(double particle_number) {
  if (particle_number <= 0) return 10000;
  return static_cast<std::size_t>(static_cast<int>(100000 / particle_number));
}

// Controls take their starting values from the members' own initial values, apart from the combos
// and the decay sliders, which start at 0. The cloud's limit is set from particle_number_ at the
// end.
particle_gen_fx::particle_gen_fx()
    : light_fx(get_display_name(), "particle_gen_fx", 2),
      cloud_(std::make_unique<particle_cloud>(1000)),
      last_time_ms_(timing::get_system_time_ms_64()) {
  // Takes the range before the value, while fx_parameter takes the value first and again as its
  // second-last number.
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  const auto toggle = [&](const char* name, int id, bool on) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::toggle, on ? 1 : 0, 0, 1, on ? 1 : 0, ""));
  };
  slider("particle_number", pg_particle_number_id, 0, max_particle_number, particle_number_);
  slider("threshold", pg_threshold_id, 0, 1, threshold_);
  const char* colour_names[6] = {"color_1_r", "color_1_g", "color_1_b", "color_2_r", "color_2_g", "color_2_b"};
  for (int c = 0; c < 3; ++c) slider(colour_names[c], pg_color_1_id + c, 0, 1, color_1_[c]);
  for (int c = 0; c < 3; ++c) slider(colour_names[3 + c], pg_color_2_id + c, 0, 1, color_2_[c]);
  slider("blend", pg_blend_id, 0, 0.99, blend_);
  toggle("source_generation", pg_source_generation_id, source_generation_);
  toggle("orientation", pg_orientation_id, orientation_);
  toggle("additive_blending", pg_additive_blending_id, additive_blending_);
  fx_parameter sprites("sprite_mode", pg_sprite_mode_id, fx_parameter_type::combo, 0, 0, 0, 0, "");
  sprites.add_item("round particle", 0);
  sprites.add_item("trail particle", 3);
  sprites.add_item("source 2 particle", 1);
  sprites.add_item("content folder particle", 2);
  sprites.add_item("gauss round particle", 4);
  // Folder k is stored as mode 4 + k, which folder_of_mode undoes: item 1 is mode 5 and reads
  // content/particles_1/.
  for (int k = 1; k <= 12; ++k) sprites.add_item("folder particle " + std::to_string(k), 4 + k);
  add_parameter(sprites);
  fx_parameter modes("particles_mode", pg_particles_mode_id, fx_parameter_type::combo, 0, 0, 0, 0, "");
  modes.add_item("normal", mode_normal);
  modes.add_item("snow", mode_snow);
  modes.add_item("dirt", mode_dirt);
  modes.add_item("swirl", mode_swirl);
  modes.add_item("triangles", mode_triangles);
  add_parameter(modes);
  slider("sprite_speed", pg_sprite_speed_id, 0, 3, sprite_speed_);
  slider("sprite_movement_speed", pg_sprite_movement_speed_id, 0, 3, sprite_movement_speed_);
  toggle("free_memory_on_release", pg_free_memory_id, free_memory_on_release_);
  toggle("timeline_step_time", pg_timeline_step_time_id, timeline_step_time_);
  slider("x_force", pg_x_force_id, -1, 1, x_force_);
  slider("y_force", pg_y_force_id, -1, 1, y_force_);
  slider("collision_force", pg_collision_force_id, -1, 1, collision_force_);
  slider("image_force_power", pg_image_force_power_id, -10, 10, image_force_power_);
  slider("image_force_distance", pg_image_force_distance_id, 0, 1, image_force_distance_);
  slider("chaos_force", pg_chaos_force_id, 0, 1, chaos_force_);
  slider("turbulance_force", pg_turbulance_force_id, -1, 1, turbulance_force_);
  slider("friction_force", pg_friction_force_id, 0, 5, friction_force_);
  slider("weight", pg_weight_id, 0, 2, weight_);
  slider("life_duration", pg_life_duration_id, 0, 10, life_duration_);
  slider("life_duration_variance", pg_life_duration_variance_id, 0, 10, life_duration_variance_);
  slider("speed", pg_speed_id, 0, 10, speed_);
  slider("time_step", pg_time_step_id, 0, 1, time_step_);
  slider("initial_size", pg_initial_size_id, 0, 100, initial_size_);
  slider("final_size", pg_final_size_id, 0, 100, final_size_);
  toggle("bounce", pg_bounce_id, bounce_);
  toggle("wide_margin", pg_wide_margin_id, wide_margin_);
  slider("birth_probability", pg_birth_probability_id, 0, 1, birth_probability_);
  slider("decay_force_x", pg_decay_force_x_id, -1, 1, 0);
  slider("decay_force_y", pg_decay_force_y_id, -1, 1, 0);
  slider("decay_force_time", pg_decay_force_time_id, 0, 1, 0);
  slider("flow_force", pg_flow_force_id, 0, 3, flow_force_);
  cloud_->set_max_particles(particle_number_);
}

particle_gen_fx::~particle_gen_fx() { cloud_.reset(); }

// Can be called again, since buffers that already exist are skipped. Loading the sprites here
// spares the first draw the wait.
void particle_gen_fx::init_gl() {
  for (GLuint& buffer : pack_buffers_) {
    if (buffer != 0) continue;
    glGenBuffers(1, &buffer);
    // After a free_gl the analysis size is still known, so analyse_input wouldn't allocate storage
    // for the new buffers; it has to happen here. Before the first analysis the size is 0 and
    // analyse_input does it.
    if (analysis_width_ > 0 && analysis_height_ > 0) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(analysis_width_) * analysis_height_ * 3, nullptr,
                   GL_STREAM_READ);
      glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
  }
  cloud_->update_sprites();
  cloud_->start_thread();
}

// Sprites stay loaded unless free_memory_on_release_ is set, so a later init_gl needn't read the
// files again. Dropping accumulated_ makes the next trail start without old frames.
void particle_gen_fx::free_gl() {
  if (free_memory_on_release_) cloud_->release_sprites();
  for (GLuint& buffer : pack_buffers_) {
    if (buffer != 0) glDeleteBuffers(1, &buffer);
    buffer = 0;
  }
  accumulated_.reset();
  // A limit of 0 and one pending step are set before the stop; push_settings puts the limit back
  // at the next render.
  if (cloud_->get_live_count() > 1) {
    cloud_->set_max_particles(0);
    cloud_->set_pending_step(1);
  }
  cloud_->stop();
}

// Only the timeline mode takes its time from here; otherwise 0 is stored and render measures the
// clock. An interval of 33.4 ms counts as 33, and a negative one as 0.
void particle_gen_fx::update(double elapsed_ms) {
  // The layer's interval arrives as whole milliseconds.
  elapsed_ms_ = timeline_step_time_ && elapsed_ms >= 0 ? static_cast<double>(static_cast<std::int64_t>(elapsed_ms)) : 0;
}

// The order matters: forces use the points found by the analysis, emission uses them too, and the
// settings must be in the cloud before it draws. Without a valid input or a positive size nothing
// is drawn and last_time_ms_ stays put, so the next full render measures a longer interval and
// then caps it.
void particle_gen_fx::render(int width, int height) {
  glColor4f(1, 1, 1, 1);
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  if (inputs.empty() || !inputs[0].is_valid() || width <= 0 || height <= 0) return;

  // Draws the input over the caller's target, so it must run before that target is cleared, either
  // below or in end_trail. The limit of 0.0001 matches the one in rebuild_forces, so the image
  // forces there get points from this frame's analysis.
  if (source_generation_ || flow_force_ > 0 || std::abs(image_force_power_) > 0.0001) analyse_input(width, height);
  rebuild_forces();
  emit_particles();

  if (!timeline_step_time_)
    elapsed_ms_ = static_cast<double>(timing::get_system_time_ms_64() - last_time_ms_);
  // Moved on by the full interval before the cap, so time lost in a stall isn't made up later:
  // after 2500 ms the clock moves 2500 but the particles only 100.
  last_time_ms_ += static_cast<std::int64_t>(elapsed_ms_);
  elapsed_ms_ = std::min(elapsed_ms_, max_elapsed_ms);

  push_settings();
  // The trail draws in the unit square of its own target.
  std::optional<gl::unit_view> trail_view;
  if (blend_ > 0) {
    begin_trail(width, height);
    trail_view.emplace();
  }
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  gl::cg::fragment_program* program = nullptr;
  // Modes 0 and 3 draw plain points and need no program. A program that isn't loaded is set to
  // null, so the drawing goes on without it and the unbind is skipped.
  if (sprite_mode_ == 4) program = effect_fragment_program(get_display_name(), "gauss_fp");
  else if (sprite_mode_ != 0 && sprite_mode_ != 3) program = effect_fragment_program(get_display_name(), "alpha_fp");
  if (program != nullptr && program->is_loaded()) program->bind();
  else program = nullptr;

  {
    // The particles live in the unit square whatever view the caller has set.
    gl::unit_view view;
    if (particles_mode_ == mode_triangles) draw_triangles();
    else cloud_->draw(width, height, additive_blending_);
  }
  // The factor makes 1 unit out of a sixtieth of a second: 16.67 ms * 0.06 is about 1 at a
  // time_step_ of 1, and the 100 ms cap gives at most 6.
  cloud_->set_pending_step(static_cast<float>(elapsed_ms_ * 0.06 * time_step_));
  if (program != nullptr) program->unbind();
  if (blend_ > 0) end_trail(width, height, trail_view);
}

// Copies the input in a small size back to main memory and sorts its bright pixels into the point
// lists. The copy goes through two pixel buffers in turn, so the picture used is the one drawn at
// the previous analysis.
void particle_gen_fx::analyse_input(int width, int height) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  emission_points_.clear();
  attraction_points_.clear();
  repulsion_points_.clear();
  gl::texture_rectangle input = get_inputs()[0];
  // These fractions make the input cover analysis_size pixels each way, the block that
  // glReadPixels copies below.
  input.draw(0, 0, static_cast<float>(analysis_size) / static_cast<float>(width),
             static_cast<float>(analysis_size) / static_cast<float>(height), true, false, false);
  constexpr GLsizeiptr bytes = analysis_size * analysis_size * 3;
  if (analysis_width_ != analysis_size || analysis_height_ != analysis_size) {
    analysis_width_ = analysis_height_ = analysis_size;
    analysis_picture_ = oxel::picture<3>(analysis_size, analysis_size, std::vector<std::uint8_t>(bytes, 0));
    // Zeros, so that the first copy-out, one analysis early, reads an empty picture.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(bytes), 0);
    for (GLuint buffer : pack_buffers_) {
      if (buffer == 0) continue;
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      glBufferData(GL_PIXEL_PACK_BUFFER, bytes, zeros.data(), GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  // One buffer receives this analysis while the other, filled last time, is mapped. Mapping the
  // buffer just written would make the CPU wait for the GPU to finish. If mapping fails, the
  // picture keeps its previous content.
  pack_index_ = 1 - pack_index_;
  if (pack_buffers_[0] != 0 && pack_buffers_[1] != 0) {
    // The rows are tightly packed at 3 bytes a pixel; the default alignment of 4 could pad them
    // and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[pack_index_]);
    glReadPixels(sg::fx_capture_origin.x, sg::fx_capture_origin.y, analysis_size, analysis_size, GL_BGR,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[1 - pack_index_]);
    if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
      std::memcpy(analysis_picture_.data(), mapped, static_cast<std::size_t>(bytes));
      glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    // While a pack buffer is bound, GL takes the pointer given to glReadPixels as an offset into
    // it, so later reads need it unbound.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }

  // Pixels must exceed this: a threshold of 0.5 gives 127, so 128 passes and 127 doesn't. A
  // threshold of 1 lets none pass.
  const int thr = static_cast<int>(threshold_ * 255);
  cloud_->set_image_force(image_force_power_ > 0 ? image_gradients(analysis_picture_, image_force_distance_)
                                                 : particle_cloud::gradient_picture{},
                          static_cast<float>(image_force_power_));
  cloud_->set_flow_force(static_cast<float>(flow_force_));
  // Places the point at random inside its pixel, so that births don't line up on the pixel grid.
  const auto point_at = [](int i, int j) {
    const double r = pg_rand_unit();
    const double r2 = pg_rand_unit();
    return vec3{(i + r2) / analysis_size, (j + r) / analysis_size, 0};
  };
  const std::uint8_t* px = analysis_picture_.data();
  if (flow_force_ <= 0) {
    for (int j = 0; j < analysis_size; ++j)
      for (int i = 0; i < analysis_size; ++i) {
        const std::uint8_t* p = px + (static_cast<std::size_t>(j) * analysis_size + i) * 3;
        // The bytes are in BGR order, so blue attracts, green repels and red gives birth.
        if (p[0] > thr) attraction_points_.push_back(point_at(i, j));
        if (p[1] > thr) repulsion_points_.push_back(point_at(i, j));
        if (p[2] > thr) emission_points_.push_back(point_at(i, j));
      }
  } else {
    // With a flow force, the picture itself steers the particles. Births then come from the blue
    // channel, and the attraction and repulsion lists stay empty.
    cloud_->set_flow_dead_zone(0.1f);
    cloud_->set_flow_picture(analysis_picture_);
    for (int j = 0; j < analysis_size; ++j)
      for (int i = 0; i < analysis_size; ++i)
        if (px[(static_cast<std::size_t>(j) * analysis_size + i) * 3] > thr) emission_points_.push_back(point_at(i, j));
  }
  // The lists are filled row by row, so the cut to q below would keep only the first rows of the
  // picture without a shuffle.
  const auto shuffle = [](std::vector<vec3>& list) {
    // Driven by the simulation's generator, so a seeded run repeats it.
    for (std::size_t i = list.size(); i > 1; --i)
      std::swap(list[i - 1], list[static_cast<std::size_t>(particle_cloud::random_15()) % i]);
  };
  shuffle(emission_points_);
  shuffle(repulsion_points_);
  shuffle(attraction_points_);
  const std::size_t q = point_list_limit(particle_number_);
  for (auto* list : {&emission_points_, &attraction_points_, &repulsion_points_})
    if (list->size() > q) list->resize(q);
}

// The list is built afresh at each render, so a mode change or a setting back at 0 leaves no old
// force behind.
void particle_gen_fx::rebuild_forces() {
  particle_cloud& cloud = *cloud_;
  cloud.clear_forces();
  const io::dx_input& joystick = *singleton<io::dx_input>::get_instance();
  // With the axes at 0, j0 and j2 are 0 and j1 and j3 are 1. The snow vortex then has strength 1
  // at {0.5, 1}, and the gust sits at {0, 1}.
  const double j0 = joystick.get_axis(0) * 0.01;
  const double j1 = 1 - joystick.get_axis(1) * 0.01;
  const double j2 = joystick.get_axis(2) * 0.01;
  const double j3 = 1 - joystick.get_axis(3) * 0.01;
  cloud.add_force(pg_force(particle_cloud::chaos, chaos_force_, {0.5, 0.5, 0}));
  if (particles_mode_ != mode_normal) {
    cloud.add_force(pg_force(particle_cloud::gust, 1, {j2, j3, 0}));
    if (particles_mode_ == mode_dirt) {
      cloud.add_force(pg_force(particle_cloud::ring, j1, {0.5, 0, 0}));
    } else if (particles_mode_ == mode_swirl) {
      // The middle vortex turns against the two on the side edges.
      cloud.add_force(pg_force(particle_cloud::vortex, j1, {0.5, 0.5, 0}));
      cloud.add_force(pg_force(particle_cloud::vortex, -j1, {0, 0.5, 0}));
      cloud.add_force(pg_force(particle_cloud::vortex, -j1, {1, 0.5, 0}));
    } else if (particles_mode_ == mode_snow || particles_mode_ == mode_triangles) {
      cloud.add_force(pg_force(particle_cloud::vortex, std::abs(j1) + std::abs(j0), {(j0 + 1) / 2, (j1 + 1) / 2, 0}));
      cloud.add_force(pg_force(particle_cloud::lift, turbulance_force_, {0.5, 0, 0}));
    }
  }
  if (std::abs(image_force_power_) > 0.0001) {
    particle_cloud::force pull = pg_force(particle_cloud::attract, image_force_power_, {-1000, -1000, -1000},
                                          image_force_distance_);
    pull.source_points = attraction_points_;
    cloud.add_force(pull);
    // Takes the opposite sign at 60 percent of the strength: a power of 5 pulls with 5 and pushes
    // with -3. A negative power swaps the two roles.
    particle_cloud::force push = pg_force(particle_cloud::attract, -0.6 * image_force_power_, {-1000, -1000, -1000},
                                          image_force_distance_);
    push.source_points = repulsion_points_;
    cloud.add_force(push);
  }
  cloud.add_force(pg_force(particle_cloud::drag, friction_force_, {0.5, 0.5, 0}));
  if (std::abs(collision_force_) > 0.0001) {
    std::size_t pool_size = 0;
    {
      // Held only for the copy of the positions, since the cloud's thread shares the pool.
      std::lock_guard lock(cloud.get_mutex());
      collision_points_.clear();
      for (const particle_cloud::particle& p : cloud.get_particles()) collision_points_.push_back(p.position);
      pool_size = cloud.get_particles().size();
    }
    // The strength grows with the pool: 1000 particles at 0.1 give -100, and the minus sign makes
    // an attract force push. The radius is 1.4 times the drawn initial size, as push_settings
    // scales initial_size_ by 0.01: a setting of 10 draws at 0.1 and pushes within 0.14.
    particle_cloud::force apart = pg_force(particle_cloud::attract, -(static_cast<double>(pool_size) * collision_force_),
                                           {0.5, 0, 0}, initial_size_ * 0.014);
    apart.source_points = collision_points_;
    cloud.add_force(apart);
  }
  cloud.set_decay(decay_force_x_, decay_force_y_, decay_force_time_);
}

// Tries once for each particle missing from the wanted number; with more alive than wanted, n is
// negative and nothing happens. At a birth probability of 0.25, 100 missing particles give about
// 25 births, and the rest are tried again at the next render.
void particle_gen_fx::emit_particles() {
  const int n = static_cast<int>(particle_number_ - cloud_->get_live_count());
  if (birth_probability_ < 0) {
    birth_probability_ = 0;
    set_parameter_value(pg_birth_probability_id, 0, false);
  }
  // Before the first analysis the width and height may be 0, so the constant stands in as divisor.
  const double aw = analysis_picture_.empty() ? analysis_size : analysis_width_;
  const double ah = analysis_picture_.empty() ? analysis_size : analysis_height_;
  for (int k = 0; k < n; ++k) {
    if (birth_probability_ < 1 && pg_rand_unit() > birth_probability_) continue;
    vec3 position{0, 0, 0};
    if (source_generation_) {
      // Nothing above the threshold means no births, rather than a remainder by zero below.
      if (emission_points_.empty()) continue;
      position = emission_points_[static_cast<std::size_t>(particle_cloud::random_15()) % emission_points_.size()];
      position[0] += pg_rand_unit() / aw;
      position[1] += pg_rand_unit() / ah;
    } else {
      const double r1 = pg_rand_unit();
      const double r2 = pg_rand_unit();
      switch (particles_mode_) {
        // Starts at y from 1.1 to 1.2, outside the unit square, so that flakes don't appear in
        // mid-picture.
        case mode_snow: position = {r2, 1.1 + 0.1 * r1, 0}; break;
        // Starts in a small box: x and z from 0.35 to 0.65 and y from 0 to 0.1.
        case mode_dirt: {
          const double r3 = pg_rand_unit();
          position = {0.5 + 0.3 * (r3 - 0.5), 0.1 * r2, 0.5 + 0.3 * (r1 - 0.5)};
          break;
        }
        case mode_swirl: position = {pg_rand_unit(), r2, r1}; break;
        default: position = {r2, r1, 0}; break;
      }
    }
    cloud_->emit(position, static_cast<float>(life_duration_), static_cast<float>(life_duration_variance_),
                 static_cast<float>(weight_));
    // Trail particles also leave a trail from where they are born.
    if (sprite_mode_ == trail_sprite_mode)
      cloud_->add_trail(position, static_cast<float>(life_duration_), static_cast<float>(weight_), trail_max_length,
                        trail_max_points);
  }
}

// One lock spans all the setters, so the cloud's thread can't run on half of the new settings. At
// least set_sprite_mode locks the same mutex again inside it.
void particle_gen_fx::push_settings() {
  particle_cloud& cloud = *cloud_;
  std::lock_guard lock(cloud.get_mutex());
  cloud.set_color_1({color_1_[0], color_1_[1], color_1_[2]});
  cloud.set_color_2({color_2_[0], color_2_[1], color_2_[2]});
  // Sizes are set in hundredths of the unit square, so 5 becomes 0.05.
  cloud.set_initial_size(static_cast<float>(initial_size_ * 0.01));
  cloud.set_final_size(static_cast<float>(final_size_ * 0.01));
  cloud.set_speed(static_cast<float>(speed_));
  cloud.set_sprite_speed(static_cast<float>(sprite_speed_));
  cloud.set_sprite_movement_speed(static_cast<float>(sprite_movement_speed_));
  cloud.set_max_particles(particle_number_);
  cloud.set_max_trails(particle_number_);
  // The input's analysis gives the image force while the power is positive.
  if (!(image_force_power_ > 0)) cloud.set_image_force({}, 0.0f);
  cloud.set_bounce(bounce_);
  cloud.set_kill_outside_margin(wide_margin_);
  // Dirt and swirl are the two modes whose particles are born with a depth other than 0.
  cloud.set_keep_depth(particles_mode_ == mode_dirt || particles_mode_ == mode_swirl);
  cloud.set_orient_sprites(orientation_);
  cloud.set_sprite_mode(sprite_mode_);
}

// Allocates before attaching, so the framebuffer gets a texture of the current size. Float pixels
// keep the repeated fading from sticking at 8-bit steps.
void particle_gen_fx::begin_trail(int width, int height) {
  blend_target_.allocate(width, height, GL_RGB32F);
  framebuffer_.bind();
  framebuffer_.attach_texture(blend_target_, 0);
  framebuffer_.push_viewport(0, 0, width, height);
}

// Mixes the new picture with the accumulated one, keeps the result for the next frame and shows it
// on the caller's target. Both sides are weighted by blend_, so at 0.5 a frame counts 0.5 when
// new, 0.25 one frame later and 0.125 after that. On the first frame there is nothing to mix in,
// and the picture is kept at full strength.
void particle_gen_fx::end_trail(int width, int height, std::optional<gl::unit_view>& trail_view) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
  glColor4d(1, 1, 1, blend_);
  if (accumulated_.is_valid()) accumulated_.draw(0, 0, 1, 1, true, false, false);
  // Must come before the unbind, as it reads from the trail's framebuffer.
  accumulated_.copy_from_framebuffer(0, 0, width, height, GL_RGB32F, GL_RGB, GL_FLOAT);
  // Ends the view set up for the trail target before the caller's target is bound again.
  trail_view.reset();
  glDisable(GL_BLEND);
  framebuffer_.unbind();
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 0);
  // Also wipes the small input picture that analyse_input left on the caller's target.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  accumulated_.draw(0, 0, 1, 1, true, false, false);
  framebuffer_.pop_viewport();
}

// Joins particles that lie close together into triangles by sorting them into grid cells and
// reading the cells in order. It works on a copy, so the lock isn't held while drawing.
void particle_gen_fx::draw_triangles() {
  std::vector<particle_cloud::particle> copy;
  {
    std::lock_guard lock(cloud_->get_mutex());
    copy = cloud_->get_particles();
  }
  triangle_grid.fill(0);
  for (std::size_t i = 0; i < copy.size(); ++i) {
    // The factor of 99 keeps position 1.0 in the last cell, 99; 0.5 falls in cell 49. Particles
    // outside the grid are left out.
    const int cx = static_cast<int>(copy[i].position[0] * 99);
    const int cy = static_cast<int>(copy[i].position[1] * 99);
    if (cx < 0 || cx >= triangle_grid_cells || cy < 0 || cy >= triangle_grid_cells) continue;
    std::uint32_t* cell = &triangle_grid[(static_cast<std::size_t>(cy) * triangle_grid_cells + cx) * triangle_grid_slots];
    // Takes the first free slot; once the 10 slots are taken, further particles in that cell
    // aren't drawn.
    for (int s = 0; s < triangle_grid_slots; ++s)
      if (cell[s] == 0) {
        cell[s] = static_cast<std::uint32_t>(i);
        break;
      }
  }
  triangle_vertices_.clear();
  // Each run of three indices makes a triangle, whatever the cells: with 4 particles in one cell
  // and 2 in the next, the second triangle spans both. GL ignores one or two vertices left at the
  // end.
  for (std::uint32_t index : triangle_grid)
    if (index != 0 && index < copy.size()) triangle_vertices_.push_back(index);
  glColor3f(1, 1, 0);
  glBegin(GL_TRIANGLES);
  for (std::uint32_t index : triangle_vertices_) glVertex2d(copy[index].position[0], copy[index].position[1]);
  glEnd();
}

// Applying and storing both use this list, so a setting added here is covered in both directions;
// its control must also be added in the constructor.
std::vector<parameter_pair> particle_gen_fx::parameter_pairs() {
  // After particle_number (held on its own), in the saved order; the decay
  // settings feed the cloud's decay start and forces.
  return {{pg_threshold_id, threshold_},
          {pg_color_1_id, color_1_[0]},
          {pg_color_1_id + 1, color_1_[1]},
          {pg_color_1_id + 2, color_1_[2]},
          {pg_color_2_id, color_2_[0]},
          {pg_color_2_id + 1, color_2_[1]},
          {pg_color_2_id + 2, color_2_[2]},
          {pg_blend_id, blend_},
          {pg_source_generation_id, source_generation_},
          {pg_orientation_id, orientation_},
          {pg_additive_blending_id, additive_blending_},
          {pg_sprite_mode_id, sprite_mode_},
          {pg_particles_mode_id, particles_mode_},
          {pg_sprite_speed_id, sprite_speed_},
          {pg_sprite_movement_speed_id, sprite_movement_speed_},
          {pg_free_memory_id, free_memory_on_release_},
          {pg_timeline_step_time_id, timeline_step_time_},
          {pg_x_force_id, x_force_},
          {pg_y_force_id, y_force_},
          {pg_collision_force_id, collision_force_},
          {pg_image_force_power_id, image_force_power_},
          {pg_image_force_distance_id, image_force_distance_},
          {pg_chaos_force_id, chaos_force_},
          {pg_turbulance_force_id, turbulance_force_},
          {pg_friction_force_id, friction_force_},
          {pg_weight_id, weight_},
          {pg_bounce_id, bounce_},
          {pg_wide_margin_id, wide_margin_},
          {pg_decay_force_time_id, decay_force_time_},
          {pg_decay_force_x_id, decay_force_x_},
          {pg_decay_force_y_id, decay_force_y_},
          {pg_birth_probability_id, birth_probability_},
          {pg_flow_force_id, flow_force_},
          {pg_life_duration_id, life_duration_},
          {pg_life_duration_variance_id, life_duration_variance_},
          {pg_speed_id, speed_},
          {pg_time_step_id, time_step_},
          {pg_initial_size_id, initial_size_},
          {pg_final_size_id, final_size_}};
}

// The range is checked before the cast, because converting a NaN or an oversized double to int is
// undefined. NaN and negative numbers become 0, larger ones the maximum, and the corrected value
// goes back into the parameter so the control shows what is used.
void particle_gen_fx::apply_parameters() {
  const double number = get_parameter_value(pg_particle_number_id);
  if (number >= 0 && number <= max_particle_number) {
    particle_number_ = static_cast<int>(number);
  } else {
    particle_number_ = std::isnan(number) || number < 0 ? 0 : max_particle_number;
    log_warning.begin_message("fx") << "particle_gen_fx : particle_number " << number << " is outside 0 to "
                                    << max_particle_number << ", " << particle_number_ << " is used" << log_end;
    set_parameter_value(pg_particle_number_id, particle_number_, false);
  }
  apply_parameter_pairs(*this, parameter_pairs());
}

// Writes particle_number_ separately, as it isn't in the list.
void particle_gen_fx::store_parameters() {
  set_parameter_value(pg_particle_number_id, particle_number_, false);
  store_parameter_pairs(*this, parameter_pairs());
}

}  // namespace oxel::media::fx

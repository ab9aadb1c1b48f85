#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/blending/blending_cache.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/vector.h"
#include "oxel/picture/float_picture.h"
#include "oxel/picture/picture.h"
#include "oxel/threading/thread.h"

namespace oxel::calibration {
class calibration_3d_interface;
}  // namespace oxel::calibration

namespace oxel::sg {
class object;
class primitive;
class projector_animation_key;
class scene_graph;
class scene_state_key;
class view_control;
}  // namespace oxel::sg

namespace oxel::blending {

// The projector mask blending: per blending projector a float mask of the
// share of light it gives, computed from the scene's surfaces seen through
// every projector. The GPU passes draw into a 32-bit float RGBA target of the
// mask size with a depth buffer; the modes 30 and 31 then turn each
// projector's coverage picture into its mask on this worker thread. The
// real-time types keep, instead, the blending cache the projector output
// programs weigh the projectors with.
//
// Threads: everything but run() is the main thread's, with the GL context
// current. While the worker runs, only it touches the slots; every main-thread
// operation that changes them stops it first.
class mask_blending : public threading::thread {
 public:
  // The modes the blending types 2 to 6 select.
  static constexpr int blending_mode_3_0 = 30;
  static constexpr int blending_mode_3_1 = 31;
  static constexpr int blending_mode_3_2 = 32;
  static constexpr int blending_mode_3_3 = 33;
  static constexpr int blending_mode_3_4 = 34;
  // The weighting program takes this many covering views of one object.
  static constexpr int max_covering_views = 100;

  // One blending projector's slot.
  struct mask_data {
    // -1 for a slot made only so that an index exists.
    std::int32_t projector_id = -1;
    // The coverage picture the modes 30 and 31 read back: coverage count,
    // own edge distance, sum of the covering views' edge distances.
    float_picture<3> projector_masks_;
    // The finished mask, rows from the bottom: what the projectors receive.
    float_picture<1> mask;
    gl::texture_rectangle mask_texture;
    // Mode 32's border samples, N x 1.
    gl::texture_rectangle edge_texture;
    picture<3> debug_picture;
    double min_depth = 10000.0;
    double max_depth = -10000.0;
    std::vector<math::vector<3, double>> edge_points;
  };

  mask_blending();
  ~mask_blending() override;

  // ---- Settings of a computation ----
  void set_blending_mode(int mode) { blending_mode_ = mode; }
  int get_blending_mode() const { return blending_mode_; }
  void set_blur_radius(int radius) { blur_radius_ = radius; }
  // The blending zone as a share of the view (the option's percentage / 100).
  void set_blending_zone(double zone) { blending_zone_ = zone; }
  // Intermediate and finished pictures are written under "config/" too.
  void set_debug(bool debug) { debug_ = debug; }
  // Discards every slot, then takes the size.
  void set_mask_size(int width, int height);
  int get_mask_width() const { return mask_width_; }
  int get_mask_height() const { return mask_height_; }

  // ---- Slots and the worker ----
  // Stops the worker, resets every slot's mask texture and drops the slots.
  void reset_masks();
  // Asks a running worker to stop and waits (10 ms polls) until it has.
  void stop_compute();
  // Starts the worker over the slots (modes 30 and 31; nothing without slots).
  void start_cpu_compute();
  bool is_running() const;
  // Makes the slots follow the projector list: with as many slots, only
  // their ids change; otherwise one new slot per projector.
  void update_mask_data(const std::vector<sg::primitive*>& projectors);
  // Makes slot `index` exist (empty slots of id -1 before it) and gives its
  // pictures the size.
  void resize_projector_masks(int index, int width, int height);
  const std::vector<mask_data>& get_mask_data() const { return mask_data_; }
  // The slots to fill by hand (main thread, the worker stopped).
  std::vector<mask_data>& get_mask_data() { return mask_data_; }
  int get_projector_count() const { return num_projector_; }
  // A copy of the finished mask of the projector's slot, or a 1 x 1 mask
  // holding 1 (full light) when no slot has a mask for it.
  float_picture<1> get_mask(std::int32_t projector_id) const;

  // ---- The real-time blending cache ----
  // Rebuilds the cache: per blend channel and surface, every view of every
  // blending projector that covers it. Needs the GL context (nothing without).
  void prepare_gpu_cache(sg::scene_graph& scene, sg::scene_state_key* preset);
  blending_cache& get_blending_cache() { return blending_cache_; }
  const blending_cache& get_blending_cache() const { return blending_cache_; }

  // ---- Which projectors blend ----
  // The projectors (in scene order) whose current key sees, not as a
  // blocker, an object taking part in blending; none without a preset.
  static std::vector<sg::primitive*> get_blending_projectors(sg::scene_graph& scene, sg::scene_state_key* preset);
  static bool has_blending_surface(sg::scene_graph& scene, sg::primitive& projector);
  // An object primitive whose blend mode takes part: "Use in Blending",
  // "Blender" or "Shadow Projection".
  static bool is_blending_surface(const sg::primitive* p);

  // ---- The CPU stages (modes 30 and 31) ----
  // From a coverage picture to a mask of its size: the weight in the
  // fractional part, ten times (most covering - covering) added.
  static void compute_mask_v3(const float_picture<3>& coverage, float_picture<1>& mask, int projector_index);
  static void compute_mask_v3_1(const float_picture<3>& coverage, float_picture<1>& mask);

  // ---- The GPU passes ----
  // Makes the mask target ready (again when the size or the mode changed)
  // and, once, loads the seven programs. True when all are valid.
  bool load_programs();
  bool programs_valid() const;
  // The modes 30, 31 and 32: per projector its calibrated views draw the
  // surfaces' coverage by every covering view; ends by starting the worker.
  void compute_masks_gpu(sg::scene_graph& scene, sg::scene_state_key* preset);
  // The modes 33 and 34: every surface drawn with the weight it shares with
  // the other views that see it, blurred and read back. The caller's GL
  // states are kept but for the viewport, the depth function (left at less)
  // and the culled face (front).
  void compute_gpu_masks(sg::scene_graph& scene, sg::scene_state_key* preset);
  // Mode 32's depth pass: distances from each projector, whose border
  // samples become its edge points.
  void begin_depth_pass();
  void render_depth_object(int mask_index, sg::object* object, const calibration::calibration_3d_interface& view);
  void store_depth_pass(int mask_index);
  // One coverage draw of `object` seen through `view`, weighted by `covering`.
  void render_coverage_object(int mask_index, sg::object* object, const calibration::calibration_3d_interface& view,
                              const calibration::calibration_3d_interface& covering, bool is_self,
                              int covering_index);
  // Draws one object of one view with its weight against the `covering`
  // views that see it; `slot` is the position of the drawing projector's
  // view in that list.
  void render_mask_33_object(int slot, sg::object* object, sg::view_control& view,
                             const std::vector<sg::view_control*>& covering,
                             const std::map<const sg::view_control*, sg::primitive*>& projector_by_view);
  // Takes the bound target as slot k's result (-1: only resets the states).
  void finish_projector_mask(int k);
  void blur_mask(int k);

  gl::texture_rectangle& mask_texture() { return mask_texture_; }
  gl::framebuffer& mask_framebuffer() { return mask_framebuffer_; }

  gl::cg::vertex_program mask_vp;
  gl::cg::fragment_program mask_fp;
  gl::cg::fragment_program mask_33_fp;
  gl::cg::fragment_program mask_depth_fp;
  gl::cg::fragment_program mask_blur_fp;
  gl::cg::fragment_program mask_reduction_fp;
  gl::cg::fragment_program mask_finalize_fp;

 protected:
  void on_start() override {}
  // The worker: each slot's coverage picture into its mask, until cancelled.
  void run(void* argument) override;

 private:
  // Reads the target as 8-bit RGB into the slot's debug picture and writes
  // it, upright, as "config/mask_<k>.ppm".
  void save_debug_picture(int k);
  bool has_slot(int k) const { return k >= 0 && k < static_cast<int>(mask_data_.size()); }

  int num_projector_ = 0;
  int mask_width_ = 640;
  int mask_height_ = 480;
  blending_cache blending_cache_;
  std::vector<mask_data> mask_data_;
  gl::texture_rectangle mask_texture_;
  gl::framebuffer mask_framebuffer_;
  double blending_zone_ = 0.0;
  int blur_radius_ = 0;
  int blending_mode_ = blending_mode_3_2;
  int programs_mode_ = -1;
  mutable std::recursive_mutex mutex_;
  bool running_ = false;
  bool cancel_ = false;
  bool debug_ = false;
  // Too many covering views are reported once per computation.
  bool covering_warning_logged_ = false;
};

// Which views see each blending surface (blend modes 0, 2 and 4), in
// projector then view order; for each surface and projector, the position of
// that projector's last view in the surface's list; and each view's
// projector. A view sees what its key's current fixture preset lists, or
// else its own list, blockers included.
struct mask_views {
  std::map<std::int32_t, std::vector<sg::view_control*>> views_by_object;
  std::map<std::int32_t, std::map<std::int32_t, int>> view_slot_by_object;
  std::map<const sg::view_control*, sg::primitive*> projector_by_view;
};
mask_views gather_mask_views(sg::scene_graph& scene, const std::vector<sg::primitive*>& projectors);
// The objects a view of the key sees, with a fixture preset's list for all.
std::vector<std::int32_t> mask_visible_ids(sg::projector_animation_key& key, const sg::view_control& view);

// A view's world-to-clip matrix and eye as the projector output draws it: a
// view with enough active correspondences through its calibration's own
// projection (at the configured depth range) and modelview, whatever the
// view's frame says (that frame follows the calibration only once the view
// was updated from it); any other view through the GL matrices it captures
// under its projector's parent matrix.
math::matrix<4, 4, double> output_view_projection(sg::view_control& view, const math::matrix<4, 4, double>& parent);
math::vector<3, double> output_view_position(const sg::view_control& view, const math::matrix<4, 4, double>& parent);

}  // namespace oxel::blending

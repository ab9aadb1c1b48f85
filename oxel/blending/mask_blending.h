#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "oxel/blending/blending_cache.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"

namespace oxel::sg {
class object;
class primitive;
class projector_animation_key;
class scene_graph;
class scene_state_key;
class view_control;
}  // namespace oxel::sg

namespace oxel::blending {

// The projector mask blending: per projector a float mask of the share of
// light it gives, computed on the GPU from the scene's objects seen through
// every projector. It owns the programs of the mask text and its mask target
// (32-bit float RGBA at the mask size, with a depth buffer).
class mask_blending {
 public:
  // The modes the blending options' type 2 to 6 select.
  static constexpr int blending_mode_3_0 = 30;
  static constexpr int blending_mode_3_1 = 31;
  static constexpr int blending_mode_3_2 = 32;
  static constexpr int blending_mode_3_3 = 33;
  static constexpr int blending_mode_3_4 = 34;
  static int mode_of_blending_type(int blending_type) { return 28 + blending_type; }
  // The weighting program takes this many views of one object.
  static constexpr int max_covering_views = 100;

  // One projector's slot: its id, the single-channel float texture of its
  // mask and the mask read back (rows from the bottom); `stored` once a
  // pass has finished a mask into it.
  struct mask_slot {
    std::int32_t projector_id = -1;
    gl::texture_rectangle mask_texture;
    int width = 0;
    int height = 0;
    std::vector<float> values;
    bool stored = false;
  };

  // The settings the blending interface hands over before a computation.
  void set_mode(int mode) { blending_mode_ = mode; }
  int get_mode() const { return blending_mode_; }
  void set_mask_size(int width, int height) {
    mask_width_ = width;
    mask_height_ = height;
  }
  int get_mask_width() const { return mask_width_; }
  int get_mask_height() const { return mask_height_; }
  void set_blur(double radius) { blur_ = radius; }
  // The blending zone as a share of the view (the option's percentage / 100).
  void set_zone(double zone) { zone_ = zone; }
  // Writes every finished mask as "config/mask_<k>.ppm" too.
  void set_save_masks(bool save) { save_masks_ = save; }

  // Makes the mask target of the mask size ready (again when the size or
  // the mode changed) and, once, loads the seven programs together (a GL
  // context must be current); each is then asserted valid. True when all are.
  bool load_programs();
  bool programs_valid() const;

  // The masks of the blending projectors (the weighting modes 33 and 34):
  // which views of which projectors see each blending surface, then per
  // projector every surface it sees drawn with the weights it shares with
  // the other views that see it, accumulated over the projector's views
  // into its mask. The caller's GL states are kept but for the viewport,
  // the depth function (left at less) and the culled face (front).
  void compute_gpu_masks(sg::scene_graph& scene, sg::scene_state_key* preset);

  // Makes the slots follow the projector list: with as many slots, only
  // their ids change; otherwise one new slot per projector.
  void update_mask_data(const std::vector<sg::primitive*>& projectors);
  // Draws one object of one view with its weight against the `covering`
  // views that see it; `slot` is the position of the drawing projector's
  // view in that list.
  void render_mask_33_object(int slot, sg::object* object, sg::view_control& view,
                             const std::vector<sg::view_control*>& covering,
                             const std::map<const sg::view_control*, sg::primitive*>& projector_by_view);
  // Takes the bound target as slot k's mask: blurred when a blur is set,
  // copied into its texture and read back (and written out when saving).
  void finish_projector_mask(int k);
  void blur_mask(int k);

  // Per blend channel and object, the projector views that cover it (the
  // real-time blending types).
  blending_cache& get_blending_cache() { return blending_cache_; }
  const blending_cache& get_blending_cache() const { return blending_cache_; }

  const std::vector<mask_slot>& get_mask_data() const { return mask_data_; }
  int get_projector_count() const { return num_projector_; }

  gl::texture_rectangle& mask_texture() { return mask_texture_; }
  gl::framebuffer& mask_framebuffer() { return mask_framebuffer_; }

  gl::cg::vertex_program mask_vp;
  gl::cg::fragment_program mask_fp;
  gl::cg::fragment_program mask_depth_fp;
  gl::cg::fragment_program mask_finalize_fp;
  gl::cg::fragment_program mask_33_fp;
  gl::cg::fragment_program mask_blur_fp;
  gl::cg::fragment_program mask_reduction_fp;

 private:
  gl::texture_rectangle mask_texture_;
  gl::framebuffer mask_framebuffer_;
  std::vector<mask_slot> mask_data_;
  blending_cache blending_cache_;
  int num_projector_ = 0;
  int blending_mode_ = blending_mode_3_4;
  int programs_mode_ = -1;
  int mask_width_ = 512;
  int mask_height_ = 512;
  double blur_ = 0.0;
  double zone_ = 0.0;
  bool save_masks_ = false;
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

// The projectors (type 4, in scene order) whose current key sees an object
// that takes part in blending; none without a preset.
std::vector<sg::primitive*> get_blending_projectors(sg::scene_graph& scene, sg::scene_state_key* preset);

}  // namespace oxel::blending

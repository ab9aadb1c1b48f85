#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::media::fx {

// The "lighting silhouette" effect: projects the pictures of a camera grid
// (input 0, laid out as the multicam lays its cameras out) back onto the
// factory's current object, in the object's texture space, from the cameras
// best placed for the current view; thresholded into a mask on request.
// "Quality" is the anti-aliasing of its target. Without a scene, an object,
// a view or a camera it draws nothing.
class lighting_silhouette_fx : public light_fx {
 public:
  static constexpr int preview_mode_id = 2;
  static constexpr int quality_id = 3;
  static constexpr int max_cameras_id = 4;
  static constexpr int min_camera_threshold_id = 5;
  static constexpr int enable_threshold_id = 6;
  // The camera arrays of the silhouette program.
  static constexpr int most_program_cameras = 50;
  static constexpr int panel_window_offset = 90;

  lighting_silhouette_fx();
  ~lighting_silhouette_fx() override;
  static std::string get_display_name() { return "lighting silhouette"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override;
  void render(int width, int height) override;
  // The base panel in a window of its own; with a scene its "Quality" combo
  // gets the five anti-aliasing entries once and shows the samples member.
  void build_panel(oglui::container& panel, bool single_column) override;
  // With a scene, "Quality" lists the five anti-aliasing entries.
  void refresh_parameter_choices() override;

  // A camera kept to colour the surface: its place in the camera list (and
  // the input grid), its score and its weight.
  struct camera_score {
    int index = 0;
    double score = 0.0;
    double weight = 0.0;
  };
  // The cameras best placed to see the surface centre from the eye, best
  // first, at most `most` and never more than the program holds: the score is |seeing direction . camera
  // direction| times the centre's margin inside the camera's picture (0
  // outside it); cameras scoring under min_camera_threshold x the best score
  // are left out, and each kept camera weighs its score less that cut.
  static std::vector<camera_score> score_cameras(const std::vector<sg::virtual_camera*>& cameras, const sg::vector3& eye,
                                                 const sg::vector3& centre, double min_camera_threshold, int most);

  // The panel's selection of "Quality"; the target follows the parameter.
  int samples = 4;
  const gl::framebuffer* get_framebuffer() const { return framebuffer.get(); }

 private:
  // "Quality" within what this GL offers.
  int usable_samples();
  // Makes (or keeps) the target at the size and sample count, and binds it.
  void ensure_framebuffer(int width, int height);

  std::unique_ptr<gl::framebuffer> framebuffer;
  gl::texture_rectangle picture;
};

}  // namespace oxel::media::fx

#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/media/fx/blob_fx.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/physics/cloth.h"

namespace oxel::media::fx {

// The "curtain_fx" effect: one or more simulated cloths, textured with input
// 1 and lit by the fixed-function light or per pixel with input 0 as a bump
// map, that people move: every frame each cloth takes gravity and wind and
// either the forces of the optical-flow picture the first "picture_buffer_fx"
// keeps or pushes out of spheres round the blobs of the first
// "blob_tracking" effect, then a step on its own worker. Without the effect
// its mode reads from, the cloths are drawn but get no forces and no step.
class curtain_fx : public blob_fx {
 public:
  // The largest number of cloths and the bound of the frame delay.
  static constexpr int max_curtain_size = 30;
  static constexpr int frame_delay_bound = 500;

  curtain_fx();
  // Stops every cloth's worker.
  ~curtain_fx() override;
  static std::string get_display_name() { return "curtain_fx"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Gravity and wind, and the flow picture's forces, then a step request.
  void simulate_optical_flow();
  // Gravity and wind, and pushes round the blobs, then a step request.
  void simulate_blob_tracking();
  // Brings the number of cloths to the curtain size: new cloths at the end
  // (1 x 1 from the origin, 20 x 20 particles, top row pinned) or the last
  // ones destroyed. With `spread` a new cloth is made at the x that
  // spread_cloths gives it.
  void resize_curtain_list(bool spread = false);
  // Places cloth i of n at x = (i + 0.5) / n.
  void spread_cloths();
  // Copies the parameter `id` into every cloth.
  void apply_to_cloths(int id);

  const std::vector<std::unique_ptr<physics::cloth>>& get_cloths() const { return curtain_list_; }
  int get_curtain_size() const { return curtain_size_; }
  int get_frame_delay() const { return frame_delay_; }

 private:
  // Sets the curtain size held to 1 to 30 (one log line otherwise).
  void set_curtain_size(int requested);
  void draw_cloths(bool use_lighting, bool per_pixel);

  std::vector<std::unique_ptr<physics::cloth>> curtain_list_;
  int curtain_size_ = 1;
  int applied_curtain_size_ = 1;
  int frame_delay_ = 0;
};

}  // namespace oxel::media::fx

#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "lightning" effect: a random branching bolt from the centre of the
// output towards the pointer, grown again each time the update interval has
// passed (one interval shared by every lightning effect) and drawn in the
// frame it is made. Drawn into the 3D scene (draw), its bolts run from each
// source point to each scene object labelled "lightning source" (the
// pointer when there is none), again once per interval, with a time of their
// own shared by every lightning effect. Random numbers come from the runtime library's rand, so
// srand makes a bolt repeatable. Its input must be valid for anything to be
// drawn. Saved through the base's form. The random values are the
// library's rand taken as 0 to 32767.
class lightning_fx : public light_fx {
 public:
  // The most segments along a strand and the largest reach of a segment.
  static constexpr int max_tesselation = 10;
  static constexpr int max_power = 10;

  using vector3 = std::array<double, 3>;

  // One point of a bolt: the strand goes on through `next`, a side strand
  // starts at `branch`.
  struct bolt_node {
    explicit bolt_node(const vector3& p) : position(p) {}
    std::unique_ptr<bolt_node> next;
    std::unique_ptr<bolt_node> branch;
    vector3 position;
  };

  // The current bolt and the settings that shape it.
  struct bolt_generator {
    gl::cg::fragment_program* program = nullptr;
    std::unique_ptr<bolt_node> root;
    double line_glow = 1.0;
    double line_glow_2 = 2.71;
    double line_width = 10.0;
    double branching_probability = 0.1;
    double split_power = 0.5;
    double split_power_variation = 0.1;
    double chaos = 0.1;
  };

  lightning_fx();
  static std::string get_display_name() { return "lightning"; }
  // Compiles "line_aa_fp" once, at registration; without a current GL
  // context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }
  // The time of the last new bolt, shared by every lightning effect, is
  // forgotten: the next render of any of them makes one.
  static void restart_shared_time();

  // Points the generator at the shared "line_aa_fp" program.
  void init_gl() override;
  // Empties the working texture; the bolt stays.
  void free_gl() override;
  void render(int width, int height) override;
  // The scene's bolts in the current view: clears the target, then, when a
  // new set is due, draws a bolt from every source point to every target.
  void draw(int width, int height) override;

  // The label that makes a scene object a target of the bolts.
  static constexpr const char* scene_source_label = "lightning source";
  // The starts of the scene's bolts, set by whatever follows them (a tracker).
  void set_source_points(std::vector<vector3> points) { source_points_ = std::move(points); }
  const std::vector<vector3>& get_source_points() const { return source_points_; }
  // The ends of the last scene draw's bolts.
  const std::vector<vector3>& get_target_points() const { return target_points_; }

  // The generator's settings from the parameters, as every render starts.
  void copy_settings();
  void clear_bolt() { generator_.root.reset(); }
  // A new bolt from `source` grown towards `target`.
  void build_bolt(const vector3& source, const vector3& target, int segments, double power);
  // Grows strands from `node` towards `target`: at most `segments` segments
  // along each, forks splitting the power.
  void grow_bolt(bolt_node* node, const vector3& target, int segments, double power);
  // The bolt as lines in (0.7, 0.7, 1.0), its segments sent twice.
  void draw_bolt() const;

  const bolt_generator& get_generator() const { return generator_; }
  const bolt_node* get_root() const { return generator_.root.get(); }

 private:
  // The integer part of a count parameter held to 0 to `top` (one log line per value held).
  int held_count(int id, int top, double& logged);
  // The reference points (model centres) of the scene objects labelled
  // scene_source_label that have a model, in world space.
  void collect_scene_targets();

  bolt_generator generator_;
  gl::texture_rectangle working_texture_;
  std::vector<vector3> source_points_;
  std::vector<vector3> target_points_;
  double logged_tesselation_ = 0.0;
  double logged_power_ = 0.0;
};

}  // namespace oxel::media::fx

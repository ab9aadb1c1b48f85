#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// The base of the modules that turn pictures into a picture on the GPU: the
// render size ("Render Size policy" 0: the smallest source, 1: the largest,
// 2: "Custom Render Size"), the picture it renders into and output 1000001.
// Saved as "<graph_image_processing_module>" (policy and custom size), then
// the module base.
class graph_image_processing_module : public graph_module {
 public:
  enum size_policy : std::int32_t { source_min = 0, source_max = 1, custom = 2 };
  static constexpr std::int32_t texture_output_slot = 1000001;

  explicit graph_image_processing_module(std::string name) : graph_module(std::move(name)) {}
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  std::int32_t get_render_size_policy() const { return render_size_policy_; }
  std::array<int, 2> get_custom_size() const { return {custom_width_, custom_height_}; }
  const gl::texture_rectangle& get_output_texture() const { return output_texture_; }

  // The render size before any source: the custom size for "Custom", else 0 x 0.
  std::array<int, 2> start_render_size() const;
  // Takes one source's size into the running size by the policy (0 counts as unset).
  void apply_size_rule(std::array<int, 2>& size, int width, int height) const;

 protected:
  void set_render_size_policy(std::int32_t policy) { render_size_policy_ = policy; }
  // Reads what follows "<render_size_policy>" or "<custom_render_size>" up to
  // its close tag; false (nothing read) for any other token.
  bool read_size_tag(std::istream& in, const std::string& token);
  // Allocates `target` at the size, binds it as the framebuffer's colour,
  // sets the viewport, clears to transparent black (and depth with
  // `clear_depth`), runs `draw`, and restores the viewport and framebuffer.
  void render_pass(gl::texture_rectangle& target, const std::array<int, 2>& size, bool clear_depth,
                   const std::function<void()>& draw);
  // Output 1000001 (when present) takes a new value sharing the picture.
  void publish(std::int32_t slot_id, const gl::texture_rectangle& picture);

  gl::texture_rectangle output_texture_;

 private:
  std::int32_t render_size_policy_ = source_min;
  int custom_width_ = 1920;
  int custom_height_ = 1080;
  gl::framebuffer framebuffer_{0};
};

}  // namespace oxel::graph

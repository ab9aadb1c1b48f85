#pragma once

#include <sstream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/singleton.h"

namespace oxel::media::fx::test {

// An effect that counts the calls its base makes.
class probe_fx : public light_fx {
 public:
  explicit probe_fx(std::string name = "probe", int input_count = 1)
      : light_fx(std::move(name), "probe_fx", input_count) {}
  void init_gl() override { ++init_gl_calls; }
  void free_gl() override { ++free_gl_calls; }
  void render(int width, int height) override {
    ++render_calls;
    last_width = width;
    last_height = height;
  }
  void post_render() override { ++post_render_calls; }
  void apply_parameters() override { ++apply_calls; }
  void on_button(int parameter_id) override { pressed.push_back(parameter_id); }
  using light_fx::add_parameter;

  int init_gl_calls = 0;
  int free_gl_calls = 0;
  int render_calls = 0;
  int post_render_calls = 0;
  int apply_calls = 0;
  int last_width = 0;
  int last_height = 0;
  std::vector<int> pressed;
};

// A texture that is valid without a GL context: it wraps a GL name made elsewhere.
inline gl::texture_rectangle external_texture(GLuint id, int width = 8, int height = 4) {
  return gl::texture_rectangle(GL_RGBA8, id, width, height, 0);
}

inline fx_gl_registry& registry() { return *singleton<fx_gl_registry>::get_instance(); }

// The effect's saved block as text, and a block read from text.
inline std::string saved_text(const light_fx& fx) {
  std::ostringstream out;
  fx.write(out);
  return out.str();
}
inline void load_text(light_fx& fx, const std::string& block) {
  std::istringstream in(block);
  fx.read(in);
}

}  // namespace oxel::media::fx::test

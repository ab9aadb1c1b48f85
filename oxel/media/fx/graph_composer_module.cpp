/*
 * Composes the pictures on the input slots into one texture by drawing them one over another in a
 * framebuffer with OpenGL blending. Process gathers the linked pictures with their modes and
 * opacities, sizes the output to the largest width and height among them, and draws them in slot
 * order through one transform effect, created on demand. The blend state and vertex colour for a
 * source have to be set before the effect is applied to it. Blend state, projection and viewport
 * are saved or pushed before drawing and put back after it.
 */
#include "oxel/media/fx/graph_composer_module.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>

#include "oxel/gl/engine.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/transform_fx.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr const char* element = "graph_composer_module";
constexpr const char* blend_fx_name = "transform_3D";
constexpr std::int32_t mix = 1;

// One source to compose: its picture, blend mode and opacity.
struct source {
  gl::texture_rectangle picture;
  int mode = mix;
  float opacity = 1.0f;
};

// The blend state in force before the composer draws, put back after it.
class blend_state {
 public:
  // Reads the equations and factors for colour and alpha separately, because GL lets them differ
  // and apply_blend_mode does set a separate alpha equation.
  blend_state() {
    enabled_ = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation_rgb_);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equation_alpha_);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source_rgb_);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination_rgb_);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &source_alpha_);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destination_alpha_);
  }
  ~blend_state() {
    glBlendFuncSeparate(static_cast<GLenum>(source_rgb_), static_cast<GLenum>(destination_rgb_),
                        static_cast<GLenum>(source_alpha_), static_cast<GLenum>(destination_alpha_));
    glBlendEquationSeparate(static_cast<GLenum>(equation_rgb_), static_cast<GLenum>(equation_alpha_));
    if (enabled_ == GL_TRUE) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
  }
  blend_state(const blend_state&) = delete;
  blend_state& operator=(const blend_state&) = delete;

 private:
  GLboolean enabled_ = GL_FALSE;
  GLint equation_rgb_ = GL_FUNC_ADD, equation_alpha_ = GL_FUNC_ADD;
  GLint source_rgb_ = GL_ONE, destination_rgb_ = GL_ZERO, source_alpha_ = GL_ONE, destination_alpha_ = GL_ZERO;
};

std::shared_ptr<light_fx> make_blend_fx() {
  light_fx_factory& factory = *singleton<light_fx_factory>::get_instance();
  // Asked every frame until it exists: a factory without the effect is
  // passed over quietly rather than logged each frame.
  return factory.knows(blend_fx_name) ? factory.create_fx(blend_fx_name) : nullptr;
}

}  // namespace

// The effect isn't made here: process asks for it, so a module can exist before the factory knows
// the effect.
graph_composer_module::graph_composer_module(std::string name) : graph_module(std::move(name)) {}

graph_composer_module::~graph_composer_module() { blend_fx_.reset(); }

const std::vector<auto_parameter_selection::item>& graph_composer_module::blend_mode_choices() {
  static const std::vector<auto_parameter_selection::item> choices = {
      {1, "Mix"},
      {2, "Add"},
      {3, "Sub"},
      {4, "Sub Reverse"},
      {5, "Maximum"},
      {6, "Minimum"},
      {7, "Mix Alpha"},
      {8, "Multiply"},
      {9, "Screen"},
      {10, "Overlay"},
      {11, "Soft-Light"},
      {12, "Hard-Light"},
      {13, "Multiply + Mix Alpha"},
      {14, "Multiply + Mix Alpha 2"},
      {15, "Color"},
      {16, "Color Dodge"},
      {17, "Color Burn"},
      {18, "Linear Burn"},
      {19, "Divide"},
      {20, "Difference"},
      {21, "Screen Alpha"},
      {22, "Exclusion"},
      {23, "Hue"},
      {24, "Saturation"},
      {25, "Luminosity"},
  };
  return choices;
}

void graph_composer_module::create_slots() {
  for (std::int32_t id = 0; id < source_count; ++id)
    input_slots.push_back(graph::graph_slot::of_type(id, graph::graph_data_type::texture, "", false, id < 2));
  output_slots.push_back(graph::graph_slot::of_type(output_slot, graph::graph_data_type::texture, "", true));
}

// Ids must not overlap: modes take 0 to 23, opacities 25 to 48 and the quantity 50. For n = 3 the
// mode is 2 and the opacity 27.
void graph_composer_module::create_auto_parameters() {
  std::vector<auto_parameter_selection::item> quantities;
  for (std::int32_t n = 2; n <= source_count; ++n) quantities.push_back({n, std::to_string(n) + " Sources"});
  add_auto_parameter(std::make_unique<auto_parameter_selection>("Source Quantity", source_quantity_id,
                                                                std::move(quantities), 2));
  for (int n = 1; n <= source_count; ++n) {
    add_auto_parameter(std::make_unique<auto_parameter_selection>("Blend Mode " + std::to_string(n), n - 1,
                                                                  blend_mode_choices(), mix));
    add_auto_parameter(
        std::make_unique<auto_parameter_float>("value " + std::to_string(n), n + source_count, 1.0f, 1.0f, 0.0f, 1.0f));
  }
  // Hides the parameters of sources 3 to 24 from the start, as the quantity begins at 2.
  update_source_visibility();
}

void graph_composer_module::on_editable_parameter_change(int parameter_id) {
  // The modes and opacities are read every frame.
  if (parameter_id == source_quantity_id) update_source_visibility();
}

void graph_composer_module::update_source_visibility() {
  const auto_parameter_selection* quantity = get_auto_parameter_selection(source_quantity_id);
  if (quantity == nullptr) return;
  // Missing slots or parameters are passed over, and a parameter counts only if its id equals the
  // one asked for. With a quantity of 3, inputs 0 to 2 are shown together with mode ids 0 to 2 and
  // opacity ids 25 to 27.
  for (int i = 0; i < source_count; ++i) {
    const bool shown = i < quantity->value;
    if (graph::graph_slot* slot = find_slot(i)) slot->visibility = shown;
    if (auto_parameter* mode = find_auto_parameter(i); mode != nullptr && mode->get_id() == i) mode->is_visible = shown;
    if (auto_parameter* opacity = find_auto_parameter(i + first_opacity_id);
        opacity != nullptr && opacity->get_id() == i + first_opacity_id)
      opacity->is_visible = shown;
  }
  layout_changed = true;
}

void graph_composer_module::apply_blend_mode(int mode, float opacity) {
  const float o = opacity;
  std::array<float, 4> colour{1.0f, 1.0f, 1.0f, o};
  GLenum equation = GL_FUNC_ADD;
  GLenum source_factor = GL_SRC_ALPHA;
  GLenum destination_factor = GL_ONE_MINUS_SRC_ALPHA;
  // Colour adds and alpha keeps the larger value unless the mode says
  // otherwise; a value outside the list keeps these settings.
  switch (mode) {
    case 2: destination_factor = GL_ONE; break;
    // Takes the source away from what is composed so far: destination 0.8 and source 0.5 at alpha
    // 1 give 0.3. Mode 4 subtracts the other way round, so the same values fall below zero and
    // clamp to 0.
    case 3: equation = GL_FUNC_REVERSE_SUBTRACT; destination_factor = GL_ONE; break;
    case 4: equation = GL_FUNC_SUBTRACT; destination_factor = GL_ONE; break;
    case 5:
    case 6:
      // GL_MAX and GL_MIN ignore the blend factors, so opacity can't work through the source alpha
      // and is put into the colour channels instead.
      equation = mode == 5 ? GL_MAX : GL_MIN;
      destination_factor = GL_ONE;
      colour = {o, o, o, 1.0f};
      break;
    // Opacity scales all four channels here, because the source factor no longer multiplies by
    // alpha.
    case 7: source_factor = GL_ONE; colour = {o, o, o, o}; break;
    case 8: source_factor = GL_DST_COLOR; destination_factor = GL_ZERO; break;
    // Gives s + d * (1 - s): 0.5 over 0.5 makes 0.75.
    case 9: source_factor = GL_ONE; destination_factor = GL_ONE_MINUS_SRC_COLOR; colour = {o, o, o, o}; break;
    case 14: source_factor = GL_DST_COLOR; break;
    default: break;
  }
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  // GL_MAX on alpha ignores the factors set on the next line, so those act on colour alone and a
  // faint source can't lower the alpha already composed.
  glBlendEquationSeparate(equation, GL_MAX);
  glBlendFunc(source_factor, destination_factor);
  if (auto* transform = dynamic_cast<transform_fx*>(blend_fx_.get())) transform->blend_mode = mode;
}

void graph_composer_module::process(float /*dt*/) {
  if (!blend_fx_) blend_fx_ = make_blend_fx();
  const auto_parameter_selection* quantity = get_auto_parameter_selection(source_quantity_id);
  const int count = std::min(quantity != nullptr ? quantity->value : 0, source_count);
  std::vector<source> sources;
  int width = 0;
  int height = 0;
  for (int i = 0; i < count; ++i) {
    const graph::graph_slot* slot = find_slot(i);
    const auto* picture = slot != nullptr ? dynamic_cast<const graph::graph_texture_data*>(slot->value.get()) : nullptr;
    if (picture == nullptr) continue;
    source s;
    s.picture = picture->texture;
    // Looked up by slot index, not by position in the list, so an unlinked input in between
    // doesn't shift the modes and opacities of later sources.
    if (const auto_parameter_selection* mode = get_auto_parameter_selection(i)) s.mode = mode->value;
    if (const auto_parameter_float* opacity = get_auto_parameter_float(i + first_opacity_id)) s.opacity = opacity->value;
    // Width and height grow independently: 1920x1080 with 1280x1440 makes an output of 1920x1440.
    width = std::max(width, s.picture.get_width());
    height = std::max(height, s.picture.get_height());
    sources.push_back(std::move(s));
  }
  auto* transform = dynamic_cast<transform_fx*>(blend_fx_.get());
  if (transform != nullptr && width > 0 && height > 0) {
    output_texture_.allocate(width, height, GL_RGBA);
    framebuffer_.bind();
    framebuffer_.attach_texture(output_texture_, 0);
    framebuffer_.push_viewport(0, 0, width, height);
    gl::engine& engine = *singleton<gl::engine>::get_instance();
    engine.push_ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    // Starts from transparent black, so the GL_MAX equation leaves the largest alpha drawn at a
    // pixel.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    {
      // Has to be built before glEnable to record the caller's state. Its destructor runs at the
      // end of this block, while the framebuffer is still bound.
      const blend_state kept;
      glEnable(GL_BLEND);
      const gl::texture_rectangle empty;
      for (const source& s : sources) {
        apply_blend_mode(s.mode, s.opacity);
        transform->set_input(0, s.picture);
        // The copy is taken anew for each such source, after the ones below it are drawn and
        // before it is, so the third source sees the first two.
        if (transform_fx::is_shader_blend_mode(s.mode)) {
          // The program mixes with what is composed so far.
          backdrop_texture_.copy_from_framebuffer(0, 0, width, height, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
          transform->set_input(1, backdrop_texture_);
        } else {
          // Drops the backdrop that an earlier source may have left in the shared effect.
          transform->set_input(1, empty);
        }
        transform->apply(width, height, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
      }
      // The effect keeps no hold on the sources' pictures between frames.
      transform->set_input(0, empty);
      transform->set_input(1, empty);
      // blend_state doesn't hold the vertex colour that apply_blend_mode changes, so it is set to
      // white by hand.
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    engine.pop_projection();
    engine.pop_modelview();
    framebuffer_.pop_viewport();
    framebuffer_.unbind();
  }
  if (graph::graph_slot* out = find_slot(output_slot))
    out->value = std::make_shared<graph::graph_texture_data>(output_texture_);
}

void graph_composer_module::release() {
  if (blend_fx_) blend_fx_->release_gl_resources();
  graph_module::release();
  output_texture_.reset();
}

void graph_composer_module::write(std::ostream& out) const { write_base(out, element); }

void graph_composer_module::read(std::istream& in) { read_base(in, element); }

void graph_composer_module::register_creator() {
  graph::graph_manager::register_module_creator(
      type, [](const std::string& name) { return std::make_unique<graph_composer_module>(name); });
}

}  // namespace oxel::media::fx

/*
 * Keeps what effects have in common: the parameter list, the input textures, the picture holders
 * and the lifetime of the GL objects. process runs the one-time GL set-up, then render and
 * post_render, while draw renders without that set-up. The holders are made and dropped by init
 * and free_data, apart from the GL objects.
 */
#include "oxel/media/fx/light_fx.h"

#include <GL/glew.h>

#include "oxel/assert.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

light_fx::light_fx(std::string name, std::string class_name, int input_count)
    : name_(std::move(name)), class_name_(std::move(class_name)), input_count_(input_count) {}

// initialised_ keeps its default false, so the copy's first process makes its own GL objects and
// registers it.
light_fx::light_fx(const light_fx& other)
    : time(other.time),
      name_(other.name_),
      class_name_(other.class_name_),
      input_count_(other.input_count_),
      parameters_(other.parameters_),
      ui_id_base_(other.ui_id_base_) {}

// The derived part is already destroyed here, so its free_gl cannot be reached;
// release_gl_resources has to run earlier to free GL objects.
light_fx::~light_fx() {
  free_data();
  if (singleton<fx_gl_registry>::exists()) singleton<fx_gl_registry>::get_instance()->remove(this);
}

std::vector<fx_data*> light_fx::get_input_data() const {
  std::vector<fx_data*> holders;
  holders.reserve(input_data_.size());
  for (const auto& holder : input_data_) holders.push_back(holder.get());
  return holders;
}

void light_fx::init() {
  free_data();
  for (int i = 0; i < input_count_; ++i) input_data_.push_back(std::make_unique<texture_fx_data>());
  output_data_ = std::make_unique<texture_fx_data>();
}

void light_fx::free_data() {
  input_data_.clear();
  output_data_.reset();
}

void light_fx::draw(int width, int height) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  render(width, height);
  // render may have left another matrix mode, and glPopMatrix acts on the current one.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// The returned reference holds only until the list grows again, since that can move the elements.
fx_parameter& light_fx::add_parameter(fx_parameter parameter) {
  parameters_.push_back(std::move(parameter));
  return parameters_.back();
}

fx_parameter* light_fx::find_parameter(int id) {
  for (fx_parameter& p : parameters_)
    if (p.id == id) return &p;
  return nullptr;
}

void light_fx::set_parameter_value(int id, double value, bool apply) {
  fx_parameter* p = find_parameter(id);
  if (p == nullptr) return;
  p->value = value;
  if (apply) apply_parameters();
}

void light_fx::set_parameter_string(int id, const std::string& text, bool apply) {
  for (fx_parameter& p : parameters_) {
    // A parameter of another type with the same id is passed over and the search goes on, unlike
    // in find_parameter.
    if (p.id != id || (p.type != fx_parameter_type::text && p.type != fx_parameter_type::label)) continue;
    p.s_value = text;
    if (apply) apply_parameters();
    return;
  }
}

const fx_parameter* light_fx::lookup_parameter(int id) const {
  for (const fx_parameter& p : parameters_)
    if (p.id == id) return &p;
  return nullptr;
}

fx_parameter light_fx::get_parameter(int id) const {
  if (const fx_parameter* p = lookup_parameter(id)) return *p;
  return fx_parameter("", -1, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, "");
}

double light_fx::get_parameter_value(int id) const {
  const fx_parameter* p = lookup_parameter(id);
  return p != nullptr ? p->value : 0.0;
}

void light_fx::set_parameter(int id, const fx_parameter& parameter) {
  fx_parameter* p = find_parameter(id);
  if (p == nullptr) return;
  *p = parameter;
  p->id = id;
}

std::vector<int> light_fx::get_parameter_ids() const {
  std::vector<int> ids;
  for (const fx_parameter& p : parameters_) ids.push_back(p.id);
  return ids;
}

void light_fx::set_input(int index, const gl::texture& texture) {
  if (!OXEL_ASSERT(index >= 0, "light_fx::set_input : negative input index")) return;
  if (static_cast<std::size_t>(index) >= inputs_.size()) inputs_.resize(static_cast<std::size_t>(index) + 1);
  // Only the texture base part is assigned; members that texture_rectangle adds keep their values
  // in this slot.
  static_cast<gl::texture&>(inputs_[static_cast<std::size_t>(index)]) = texture;
}

void light_fx::init_gl_resources() {
  if (initialised_) return;
  init_gl();
  singleton<fx_gl_registry>::get_instance()->add(this);
  // Set last, so that an init_gl that throws is tried again at the next call.
  initialised_ = true;
}

void light_fx::process(int width, int height) {
  init_gl_resources();
  render(width, height);
  post_render();
}

void light_fx::release_gl_resources() {
  if (!initialised_) return;
  free_gl();
  inputs_.clear();
  singleton<fx_gl_registry>::get_instance()->remove(this);
  // Lets the next process build the GL objects anew; parameters and holders were kept.
  initialised_ = false;
}

}  // namespace oxel::media::fx

/*
 * Draws one built-in model with fixed-function OpenGL, using the first input as its texture. The
 * settings exist twice, as panel parameters and as plain members: apply_parameters copies the
 * parameters into the members and store_parameters copies them back. Rendering uses just the
 * members and a cached triangle list, which is refilled when the chosen model differs from the one
 * last built. Saving and loading work on the members as tagged text, and a successful load ends by
 * storing them so that the panel agrees.
 */
#include "oxel/media/fx/model_3d_fx.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstddef>

#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/builtin_model_tables.h"

namespace oxel::media::fx {

namespace {

constexpr int background_as_alpha_id = 12;
// The ids of a group are consecutive in x, y, z order, because the loops below compute them as
// first id plus axis index: rotation_z is 4 + 2 = 6.
constexpr int first_scale_id = 1;        // scale_x, _y, _z: 1 to 3
constexpr int first_rotation_id = 4;     // 4 to 6
constexpr int first_translation_id = 7;  // 7 to 9
constexpr int perspective_id = 10;
constexpr int current_model_id = 11;
constexpr const char* axes[3] = {"x", "y", "z"};

}  // namespace

model_3d_fx::model_3d_fx() : light_fx(get_display_name(), "model_3d_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("background_as_alpha", background_as_alpha_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  for (int i = 0; i < 3; ++i)
    add_parameter(T(std::string("scale_") + axes[i], first_scale_id + i, fx_parameter_type::slider, 1, -2, 2, 1, ""));
  for (int i = 0; i < 3; ++i)
    add_parameter(
        T(std::string("rotation_") + axes[i], first_rotation_id + i, fx_parameter_type::slider, 0, -10, 10, 0, ""));
  for (int i = 0; i < 3; ++i) {
    // Only z starts away from zero: render uses it as the camera's distance, so 10 places the eye
    // ten units from the origin.
    const double initial = i == 2 ? 10 : 0;
    add_parameter(T(std::string("translation_") + axes[i], first_translation_id + i, fx_parameter_type::slider,
                    initial, -100, 100, initial, ""));
  }
  add_parameter(T("perspective", perspective_id, fx_parameter_type::slider, 60, 0, 100, 60, ""));
  add_parameter(T("current_model", current_model_id, fx_parameter_type::slider, 13, 0, 30, 13, ""));
}

void model_3d_fx::apply_parameters() {
  background_as_alpha = get_parameter(background_as_alpha_id).value > 0.5;
  for (int i = 0; i < 3; ++i) {
    scale[i] = get_parameter(first_scale_id + i).value;
    rotation[i] = get_parameter(first_rotation_id + i).value;
    translation[i] = get_parameter(first_translation_id + i).value;
  }
  perspective = get_parameter(perspective_id).value;
  current_model = detail::to_int(get_parameter(current_model_id).value);
}

void model_3d_fx::store_parameters() {
  set_parameter_value(background_as_alpha_id, background_as_alpha ? 1 : 0, false);
  for (int i = 0; i < 3; ++i) {
    set_parameter_value(first_scale_id + i, scale[i], false);
    set_parameter_value(first_rotation_id + i, rotation[i], false);
    set_parameter_value(first_translation_id + i, translation[i], false);
  }
  set_parameter_value(perspective_id, perspective, false);
  set_parameter_value(current_model_id, current_model, false);
}

// Expands the index table into a flat list with one full vertex per corner, since a corner can
// combine different position, normal and texture indices, which glDrawArrays cannot look up
// separately.
void model_3d_fx::build_model() {
  model_vertices.clear();
  const sg::shape_tables& t = sg::get_builtin_model_tables(current_model);
  // Copies element `index` of `width` floats; an index past the end gives zeros. With width 3,
  // index 2 reads floats 6 to 8 and needs a list of at least 9.
  const auto fetch = [](const std::vector<float>& list, int index, std::size_t width, float* out) {
    const std::size_t at = static_cast<std::size_t>(index) * width;
    for (std::size_t k = 0; k < width; ++k) out[k] = at + width <= list.size() ? list[at + k] : 0.0f;
  };
  // A triangle takes nine indices: three positions, three normals, then three texture coordinates.
  // 18 indices give 2 triangles and 6 vertices; an incomplete last group is ignored.
  for (std::size_t f = 0; f + 9 <= t.triangles.size(); f += 9)
    for (std::size_t c = 0; c < 3; ++c) {
      vertex v{};
      fetch(t.positions, t.triangles[f + c], 3, v.position.data());
      fetch(t.normals, t.triangles[f + 3 + c], 3, v.normal.data());
      fetch(t.texcoords, t.triangles[f + 6 + c], 2, v.texcoord.data());
      model_vertices.push_back(v);
    }
  // Recorded even if the tables gave no triangles, so an empty model is not rebuilt at every
  // frame.
  built_model = current_model;
}

void model_3d_fx::render(int /*width*/, int /*height*/) {
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  // Without a valid input the target is left as it was, not even cleared.
  if (input == nullptr) return;
  if (current_model != built_model) build_model();
  const GLboolean depth_was_on = glIsEnabled(GL_DEPTH_TEST);
  glEnable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The value is the vertical field of view in degrees. Zero selects the orthographic box, where
  // depths outside -1 to 1 are clipped.
  if (perspective != 0.0) gluPerspective(perspective, 1.0, 0.001, 500.0);
  else glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The z translation acts only here, as the eye's position, so in the orthographic view it has no
  // effect.
  if (perspective > 0.0) gluLookAt(0, 0, translation[2], 0, 0, 0, 0, 1, 0);
  // OpenGL applies the last call to a vertex first: the model is turned about z, y and x, then
  // scaled, then moved. Reordering these calls changes the picture.
  glTranslated(translation[0], translation[1], 0);
  glScaled(scale[0], scale[1], scale[2]);
  // Rotations are in whole turns: 0.25 gives 90 degrees.
  glRotated(rotation[0] * 360.0, 1, 0, 0);
  glRotated(rotation[1] * 360.0, 0, 1, 0);
  glRotated(rotation[2] * 360.0, 0, 0, 1);

  // The rectangle texture is addressed in pixels: the unit coordinates of
  // the model are scaled to the input's size.
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glScaled(input->get_width(), input->get_height(), 1);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, input->get_id());
  // GL_REPLACE shows the texture's colour whatever the current colour is; GL_MODULATE, OpenGL's
  // default, is put back after the draw.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  if (!model_vertices.empty()) {
    // Keeps the caller's array pointers and enables, which the pop after the draw restores.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const vertex* first = model_vertices.data();
    constexpr GLsizei stride = sizeof(vertex);
    glTexCoordPointer(2, GL_FLOAT, stride, first->texcoord.data());
    glNormalPointer(GL_FLOAT, stride, first->normal.data());
    glVertexPointer(3, GL_FLOAT, stride, first->position.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(model_vertices.size()));
    glPopClientAttrib();
  }
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glDisable(GL_TEXTURE_RECTANGLE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // A pop acts on the stack of the current matrix mode. The texture matrix is still selected here,
  // so it goes first, and the sequence ends in modelview mode.
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  if (!depth_was_on) glDisable(GL_DEPTH_TEST);
}

void model_3d_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<alpha> " << (background_as_alpha ? 1 : 0) << " </alpha> ";
  for (const auto& [tag, values] :
       {std::pair<const char*, const double*>{"scale_", scale}, {"rotation_", rotation}, {"translation_", translation}})
    for (int i = 0; i < 3; ++i)
      out << "<" << tag << axes[i] << "> " << fx_utils::savable(values[i]) << " </" << tag << axes[i] << "> ";
  out << "<perspective> " << fx_utils::savable(perspective) << " </perspective> ";
  out << "<current_model> " << current_model << " </current_model> ";
  detail::write_record_close(out, get_class_name());
}

void model_3d_fx::read(std::istream& in) {
  // The returned function refers to the member itself, not to the parameter of this lambda, so it
  // stays valid while the record is read.
  const auto number = [](double& member) { return [&member](std::istream& s) { s >> member; }; };
  std::vector<detail::record_field> fields = {
      {"alpha",
       [this](std::istream& s) {
         int v = 0;
         // The flag changes only if a number could be parsed.
         if (s >> v) background_as_alpha = v != 0;
       }},
      {"perspective", number(perspective)},
      {"current_model", [this](std::istream& s) { s >> current_model; }},
  };
  for (int i = 0; i < 3; ++i) {
    fields.push_back({std::string("scale_") + axes[i], number(scale[i])});
    fields.push_back({std::string("rotation_") + axes[i], number(rotation[i])});
    fields.push_back({std::string("translation_") + axes[i], number(translation[i])});
  }
  if (!detail::read_record(in, get_class_name(), fields)) return;
  store_parameters();
}

}  // namespace oxel::media::fx

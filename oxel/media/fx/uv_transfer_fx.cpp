/*
 * Redraws an input picture from one model's texture layout into another's, through triangles that
 * take their texture coordinates from the first model and their positions from the second. A draw
 * rebuilds the triangle list when the selected library indices differ from those last used, and
 * remakes the framebuffer and target when the size or sample count changes. It then draws the list
 * into the framebuffer, resolves it and draws the target over the host's output. The panel and the
 * parameter choices number the models by their index in the library's name list, which render uses
 * to look them up again.
 */
#include "oxel/media/fx/uv_transfer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>

#include "oxel/assert.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int model_a_id = 2;
constexpr int model_b_id = 3;
constexpr int quality_id = 4;
// Added to the UI id base for the inner container; it has to stay clear of the parameter ids 2 to
// 4, which are offsets from the same base.
constexpr int uv_container_offset = 90;

struct quality_level {
  const char* name;
  int samples;
};
// The sample count doubles as the combo item's id, so the parameter's value is the count itself:
// "Good - AA 4x" stores 4, not its position 2.
constexpr std::array<quality_level, 5> quality_levels{{
    {"Low - no AA", 0}, {"Ok - AA 2x", 2}, {"Good - AA 4x", 4}, {"High - AA 8x", 8}, {"Ultra - AA 16x", 16}}};

std::vector<std::string> library_names() { return singleton<sg::model_library>::get_instance()->get_model_names(); }

// Clears first, so that repeated calls do not pile up duplicates. The item id is the index into
// names.
void fill_models(fx_parameter& p, const std::vector<std::string>& names) {
  p.combo_items.clear();
  for (std::size_t n = 0; n < names.size(); ++n) p.add_item(names[n], static_cast<int>(n));
}

// The halfedges of a facet, in ring order.
std::vector<std::int32_t> corners_of(const sg::mesh_model& m, std::int32_t facet) {
  std::vector<std::int32_t> out;
  for (sg::mesh_model::element_circulator c(m, m.get_mapped_index(facet)); !c.done(); c.next()) out.push_back(*c);
  return out;
}

// A corner without a texture coordinate gives (0, 0), so its triangle is still emitted and the
// list stays in groups of three.
std::array<float, 2> uv_of(const sg::mesh_model& m, std::int32_t h) {
  if (!m.has_texcoord(h)) return {0.0f, 0.0f};
  const auto& t = m.get_halfedge_texcoord(h);
  return {static_cast<float>(t.x()), static_cast<float>(t.y())};
}

}  // namespace

uv_transfer_fx::uv_transfer_fx() : light_fx(get_display_name(), "uv_transfer_fx", 1) {
  namespace kind = fx_parameter_type;
  // Both model combos start without items; refresh_parameter_choices fills them from the library
  // later.
  add_parameter(fx_parameter("model_A", model_a_id, kind::combo, 0.0, 0.0, 100.0, 0.0, ""));
  add_parameter(fx_parameter("model_B", model_b_id, kind::combo, 0.0, 0.0, 100.0, 0.0, ""));
  fx_parameter quality("Quality", quality_id, kind::combo, 4.0, 0.0, 16.0, 4.0, "");
  for (const quality_level& q : quality_levels) quality.add_item(q.name, q.samples);
  add_parameter(std::move(quality));
}

uv_transfer_fx::~uv_transfer_fx() = default;

// The triangle list is plain memory and stays. The next render finds no framebuffer and makes both
// objects again.
void uv_transfer_fx::free_gl() {
  target.reset();
  framebuffer.reset();
}

// Queries the GL, so a context must be current. With a limit of 8, a wanted 16 returns 8 and a
// wanted 4 returns 4.
int uv_transfer_fx::get_sample_count() const {
  const int wanted = std::max(0, static_cast<int>(get_parameter(quality_id).value));
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  if (wanted <= most) return wanted;
  // Static, so the warning appears once per process, not once per effect or frame.
  static bool told = false;
  if (!told)
    log_warning.begin_message("fx") << "uv_transfer_fx : quality of " << wanted << " samples is more than the "
                                    << most << " this GL offers; drawing with " << most << log_end;
  told = true;
  return most;
}

void uv_transfer_fx::build_transfer_mesh(const sg::mesh_model& a, const sg::mesh_model& b) {
  transfer_mesh.clear();
  if (!OXEL_ASSERT(!a.get_texcoords().empty() && !b.get_texcoords().empty() &&
                       a.get_texcoords().size() == b.get_texcoords().size(),
                   "!uvs_A.empty() && !uvs_B.empty() && uvs_A.size() == uvs_B.size()"))
    return;
  const std::int32_t facets = std::min(a.get_facet_count(), b.get_facet_count());
  for (std::int32_t f = 0; f < facets; ++f) {
    const std::vector<std::int32_t> ca = corners_of(a, f);
    const std::vector<std::int32_t> cb = corners_of(b, f);
    // Facets whose corner counts differ between the models are cut to the smaller count, so both
    // index lists stay in range.
    const std::size_t n = std::min(ca.size(), cb.size());
    // A fan around corner 0: five corners give (0,1,2), (0,2,3), (0,3,4), nine vertices. Writing k
    // + 1 < n rather than k < n - 1 keeps n = 0 from wrapping round; fewer than three corners give
    // nothing.
    for (std::size_t k = 1; k + 1 < n; ++k)
      for (const std::size_t i : {std::size_t{0}, k, k + 1}) {
        const std::array<float, 2> pb = uv_of(b, cb[i]);
        transfer_mesh.push_back({uv_of(a, ca[i]), {0.0f, 0.0f, 1.0f}, {pb[0], pb[1], 0.0f}});
      }
  }
}

void uv_transfer_fx::render(int width, int height) {
  const auto& inputs = get_inputs();
  if (inputs.empty() || !inputs[0].is_valid() || width <= 0 || height <= 0) return;
  const gl::texture_rectangle& input = inputs[0];
  // Held to 0 before the cast, because converting a negative double to an unsigned integer is
  // undefined.
  const auto wanted_a = static_cast<std::uint32_t>(std::max(0.0, get_parameter(model_a_id).value));
  const auto wanted_b = static_cast<std::uint32_t>(std::max(0.0, get_parameter(model_b_id).value));
  // Only a changed selection builds the list: both left at 0 from creation draw the cleared picture.
  if (wanted_a != model_a || wanted_b != model_b) {
    // Remembered before the lookup, so a selection that finds no models is not looked up again on
    // every frame.
    model_a = wanted_a;
    model_b = wanted_b;
    const std::vector<std::string> names = library_names();
    if (model_a < names.size() && model_b < names.size()) {
      auto* library = singleton<sg::model_library>::get_instance();
      const sg::mesh_model* a = library->find_model(names[model_a]);
      const sg::mesh_model* b = library->find_model(names[model_b]);
      if (OXEL_ASSERT(a != nullptr && b != nullptr, "model_A != 0 && model_B != 0")) build_transfer_mesh(*a, *b);
    }
  }
  const int samples = get_sample_count();
  // Compared with the capped count, not the wanted one; otherwise a quality above the GL's limit
  // would rebuild the framebuffer on every draw.
  if (!framebuffer || framebuffer->get_samples() != samples || !target.is_valid() || target.get_width() != width ||
      target.get_height() != height) {
    framebuffer = std::make_unique<gl::framebuffer>(samples);
    target.reset();
    target.allocate(width, height, GL_RGB8);
  }
  framebuffer->bind();
  framebuffer->attach_texture(target, 0);
  framebuffer->push_viewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Maps the unit square to the whole viewport, so B's texture coordinates serve directly as
  // positions; parts outside 0 to 1 are clipped.
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_MULTISAMPLE);
  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, input.get_id());
  const auto tw = static_cast<float>(input.get_width());
  const auto th = static_cast<float>(input.get_height());
  const bool flipped = input.get_flip();
  glBegin(GL_TRIANGLES);
  for (const vertex& v : transfer_mesh) {
    // Rectangle textures are addressed in texels, hence the scaling by size. For v = 0.25 and a
    // height of 400 this gives 100, or 300 when the input is flipped.
    glTexCoord2f(v.tex_coord[0] * tw, (flipped ? 1.0f - v.tex_coord[1] : v.tex_coord[1]) * th);
    glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
    glVertex3f(v.position[0], v.position[1], v.position[2]);
  }
  glEnd();
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  framebuffer->pop_viewport();
  // Must come before the target is drawn below, since the samples have to be combined into the
  // texture first.
  framebuffer->resolve();
  framebuffer->unbind();

  // The result over the host's target.
  glBindTexture(GL_TEXTURE_RECTANGLE, target.get_id());
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  // Still uses the unit projection set above, which is why the matrices are popped only after this
  // draw.
  gl::draw_unit_quad_in_texels(w, h);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glDisable(GL_TEXTURE_RECTANGLE);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void uv_transfer_fx::build_panel(oglui::container& panel, bool single_column) {
  panel.delete_all_items(false);
  panel.set_layout_mode(1);
  // Held by the unique_ptr while it is filled; release() at the end passes ownership to the panel.
  auto inner = std::make_unique<oglui::widget>("", get_ui_id_base() + uv_container_offset, true, false, true);
  if (single_column) panel.set_max_size(160, 700);
  else inner->set_layout_mode(0);
  light_fx::build_panel(*inner, single_column);
  if (singleton<light_fx_factory>::get_instance()->scene != nullptr) {
    const std::vector<std::string> names = library_names();
    // The combos exist only once the base class has built its items into inner. Selection goes by
    // id, the library index that render last used.
    for (const auto& [id, member] : {std::pair{model_a_id, model_a}, std::pair{model_b_id, model_b}}) {
      auto* list = dynamic_cast<oglui::combo*>(inner->find_item(get_ui_id_base() + id, oglui::type_combo));
      if (list == nullptr) continue;
      if (list->get_item_count() != static_cast<int>(names.size())) {
        list->clear();
        for (std::size_t n = 0; n < names.size(); ++n) list->add_item(oglui::combo_item(names[n], static_cast<int>(n)));
      }
      list->set_selected_by_id(static_cast<int>(member));
    }
  }
  panel.add_item(inner.release());
}

// Without a scene the choices stay as they are and the library is not asked.
void uv_transfer_fx::refresh_parameter_choices() {
  if (singleton<light_fx_factory>::get_instance()->scene == nullptr) return;
  const std::vector<std::string> names = library_names();
  for (fx_parameter& p : *get_parameters()) {
    if (p.id == model_a_id || p.id == model_b_id) fill_models(p, names);
    if (p.id == quality_id) {
      p.combo_items.clear();
      for (const quality_level& q : quality_levels) p.add_item(q.name, q.samples);
    }
  }
}

}  // namespace oxel::media::fx

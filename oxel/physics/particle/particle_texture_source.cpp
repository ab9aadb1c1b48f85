/*
 * Copies an OpenGL texture from the input slot into a pixel buffer shared with CUDA, runs an entry
 * point over it with the chosen filter, and publishes the resulting texture data on the output
 * slot. The filter struct ties the class together: user edits and the saved stream write it, the
 * parameter controls mirror it, and process hands it to CUDA. The GPU buffers are built inside
 * process when first needed or when the picture size changes. One release routine serves the
 * destructor, a missing input and a failed setup.
 */
#include "oxel/physics/particle/particle_sources.h"

#include <GL/glew.h>

#include <memory>
#include <string>

#include "kernels/cuda/device_buffers.h"
#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_data.h"
#include "oxel/log_stream.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"
#include "platform/cuda/memory.h"

namespace oxel::physics::particle {
namespace {

namespace pc = platform::cuda;

constexpr const char* texture_source_file = "oxel/physics/particle/particle_texture_source_impl";

// Reports a mismatch but returns nothing to the caller, so each caller still tests its own
// dynamic_cast before using the value. The pointer must not be null; the callers ensure this
// because a missing parameter gets id -1 and never reaches a branch that calls this.
void check_kind(const auto_parameter* p, const char* kind) {
  if (p->type() == kind) return;
  const std::string expression = std::string("p->type() == \"") + kind + "\"";
  report_assertion(false, expression.c_str(), texture_source_file, __LINE__, nullptr);
}

// Reads the first two components with plain extraction and leaves the third to read_tag_value,
// because write puts the closing tag directly after the last number.
void read_color(std::istream& in, cuda_kernels::float3& c, const char* close) {
  in >> c.x >> c.y;
  read_tag_value(in, close, c.z, texture_source_file);
}

}  // namespace

// These defaults have to stand before create_auto_parameters runs, since the controls take their
// starting values from filter. Mode 0 means no filtering, and the colour thresholds span the full
// range from 0 to 1.
particle_texture_source::particle_texture_source() {
  filter.mode = 0;
  filter.low = {0.0f, 0.0f, 0.0f};
  filter.high = {1.0f, 1.0f, 1.0f};
  filter.distance = 0.0f;
  filter.depth_min = 0.0f;
  filter.depth_max = 2000.0f;
}

// If a pixel buffer still exists, the OpenGL context must be current here, because glDeleteBuffers
// acts on the current context.
particle_texture_source::~particle_texture_source() { release_everything(); }

void particle_texture_source::create_slots() {
  // The slot numbers are fixed keys: process finds its input by id 1 and fills the output whose id
  // is 0.
  input_slots.emplace_back(1, graph::graph_data_type::texture, graph::get_data_type_name(graph::graph_data_type::texture),
                           "", false, true);
  output_slots.emplace_back(0, particle_data_type::cuda_texture,
                            get_particle_data_type_name(particle_data_type::cuda_texture), "", true, true);
}

void particle_texture_source::create_auto_parameters() {
  // The item values are the numbers stored in filter.mode, compared in process and written to the
  // stream, so renumbering them changes the meaning of saved data. The parameter ids (0, 1, 5, 9,
  // 10, 11) are likewise repeated in the visibility, change and update methods; a new parameter
  // needs a branch there too.
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Filter Mode", 0,
      std::vector<auto_parameter_selection::item>{{0, "None"}, {1, "Threshold"}, {2, "Distance"}, {3, "Depth"}},
      static_cast<std::int32_t>(filter.mode)));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Depth minimum threshold", 11, filter.depth_min,
                                                            filter.depth_min, 0.0f, 5000.0f));
  add_auto_parameter(
      std::make_unique<auto_parameter_color_picker>("Low Threshold", 1, filter.low.x, filter.low.y, filter.low.z));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Depth maximum threshold", 10, filter.depth_max,
                                                            filter.depth_max, 0.0f, 5000.0f));
  add_auto_parameter(
      std::make_unique<auto_parameter_color_picker>("High Threshold", 5, filter.high.x, filter.high.y, filter.high.z));
  add_auto_parameter(
      std::make_unique<auto_parameter_float>("Distance", 9, filter.distance, filter.distance, 0.0f, 1.0f));
  // Has to come after the additions, because parameters that cannot be found are skipped silently.
  show_parameters_of_mode();
}

void particle_texture_source::show_parameters_of_mode() {
  const auto mode = static_cast<std::int32_t>(filter.mode);
  // Without a label the parameter keeps its present name; only ids 1 and 5 are renamed as the mode
  // changes.
  const auto show = [this](int id, bool visible, const char* label = nullptr) {
    auto_parameter* p = find_auto_parameter(id);
    if (p == nullptr || p->get_id() != id) return;
    p->is_visible = visible;
    if (label != nullptr) p->s_value = label;
  };
  // In mode 1 ids 1 and 5 appear as the low and high threshold. In mode 2 id 1 becomes the
  // reference colour and id 9 the distance, while id 5 is hidden. Mode 0 hides all five.
  show(1, mode >= 1 && mode <= 3, mode == 2 || mode == 3 ? "Reference Color" : "Low Threshold");
  show(5, mode == 1 || mode == 3, mode == 3 ? "Reference Color" : "High Threshold");
  show(9, mode == 2);
  show(10, mode == 3);
  show(11, mode == 3);
}

// Carries a user's edit from the control into filter; the next process call picks it up. An
// unknown parameter becomes id -1 and ends in the assertion.
void particle_texture_source::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 0) {
    check_kind(p, "auto_parameter_selection");
    if (const auto* s = dynamic_cast<const auto_parameter_selection*>(p)) filter.mode = static_cast<std::uint32_t>(s->value);
    show_parameters_of_mode();
    // A mode change alters which controls are visible, which edits of the other parameters do not,
    // so only this branch sets the flag.
    layout_changed = true;
  } else if (id == 1 || id == 5) {
    check_kind(p, "auto_parameter_color_picker");
    if (const auto* c = dynamic_cast<const auto_parameter_color_picker*>(p))
      (id == 1 ? filter.low : filter.high) = {c->value[0], c->value[1], c->value[2]};
  } else if (id == 9 || id == 10 || id == 11) {
    check_kind(p, "auto_parameter_float");
    if (const auto* f = dynamic_cast<const auto_parameter_float*>(p))
      (id == 9 ? filter.distance : id == 10 ? filter.depth_max : filter.depth_min) = f->value;
  } else {
    OXEL_ASSERT(false, "particle_texture_source::on_editable_parameter_change : invalid parameter id");
  }
}

// The opposite direction of on_editable_parameter_change: copies the value in filter back to its
// control.
void particle_texture_source::update_editable_parameter(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 0) {
    if (auto* s = dynamic_cast<auto_parameter_selection*>(p)) {
      s->value = static_cast<std::int32_t>(filter.mode);
      // The displayed name is kept apart from the value and must follow it: mode 2 selects
      // "Distance". A value that no item has leaves the old name in place.
      for (const auto& item : s->items)
        if (item.value == s->value) s->selected_name = item.name;
    }
  } else if (id == 1 || id == 5) {
    const cuda_kernels::float3& c = id == 1 ? filter.low : filter.high;
    if (auto* picker = dynamic_cast<auto_parameter_color_picker*>(p)) picker->value = {c.x, c.y, c.z};
  } else if (id == 9 || id == 10 || id == 11) {
    if (auto* f = dynamic_cast<auto_parameter_float*>(p))
      f->value = id == 9 ? filter.distance : id == 10 ? filter.depth_max : filter.depth_min;
  } else {
    OXEL_ASSERT(false, "particle_texture_source::update_editable_parameter : invalid parameter id");
  }
}

// Can be called repeatedly and on a half-built state, since the handle and the buffer name are
// tested and then reset. The CUDA registration goes first because it refers to the OpenGL buffer
// deleted after it.
void particle_texture_source::release_everything() {
  if (resource_ != nullptr) {
    if (const pc::result r = pc::graphics_unregister_resource(resource_); r != pc::result::success)
      log_error.begin_message("Particle System")
          << "cudaGraphicsUnregisterResource for particles texture source failed. Error :" << static_cast<int>(r)
          << log_end;
    resource_ = nullptr;
  }
  if (pixel_buffer_ != 0) {
    glDeleteBuffers(1, &pixel_buffer_);
    pixel_buffer_ = 0;
  }
  cuda_kernels::free_particle_texture_data_gpu(texture_data_);
}

void particle_texture_source::process(float /*dt*/) {
  const gl::texture_rectangle* texture = nullptr;
  if (const graph::graph_slot* in = find_input(1); in != nullptr && in->value && in->value->is_type(graph::graph_data_type::texture))
    if (const auto* t = dynamic_cast<const graph::graph_texture_data*>(in->value.get())) texture = &t->texture;
  // The product is taken in 64 bits so that large sides cannot overflow an int.
  if (texture == nullptr || !texture->is_valid() ||
      static_cast<std::int64_t>(texture->get_width()) * texture->get_height() <= 0) {
    release_everything();
    return;
  }
  const bool depth = filter.mode == 3;
  // A picture of the other kind keeps the last output.
  if (static_cast<GLenum>(texture->get_format()) != (depth ? GL_RG : GL_RGBA)) return;
  const auto width = static_cast<std::uint32_t>(texture->get_width());
  const auto height = static_cast<std::uint32_t>(texture->get_height());
  // The test for buffer 0 forces a rebuild on the first run and after any release, whatever sizes
  // texture_data_ still holds.
  if (width != texture_data_.width || height != texture_data_.height || pixel_buffer_ == 0) {
    release_everything();
    glGenBuffers(1, &pixel_buffer_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pixel_buffer_);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * (depth ? 2 : 4), nullptr,
                 GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    cuda_kernels::alloc_particle_texture_data_gpu(texture_data_, width, height);
    // Registered once per buffer, not per frame; the handle stays valid until release_everything
    // unregisters it.
    if (pc::graphics_gl_register_buffer(resource_, pixel_buffer_, pc::register_flags_none) != pc::result::success) {
      // Cleared so that the release below does not try to unregister a handle that was never
      // obtained.
      resource_ = nullptr;
      log_error.begin_message("Particle System")
          << "cudaGraphicsGLRegisterBuffer of module '" << get_module_name() << "' : failed." << log_end;
      release_everything();
      return;
    }
  }
  framebuffer_.bind();
  // Read only: the input texture is attached, not drawn into.
  framebuffer_.attach_texture(const_cast<gl::texture_rectangle&>(*texture), 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // While a pack buffer is bound, the null pointer given to glReadPixels means offset 0 in that
  // buffer, so the pixels do not pass through host memory.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixel_buffer_);
  GLint pack_alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  // Rows must be packed without padding to fit the allocated size. At width 641 a two-byte row
  // takes 1282 bytes; an alignment of 4 would stretch it to 1284 and run past the end. The
  // previous alignment is restored after the read.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), depth ? GL_RG : GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
  // Left bound, the buffer would also catch later pixel reads made elsewhere.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  framebuffer_.detach_texture(0);
  framebuffer_.unbind();
  if (texture_data_.valid_count != nullptr) {
    // Without a filter every pixel counts, so 640 x 480 gives 307200; the filtering modes start
    // from 0. The value must be on the device before the entry point runs.
    const std::uint32_t count = filter.mode == 0 ? width * height : 0;
    pc::memcpy_host_to_device(reinterpret_cast<pc::device_ptr>(texture_data_.valid_count), &count, sizeof(count));
  }
  if (depth)
    cuda_kernels::particle_depth_texture_source_init_texture_data_entry_point(resource_, texture_data_, filter);
  else
    cuda_kernels::particle_texture_source_init_texture_data_entry_point(resource_, texture_data_, filter);
  // The output receives the address of the member texture_data_, so this module must outlive any
  // use of that pointer.
  for (graph::graph_slot& s : output_slots)
    if (s.slot_id == 0) s.value = std::make_shared<particle_texture_graph_data>(&texture_data_);
}

// The tag names must match those compared in read, and the base class's data is nested in its own
// element so that read can hand it to the base class.
void particle_texture_source::write(std::ostream& out) const {
  out << "<particle_texture_source>\n<base>\n";
  particle_source_module::write(out);
  out << "\n</base>\n<filtering_mode>\n" << static_cast<std::int32_t>(filter.mode) << "</filtering_mode>\n"
      << "<filtering_low_threshold>\n" << filter.low.x << ' ' << filter.low.y << ' ' << filter.low.z
      << "</filtering_low_threshold>\n<filtering_high_threshold>\n" << filter.high.x << ' ' << filter.high.y << ' '
      << filter.high.z << "</filtering_high_threshold>\n<filtering_distance>\n" << filter.distance
      << "</filtering_distance>\n</particle_texture_source>\n";
}

// Changes filter only and touches no control. A tag that does not occur leaves its value as it
// was.
void particle_texture_source::read(std::istream& in) {
  read_particle_element(in, "particle_texture_source",
                        {{"<base>", [this](std::istream& s) { particle_source_module::read(s); }}},
                        [this](std::istream& s, const std::string& token) {
                          if (token == "<filtering_mode>") {
                            std::int32_t mode = 0;
                            read_tag_value(s, "</filtering_mode>", mode, texture_source_file);
                            filter.mode = static_cast<std::uint32_t>(mode);
                          } else if (token == "<filtering_low_threshold>") {
                            read_color(s, filter.low, "</filtering_low_threshold>");
                          } else if (token == "<filtering_high_threshold>") {
                            read_color(s, filter.high, "</filtering_high_threshold>");
                          } else if (token == "<filtering_distance>") {
                            read_tag_value(s, "</filtering_distance>", filter.distance, texture_source_file);
                          }
                        });
}

}  // namespace oxel::physics::particle

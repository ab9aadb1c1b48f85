/*
 * Merges up to four input pictures into one RGBA picture, or spreads one picture's channels over
 * four outputs, with shared fragment programs run on the GPU. In both modules process() takes
 * pictures from the input slots, settles a render size, draws through the base's render_pass() and
 * hands the result on with publish(). An early return publishes nothing, so the output slots keep
 * what they held before. Slots, the size parameters and the inner part of the saved record come
 * from the image-processing base, which each override calls alongside its own work.
 */
#include "oxel/graph/graph_base_module/graph_fx_modules_impl.h"

#include <GL/glew.h>

#include <memory>

#include "oxel/gl/state_keeper.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/rgba_shader_sources.h"
#include "platform/window/window.h"

namespace oxel::graph {

namespace {

constexpr auto texture_type = graph_data_type::texture;

// The picture a slot holds; none (invalid) for another value or an empty slot.
gl::texture_rectangle texture_of(const graph_slot* slot) {
  // An empty slot needs no test of its own: dynamic_cast on a null pointer gives null, so it ends
  // at the default texture just as a value of another kind does.
  if (slot != nullptr)
    if (const auto* picture = dynamic_cast<const graph_texture_data*>(slot->value.get())) return picture->texture;
  return {};
}

// The class element around the image-processing element and the module base.
void read_wrapped(std::istream& in, const char* open, const char* close, graph_image_processing_module& m) {
  // The position is kept so that a record without the opening tag can be handed back unread. The
  // stream is cleared before seeking, because seekg does nothing while the fail bit is set.
  const std::istream::pos_type at = in.tellg();
  std::string token;
  if (!(in >> token) || token != open) {
    in.clear();
    in.seekg(at);
    return;
  }
  // The qualified name bypasses virtual dispatch. A plain m.read(in) would reach the derived
  // override, which calls this function again and would look for the opening tag a second time.
  m.graph_image_processing_module::read(in);
  expect_record_token(in, close, m);
}

// The shared programs are compiled by the first constructor that runs with a
// GL context; modules are also made without one (files read by tools, tests),
// and then the first frame that draws compiles them.
bool can_compile_programs() { return ::platform::window::get_current_context() != nullptr; }

}  // namespace

// ---- Combiner ----

graph_rgba_combiner_module::graph_rgba_combiner_module(std::string name)
    : graph_image_processing_module(std::move(name)) {
  if (can_compile_programs()) load_combine_programs();
}

void graph_rgba_combiner_module::create_slots() {
  // Input ids 0 to 3 are also the channel indexes that process() loops over, so the two must stay
  // in step. The base then adds the output slot.
  for (std::int32_t id = 0; id < 4; ++id) input_slots.push_back(graph_slot::of_type(id, texture_type, "", false));
  graph_image_processing_module::create_slots();
}

void graph_rgba_combiner_module::create_auto_parameters() {
  graph_image_processing_module::create_auto_parameters();
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Perform RGB->Luma Conversion", 3, false));
}

// The base goes first because it handles parameters 0 and 1. Parameter 3 is copied into a field,
// which is what process() reads to pick its program.
void graph_rgba_combiner_module::on_editable_parameter_change(int parameter_id) {
  graph_image_processing_module::on_editable_parameter_change(parameter_id);
  const auto_parameter* p = find_auto_parameter(parameter_id);
  if (p != nullptr && p->id == 3)
    if (const auto* flag = get_auto_parameter_bool(3)) perform_luma_conversion_ = flag->value;
}

void graph_rgba_combiner_module::write(std::ostream& out) const {
  out << "<graph_rgba_combiner_module>\n";
  graph_image_processing_module::write(out);
  out << "</graph_rgba_combiner_module>\n";
}

void graph_rgba_combiner_module::read(std::istream& in) {
  read_wrapped(in, "<graph_rgba_combiner_module>", "</graph_rgba_combiner_module>", *this);
}

// Collects the filled inputs, fills the empty colour channels from their neighbours, then draws
// once with the program that the luma setting selects. Returns without publishing when no input
// holds a valid picture or the size is not positive.
void graph_rgba_combiner_module::process(float /*dt*/) {
  std::array<int, 2> size = start_render_size();
  std::array<gl::texture_rectangle, 4> sources;
  const graph_slot* alpha_slot = find_slot(3);
  // Input 3 counts as soon as it holds a texture value. Otherwise the loops stop at three channels
  // and the program is told to do without alpha.
  const bool use_alpha = alpha_slot != nullptr && alpha_slot->value != nullptr && alpha_slot->value->is_type(texture_type);
  const std::size_t channels = use_alpha ? 4 : 3;
  // The value of channels, one past the last index, stands for "nothing found yet".
  std::size_t first = channels;
  for (std::size_t i = 0; i < channels; ++i) {
    gl::texture_rectangle t = texture_of(find_slot(static_cast<std::int32_t>(i)));
    if (!t.is_valid()) continue;
    if (first == channels) first = i;
    // Only filled inputs reach the size rule. The copies made further down for empty channels come
    // too late to affect the size.
    apply_size_rule(size, t.get_width(), t.get_height());
    sources[i] = t;
  }
  if (first == channels) return;
  // Channels before the first filled one take its picture, and later gaps take the one before
  // them. With only input 1 filled, first is 1 and channels 0 and 2 both become copies of 1. With
  // inputs 0 and 2 filled, channel 1 copies 0. If only input 3 is filled, first is 3 and all three
  // colours take the alpha picture.
  for (std::size_t i = 0; i < first && i < 3; ++i) sources[i] = sources[first];
  for (std::size_t i = first + 1; i < 3; ++i)
    if (!sources[i].is_valid()) sources[i] = sources[i - 1];
  if (size[0] <= 0 || size[1] <= 0) return;
  // Repeated here because the constructor skips loading when no GL context is current.
  load_combine_programs();
  gl::cg::fragment_program& program = perform_luma_conversion_ ? combine_with_conversion_program : combine_program;
  const gl::enable_state_keeper depth(GL_DEPTH_TEST);
  render_pass(output_texture_, size, true, [&] {
    glDisable(GL_DEPTH_TEST);
    if (program.is_loaded()) {
      for (std::size_t k = 0; k < channels; ++k) {
        // Parameters go in pairs by index: channel k has its texture at 2k and its size at 2k + 1,
        // so channel 2 uses 4 and 5. Index 8 follows the four pairs and carries the alpha switch.
        // Without alpha, 6 and 7 are not set.
        program.set_texture_parameter(static_cast<int>(2 * k), sources[k].get_id());
        program.set_parameter_2f(static_cast<int>(2 * k + 1), static_cast<float>(sources[k].get_width()),
                                 static_cast<float>(sources[k].get_height()));
      }
      program.set_parameter_1f(8, use_alpha ? 1.0f : 0.0f);
      program.bind();
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // This draw supplies the geometry that covers the target. If the program did not load, it
    // still runs and the output is channel 0's picture unchanged.
    sources[0].draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    if (program.is_loaded()) program.unbind();
  });
  publish(texture_output_slot, output_texture_);
}

// ---- Splitter ----

graph_rgba_splitter_module::graph_rgba_splitter_module(std::string name)
    : graph_image_processing_module(std::move(name)) {
  if (can_compile_programs()) load_split_program();
}

void graph_rgba_splitter_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, texture_type, "", false));
  graph_image_processing_module::create_slots();
  // The base has already added 1000001, so this adds 1000002 to 1000004.
  for (std::int32_t id = texture_output_slot + 1; id <= texture_output_slot + 3; ++id)
    output_slots.push_back(graph_slot::of_type(id, texture_type, "", true));
}

void graph_rgba_splitter_module::write(std::ostream& out) const {
  out << "<graph_rgba_splitter_module>\n";
  graph_image_processing_module::write(out);
  out << "</graph_rgba_splitter_module>\n";
}

void graph_rgba_splitter_module::read(std::istream& in) {
  read_wrapped(in, "<graph_rgba_splitter_module>", "</graph_rgba_splitter_module>", *this);
}

void graph_rgba_splitter_module::process(float /*dt*/) {
  gl::texture_rectangle source = texture_of(find_slot(0));
  if (!source.is_valid()) return;
  // With a single source, the smallest and the largest size are the same, so only the custom
  // policy needs its own case.
  const std::array<int, 2> size = get_render_size_policy() == custom
                                      ? get_custom_size()
                                      : std::array<int, 2>{source.get_width(), source.get_height()};
  if (size[0] <= 0 || size[1] <= 0) return;
  load_split_program();
  const gl::enable_state_keeper depth(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  // One pass per channel, each into its own texture, so the four published pictures do not
  // overwrite one another. The base's output_texture_ is not used here. A channel whose output
  // slot is absent is skipped and costs no pass.
  for (std::size_t c = 0; c < 4; ++c) {
    const auto slot_id = static_cast<std::int32_t>(texture_output_slot + c);
    if (find_slot(slot_id) == nullptr) continue;
    render_pass(channel_textures_[c], size, true, [&] {
      if (split_program.is_loaded()) {
        std::array<float, 4> flag{};
        // The flag picks the channel: for c = 2 it is (0, 0, 1, 0), and the result goes to output
        // 1000003. It changes with each pass, so the parameters are set again inside the loop.
        flag[c] = 1.0f;
        split_program.set_texture_parameter(0, source.get_id());
        split_program.set_parameter_4f(1, flag[0], flag[1], flag[2], flag[3]);
        split_program.bind();
      }
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      source.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
      if (split_program.is_loaded()) split_program.unbind();
    });
    publish(slot_id, channel_textures_[c]);
  }
}

// The creators only construct the module. Its slots and parameters come from create_slots() and
// create_auto_parameters(), which the constructors do not call.
void register_image_module_types() {
  graph_manager::register_module_creator(graph_rgba_combiner_module::type, [](const std::string& name) {
    return std::make_unique<graph_rgba_combiner_module>(name);
  });
  graph_manager::register_module_creator(graph_rgba_splitter_module::type, [](const std::string& name) {
    return std::make_unique<graph_rgba_splitter_module>(name);
  });
}

}  // namespace oxel::graph

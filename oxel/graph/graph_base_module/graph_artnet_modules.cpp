/*
 * Moves values between graph slots and the DMX slots of one shared Art-Net node. One module turns
 * received bytes into a number, one queues a number for sending, and one queues the colours of
 * texture pixels. Parameters are looked up by id and process returns early when one is absent, so
 * the ids given at creation must match those read in process. The user's DMX channel counts from 1
 * while the node is addressed from 0, hence the subtractions of 1. The texture path spans two
 * frames: a step starts one read-back and sends the one started before it.
 */
#include "oxel/graph/graph_base_module/graph_artnet_modules.h"

#include <algorithm>
#include <cmath>

#include "oxel/color_utils.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/io/artnet.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {

// The input and mapping modules test the item value, not its place in the list: 2 means a coarse
// and a fine slot.
std::unique_ptr<auto_parameter_selection> depth_parameter() {
  auto p = std::make_unique<auto_parameter_selection>(
      "Depth", 2, std::vector<auto_parameter_selection::item>{{1, "8 bits"}, {2, "16 bits"}}, 1);
  p->is_expandable = true;
  return p;
}

// The lower limit is fixed at 0, so a parameter with a negative range cannot be made here.
std::unique_ptr<auto_parameter_float> float_parameter(const char* name, int id, float def, float max) {
  return std::make_unique<auto_parameter_float>(name, id, def, def, 0.0f, max);
}

// Takes ids 0 to 2 in all three modules; a module's own parameters start at 3.
void add_common_parameters(graph_module& m) {
  m.add_auto_parameter(std::make_unique<auto_parameter_int>("Universe", 0, 0, 0, 0, 255));
  m.add_auto_parameter(std::make_unique<auto_parameter_int>("DMX channel", 1, 1, 1, 1, 512));
  m.add_auto_parameter(depth_parameter());
}

io::artnet& node() { return *singleton<io::artnet>::get_instance(); }

// Expects a slot counted from 0. The fine slot is filled in at 8 bits as well; channel_depth
// carries the choice between the two.
io::dmx::dmx_value record_for(int first_slot, int depth, double value, double min, double max) {
  io::dmx::dmx_value record;
  record.dmx_channel = first_slot;
  record.dmx_channel_fine = first_slot + 1;
  record.channel_depth = depth;
  record.value = value;
  record.min_value = min;
  record.max_value = max;
  record.is_inverted = false;
  return record;
}

}  // namespace

void graph_artnet_input_module_type::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "(float)", true));
}

void graph_artnet_input_module_type::create_auto_parameters() { add_common_parameters(*this); }

void graph_artnet_input_module_type::process(float /*dt*/) {
  const auto* universe = get_auto_parameter_int(0);
  const auto* channel = get_auto_parameter_int(1);
  const auto* depth = get_auto_parameter_selection(2);
  graph_slot* out = find_slot(0);
  if (universe == nullptr || channel == nullptr || depth == nullptr || out == nullptr) return;
  const io::artnet& n = node();
  // At 16 bits the next slot is added as the low byte: coarse 1 and fine 2 give 1 * 256 + 2 = 258.
  int value = n.get_received_value(universe->value, channel->value - 1);
  // Coarse byte first; the fine byte may be channel 1 of the next universe.
  if (depth->value == 2) value = value * 256 + n.get_received_value(universe->value, channel->value);
  out->value = std::make_shared<graph_numeric_data>(static_cast<float>(value));
}

// The range has ids 4 and 5 here but 3 and 4 in the mapping module, so code that uses these
// numbers cannot be shared between the two.
void graph_artnet_output_module_type::create_auto_parameters() {
  add_common_parameters(*this);
  add_auto_parameter(float_parameter("Value", 3, 0.0f, 100.0f));
  add_auto_parameter(float_parameter("Min value", 4, 0.0f, 100.0f));
  add_auto_parameter(float_parameter("Max value", 5, 100.0f, 100.0f));
}

void graph_artnet_output_module_type::on_editable_parameter_change(int parameter_id) {
  // Both ends are copied whichever of the two changed; an edit of another parameter must not touch
  // the range.
  if (parameter_id != 4 && parameter_id != 5) return;
  auto* value = get_auto_parameter_float(3);
  const auto* min = get_auto_parameter_float(4);
  const auto* max = get_auto_parameter_float(5);
  if (value == nullptr || min == nullptr || max == nullptr) return;
  value->min_value = min->value;
  value->max_value = max->value;
  value->refresh_state = auto_parameter::refresh_value;
}

std::vector<graph_slot> graph_artnet_output_module_type::get_parameter_slots(const auto_parameter& parameter) const {
  std::vector<graph_slot> slots = graph_module::get_parameter_slots(parameter);
  if (parameter.get_id() == 3)
    for (graph_slot& s : slots) s.visibility = true;
  return slots;
}

void graph_artnet_output_module_type::process(float /*dt*/) {
  const auto* universe = get_auto_parameter_int(0);
  const auto* channel = get_auto_parameter_int(1);
  const auto* depth = get_auto_parameter_selection(2);
  const auto* value = get_auto_parameter_float(3);
  const auto* min = get_auto_parameter_float(4);
  const auto* max = get_auto_parameter_float(5);
  if (universe == nullptr || channel == nullptr || depth == nullptr || value == nullptr || min == nullptr ||
      max == nullptr)
    return;
  // Nothing compares with the last step, so an unchanged value is queued again. "DMX channel" 1
  // becomes slot 0.
  node().queue_dmx_write(universe->value,
                         record_for(channel->value - 1, depth->value, value->value, min->value, max->value));
}

void graph_artnet_mapping_module_type::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", false));
}

void graph_artnet_mapping_module_type::create_auto_parameters() {
  add_common_parameters(*this);
  add_auto_parameter(float_parameter("Min value", 3, 0.0f, 100.0f));
  add_auto_parameter(float_parameter("Max value", 4, 100.0f, 100.0f));
  auto mode = std::make_unique<auto_parameter_selection>(
      "Color Mode", 5,
      std::vector<auto_parameter_selection::item>{{1, "Red"}, {2, "RGB"}, {3, "RGBW"}, {4, "RGBWD"}}, 3);
  mode->is_expandable = true;
  add_auto_parameter(std::move(mode));
  add_auto_parameter(float_parameter("X coord", 6, 0.0f, 1920.0f));
  add_auto_parameter(float_parameter("Y coord", 7, 0.0f, 1080.0f));
  add_auto_parameter(float_parameter("Width", 8, 64.0f, 1920.0f));
  add_auto_parameter(float_parameter("Height", 9, 1.0f, 1080.0f));
  // This is the distance from one pixel's first slot to the next pixel's, not a shift of the first
  // slot.
  add_auto_parameter(float_parameter("DMX Offset", 10, 0.0f, 100.0f));
}

// The white share falls to 0 for a pure colour and follows the brightness for a grey: bytes 128,
// 128, 128 have saturation 0 and give 384 / 765, about 0.5.
std::array<double, 5> graph_artnet_mapping_module_type::channel_values(std::uint8_t b, std::uint8_t g,
                                                                       std::uint8_t r) {
  std::array<double, 3> hsv{};
  color_utils::rgb_to_hsv(hsv, r / 255.0, g / 255.0, b / 255.0);
  const double sum = static_cast<double>(r) + g + b;
  return {r / 255.0, g / 255.0, b / 255.0, sum / 765.0 * (1.0 - hsv[1]), std::max({r, g, b}) / 765.0};
}

void graph_artnet_mapping_module_type::process(float /*dt*/) {
  const auto* universe = get_auto_parameter_int(0);
  const auto* channel = get_auto_parameter_int(1);
  const auto* depth = get_auto_parameter_selection(2);
  const auto* min = get_auto_parameter_float(3);
  const auto* max = get_auto_parameter_float(4);
  const auto* mode = get_auto_parameter_selection(5);
  const auto* x = get_auto_parameter_float(6);
  const auto* y = get_auto_parameter_float(7);
  const auto* width = get_auto_parameter_float(8);
  const auto* height = get_auto_parameter_float(9);
  const auto* offset = get_auto_parameter_float(10);
  if (universe == nullptr || channel == nullptr || depth == nullptr || min == nullptr || max == nullptr ||
      mode == nullptr || x == nullptr || y == nullptr || width == nullptr || height == nullptr || offset == nullptr)
    return;
  // Fractions are cut off, so a width of 0.9 becomes 0 and ends the step before a buffer of no
  // size is asked for.
  const int w = static_cast<int>(width->value);
  const int h = static_cast<int>(height->value);
  if (w <= 0 || h <= 0) return;
  int channels = 1;
  if (mode->value == 2) channels = 3;
  if (mode->value == 3) channels = 4;
  if (mode->value == 4) channels = 5;
  // At 16 bits each channel takes a coarse and a fine slot.
  const int slots_per_channel = depth->value == 2 ? 2 : 1;
  // A pixel's slots must not run into the next pixel's, so the offset has a lower bound. RGBW at
  // 16 bits needs 4 * 2 = 8 slots: an offset of 3 is raised to 8, one of 10 leaves two slots free.
  const int stride = std::max(static_cast<int>(offset->value), channels * slots_per_channel);
  const int size = w * h * 3;

  const graph_slot* in = find_slot(0);
  const auto* picture = in != nullptr ? dynamic_cast<const graph_texture_data*>(in->value.get()) : nullptr;
  if (picture != nullptr && picture->texture.is_valid()) {
    gl::texture_rectangle source = picture->texture;
    // Pixels are read from the bound framebuffer, so the texture is attached before the read.
    // Without a valid picture this block is skipped, the buffers do not advance, and the last
    // strip is sent again.
    framebuffer_.bind();
    framebuffer_.attach_texture(source, 0);
    if (!buffers_ || buffers_->get_size() != size) {
      buffers_ = gl::make_pbo_buffer_set(size, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
      // The remembered ids belong to the old set and would let a new, unwritten buffer pass as
      // filled.
      filled_ = {};
    }
    buffers_->bind();
    // With a pixel-pack buffer bound, the null pointer is an offset of 0 into that buffer, not a
    // client address.
    gl::read_pixels(static_cast<int>(x->value), static_cast<int>(y->value), w, h, nullptr, GL_BGR, GL_UNSIGNED_BYTE);
    buffers_->unbind();
    const GLuint written = buffers_->get_current_id();
    // Id 0 marks a free entry, as OpenGL gives no buffer that name. In frame 1 buffer A is noted
    // and B becomes current, so nothing is sent; in frame 2 B is noted and A is sent.
    if (filled_[0] != written && filled_[1] != written) filled_[filled_[0] == 0 ? 0 : 1] = written;
    buffers_->next();
    framebuffer_.unbind();
  }

  // The current buffer holds the previous frame's read-back; one never
  // filled (the first frame of a new set) sends nothing.
  if (!buffers_ || buffers_->get_size() != size) return;
  // The size check above also covers a width or height edited while no picture arrives: the old
  // buffer would be too short for the loop below.
  const GLuint current = buffers_->get_current_id();
  if (current != filled_[0] && current != filled_[1]) return;
  const auto* bytes = static_cast<const std::uint8_t*>(buffers_->map(GL_READ_ONLY));
  if (bytes == nullptr) return;
  io::artnet& n = node();
  for (int p = 0; p < w; ++p) {
    const std::uint8_t* pixel = bytes + static_cast<std::ptrdiff_t>(p) * 3;
    const std::array<double, 5> values = channel_values(pixel[0], pixel[1], pixel[2]);
    for (int j = 0; j < channels; ++j) {
      // With channel 1 and a stride of 8 at 16 bits, green (j = 1) of pixel 2 lands on channel 1 +
      // 16 + 2 = 19, which is slot 18.
      const int slot = channel->value + p * stride + j * slots_per_channel;
      n.queue_dmx_write(universe->value, record_for(slot - 1, depth->value, values[static_cast<std::size_t>(j)],
                                                    min->value, max->value));
    }
  }
  // The pixel pointer ends here, so unmapping has to follow the loop.
  buffers_->unmap();
}

// A further module type of this family needs its own creator here, under its own type number.
void register_artnet_module_types() {
  graph_manager::register_module_creator(graph_artnet_input_module_type::type, [](const std::string& name) {
    return std::make_unique<graph_artnet_input_module_type>(name);
  });
  graph_manager::register_module_creator(graph_artnet_output_module_type::type, [](const std::string& name) {
    return std::make_unique<graph_artnet_output_module_type>(name);
  });
  graph_manager::register_module_creator(graph_artnet_mapping_module_type::type, [](const std::string& name) {
    return std::make_unique<graph_artnet_mapping_module_type>(name);
  });
}

}  // namespace oxel::graph

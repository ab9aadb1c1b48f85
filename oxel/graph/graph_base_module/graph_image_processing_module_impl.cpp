/*
 * Holds what the picture modules share: the render size settings, the off-screen pass and the
 * saved form of both. The size lives in private fields, and the editable parameters mirror them:
 * on_editable_parameter_change() copies a parameter into the fields, update_editable_parameter()
 * copies the fields back. A derived process() starts from start_render_size(), feeds each source
 * through apply_size_rule(), draws with render_pass() and ends with publish().
 */
#include "oxel/graph/graph_base_module/graph_image_processing_module_impl.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>

#include "oxel/assert.h"
#include "oxel/graph/graph_module.h"

namespace oxel::graph {

void graph_image_processing_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(texture_output_slot, graph_data_type::texture, "", true));
}

// Both parameters start from the current fields rather than fixed defaults, so a policy or size
// set before this call shows up in them.
void graph_image_processing_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Render Size policy", 0,
      std::vector<auto_parameter_selection::item>{{source_min, "Source Min"}, {source_max, "Source Max"}, {custom, "Custom"}},
      render_size_policy_));
  auto size = std::make_unique<auto_parameter_float2>(
      "Custom Render Size", 1,
      auto_parameter_float2::components{static_cast<float>(custom_width_), static_cast<float>(custom_height_)},
      auto_parameter_float2::components{1, 1}, auto_parameter_float2::components{4096, 4096},
      std::array<std::string, 2>{"X", "Y"});
  // The size only matters under the custom policy, so it is hidden otherwise. The two handlers
  // below repeat this rule and must agree with it.
  size->is_visible = render_size_policy_ == custom;
  add_auto_parameter(std::move(size));
}

void graph_image_processing_module::on_editable_parameter_change(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  if (p == nullptr) return;
  if (p->id == 0) {
    OXEL_ASSERT(p->type() == "auto_parameter_selection", "the render size policy is a selection");
    if (const auto* policy = get_auto_parameter_selection(0)) render_size_policy_ = policy->value;
    if (auto_parameter* size = find_auto_parameter(1)) size->is_visible = render_size_policy_ == custom;
    // Changing the policy can show or hide the size parameter, so the layout is marked as changed.
    // A new custom size alone does not need that.
    layout_changed = true;
  } else if (p->id == 1) {
    OXEL_ASSERT(p->type() == "auto_parameter_float2", "the custom render size is a float2");
    if (const auto* size = get_auto_parameter_float2(1)) {
      // The parameter holds floats and the cast drops the fraction: 1280.7 becomes 1280.
      custom_width_ = static_cast<int>(size->value[0]);
      custom_height_ = static_cast<int>(size->value[1]);
    }
  }
}

void graph_image_processing_module::update_editable_parameter(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  if (p == nullptr) return;
  if (p->id == 0) {
    OXEL_ASSERT(p->type() == "auto_parameter_selection", "the render size policy is a selection");
    if (auto* policy = get_auto_parameter_selection(0)) {
      policy->value = render_size_policy_;
      // The selection stores its label apart from its value, so the label has to be looked up as
      // well. A policy that matches no item leaves the old label in place.
      for (const auto& item : policy->items)
        if (item.value == policy->value) policy->selected_name = item.name;
    }
  } else if (p->id == 1) {
    OXEL_ASSERT(p->type() == "auto_parameter_float2", "the custom render size is a float2");
    if (auto* size = get_auto_parameter_float2(1)) {
      size->is_visible = render_size_policy_ == custom;
      size->value = {static_cast<float>(custom_width_), static_cast<float>(custom_height_)};
    }
  }
}

std::array<int, 2> graph_image_processing_module::start_render_size() const {
  return render_size_policy_ == custom ? std::array<int, 2>{custom_width_, custom_height_} : std::array<int, 2>{0, 0};
}

// Width and height are treated separately, so the result may match no single source. Sources of
// 640 x 480 and 320 x 600 give 320 x 480 under the smallest policy and 640 x 600 under the
// largest. Under the custom policy neither branch runs and the starting size stays.
void graph_image_processing_module::apply_size_rule(std::array<int, 2>& size, int width, int height) const {
  const std::array<int, 2> source{width, height};
  for (std::size_t k = 0; k < 2; ++k) {
    // Zero has to be replaced rather than compared, or the minimum would stay at the starting 0
    // for good. The maximum needs no such case, since any positive size beats 0.
    if (render_size_policy_ == source_min)
      size[k] = size[k] == 0 ? source[k] : std::min(size[k], source[k]);
    else if (render_size_policy_ == source_max)
      size[k] = std::max(size[k], source[k]);
  }
}

void graph_image_processing_module::render_pass(gl::texture_rectangle& target, const std::array<int, 2>& size,
                                                bool clear_depth, const std::function<void()>& draw) {
  // The target gets its storage before it is attached, and the framebuffer is bound before the
  // attachment, viewport and clear, so that they apply to this target. The viewport is popped
  // before unbinding, in reverse order of setup. The callback should therefore leave both as it
  // found them.
  target.allocate(size[0], size[1], GL_RGBA);
  framebuffer_.bind();
  framebuffer_.attach_texture(target, 0);
  framebuffer_.push_viewport(0, 0, size[0], size[1]);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | (clear_depth ? GL_DEPTH_BUFFER_BIT : 0));
  draw();
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
}

void graph_image_processing_module::publish(std::int32_t slot_id, const gl::texture_rectangle& picture) {
  // The slot gets a fresh value object each time instead of having its old one altered, so anyone
  // still holding the earlier value keeps that object. Without such a slot, nothing happens.
  if (graph_slot* out = find_slot(slot_id)) out->value = std::make_shared<graph_texture_data>(picture);
}

void graph_image_processing_module::write(std::ostream& out) const {
  out << "<graph_image_processing_module>\n<render_size_policy>\n"
      << render_size_policy_ << "\n</render_size_policy>\n<custom_render_size>\n"
      << custom_width_ << ' ' << custom_height_ << "\n</custom_render_size>\n\n</graph_image_processing_module>\n";
  // The module base record follows the closing tag instead of sitting inside it, and read() relies
  // on that order.
  graph_module::write(out);
}

// The caller has already taken the opening tag off the stream, so reading starts at the numbers.
// They go straight into the fields; the editable parameters are not touched here.
bool graph_image_processing_module::read_size_tag(std::istream& in, const std::string& token) {
  if (token == "<render_size_policy>") {
    in >> render_size_policy_;
    expect_record_token(in, "</render_size_policy>", *this);
    return true;
  }
  if (token == "<custom_render_size>") {
    in >> custom_width_ >> custom_height_;
    expect_record_token(in, "</custom_render_size>", *this);
    return true;
  }
  return false;
}

// When the opening tag is missing, the stream is put back where it was and the module base is not
// read either, so the fields keep their values. Inside the element the two size tags may come in
// any order or be absent, and unknown tokens are skipped one by one.
void graph_image_processing_module::read(std::istream& in) {
  const std::istream::pos_type at = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<graph_image_processing_module>") {
    in.clear();
    in.seekg(at);
    return;
  }
  while (in >> token && token != "</graph_image_processing_module>") read_size_tag(in, token);
  // Reached with another token only when the stream ran out or failed before the closing tag.
  if (token != "</graph_image_processing_module>")
    check_record_close(token_met(in, token), "</graph_image_processing_module>", record_name());
  graph_module::read(in);
}

}  // namespace oxel::graph

#include "oxel/physics/particle/particle_module.h"

#include <memory>

#include "kernels/cuda/device_buffers.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"

namespace oxel::physics::particle {
namespace {

constexpr const char* module_source = "oxel/physics/particle/particle_module_impl";

template <class Data>
const Data* input_value(const graph::graph_slot* slot, std::int32_t type) {
  if (slot == nullptr || !slot->value || !slot->value->is_type(type)) return nullptr;
  return dynamic_cast<const Data*>(slot->value.get());
}

// The name of an older element: the next line that is not empty, whole.
void read_module_name(std::istream& in, graph::graph_module& m) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) break;
  }
  if (line == "</module_name>") {
    m.set_module_name("");
    return;
  }
  m.set_module_name(line);
  std::string token;
  in >> token;
  check_close_tag(token, "</module_name>", module_source, __LINE__);
}

}  // namespace

const graph::graph_slot* particle_module::find_input(std::int32_t slot_id) const {
  for (const graph::graph_slot& s : input_slots)
    if (s.slot_id == slot_id) return &s;
  return nullptr;
}

const cuda_kernels::particle_booster_data* particle_module::get_input_booster_data() const {
  const auto* v = input_value<particle_booster_graph_data>(find_input(0), particle_data_type::booster_data);
  return v != nullptr ? v->data : nullptr;
}

const cuda_kernels::particle_texture_data* particle_module::get_input_texture_data() const {
  const auto* v = input_value<particle_texture_graph_data>(find_input(0), particle_data_type::cuda_texture);
  return v != nullptr ? v->data : nullptr;
}

const cuda_kernels::cuda_primitive* particle_module::get_input_primitive() const {
  const auto* v = input_value<particle_primitive_graph_data>(find_input(0), particle_data_type::cuda_primitive);
  return v != nullptr ? v->primitive : nullptr;
}

const cuda_kernels::particle_texture_data* particle_module::get_input_primitive_texture_data() const {
  const auto* v = input_value<particle_primitive_graph_data>(find_input(0), particle_data_type::cuda_primitive);
  return v != nullptr ? v->texture_data : nullptr;
}

sg::virtual_camera* particle_module::get_input_virtual_camera() const {
  const auto* v =
      input_value<graph::graph_virtual_camera_data>(find_input(2), graph::graph_data_type::virtual_camera);
  return v != nullptr ? v->camera : nullptr;
}

bool particle_module::read_time_input(float& value) const {
  const std::vector<float> numbers = graph::get_slot_numbers(find_input(1));
  if (numbers.empty()) return false;
  value = numbers.back();
  return true;
}

void particle_module::write(std::ostream& out) const {
  out << "<particle_module>\n<base>\n";
  graph_module::write(out);
  out << "</base>\n</particle_module>\n";
}

void particle_module::read(std::istream& in) {
  read_particle_element(in, "particle_module", module_source,
                        {{"<base>", [this](std::istream& s) { graph_module::read(s); }}},
                        [this](std::istream& s, const std::string& token) {
                          if (token == "<module_id>") {
                            int id = -1;
                            read_tag_value(s, "</module_id>", id, module_source, __LINE__);
                            set_module_id(id);
                          } else if (token == "<module_name>") {
                            read_module_name(s, *this);
                          } else if (token == "<position>") {
                            int x = 0;
                            s >> x;
                            int y = 0;
                            read_tag_value(s, "</position>", y, module_source, __LINE__);
                            set_position(x, y);
                          } else if (token == "<is_selected>") {
                            std::string flag;
                            read_tag_value(s, "</is_selected>", flag, module_source, __LINE__);
                            is_selected = flag == "1" || flag == "true";
                          }
                        });
}

// ---- The kinds ----

void particle_source_module::write(std::ostream& out) const {
  out << "<particle_source_module>\n<base>\n";
  particle_module::write(out);
  out << "</base>\n</particle_source_module>\n";
}

void particle_source_module::read(std::istream& in) {
  read_particle_element(in, "particle_source_module", "oxel/physics/particle/particle_source_module_impl",
                        {{"<base>", [this](std::istream& s) { particle_module::read(s); }}});
}

void particle_state_module::write(std::ostream& out) const {
  out << "<particle_state_module>\n<base>\n";
  particle_module::write(out);
  out << "</base>\n</particle_state_module>\n";
}

void particle_state_module::read(std::istream& in) {
  read_particle_element(in, "particle_state_module", "oxel/physics/particle/particle_state_module_impl",
                        {{"<base>", [this](std::istream& s) { particle_module::read(s); }}});
}

particle_processing_module::~particle_processing_module() { cuda_kernels::free_device_buffer(mask_buffer_); }

void particle_processing_module::release() {
  cuda_kernels::free_device_buffer(mask_buffer_);
  masks_.clear();
}

void particle_processing_module::write(std::ostream& out) const {
  out << "<particle_processing_module>\n<base>\n";
  particle_module::write(out);
  out << "</base>\n</particle_processing_module>\n";
}

void particle_processing_module::read(std::istream& in) {
  read_particle_element(in, "particle_processing_module", "oxel/physics/particle/particle_processing_module_impl",
                        {{"<base>", [this](std::istream& s) { particle_module::read(s); }}});
}

void particle_branch_module::write(std::ostream& out) const {
  out << "<particle_branch_module>\n<base>\n";
  particle_processing_module::write(out);
  out << "</base>\n</particle_branch_module>\n";
}

void particle_branch_module::read(std::istream& in) {
  read_particle_element(in, "particle_branch_module", "oxel/physics/particle/particle_branch_module_impl",
                        {{"<base>", [this](std::istream& s) { particle_processing_module::read(s); }}});
}

void particle_branch_module::apply(std::vector<cuda_kernels::particle_cluster>& clusters, float /*module_time*/,
                                   float step) {
  apply_branch(clusters, step, step);
  for (const std::int32_t id : {first_output, second_output})
    for (graph::graph_slot& s : output_slots)
      if (s.slot_id == id) s.value = std::make_shared<particle_cluster_graph_data>(clusters);
}

}  // namespace oxel::physics::particle

/*
 * Runs one step of a particle module inside the graph and saves and loads the module classes as
 * nested elements. A step takes the cluster list from an input slot, selects the particles on this
 * module's path, advances the clock, calls the concrete module's apply and publishes the resulting
 * list on the outputs. Paths are found by walking the graph's links from emitters and spawners,
 * with one bit per branch passed. The masks are kept both in a host list and in a device buffer,
 * and the two have to change together.
 */
#include "oxel/physics/particle/particle_module.h"

#include <cmath>
#include <map>
#include <memory>

#include "kernels/cuda/device_buffers.h"
#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/graph/graph.h"
#include "oxel/physics/particle/particle_compute_context.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"

namespace oxel::physics::particle {
namespace {

constexpr const char* module_source = "oxel/physics/particle/particle_module_impl";

// The type id is tested before the cast, so a payload must match in both id and C++ class. The
// pointer is borrowed from the slot and is valid only while the payload lives.
template <class Data>
const Data* input_value(const graph::graph_slot* slot, std::int32_t type) {
  if (slot == nullptr || !slot->value || !slot->value->is_type(type)) return nullptr;
  return dynamic_cast<const Data*>(slot->value.get());
}

// The name of an older element: the next line that is not empty, whole.
void read_module_name(std::istream& in, graph::graph_module& m) {
  // The name is taken as a whole line because it may hold spaces, which a token read would split.
  std::string line;
  while (std::getline(in, line)) {
    // Files with CRLF line ends leave a '\r' here; with it the comparison with the closing tag
    // below would fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) break;
  }
  // With an empty name the first non-empty line is already the closing tag. It is consumed at this
  // point, so expect_close_tag must not run as well.
  if (line == "</module_name>") {
    m.set_module_name("");
    return;
  }
  m.set_module_name(line);
  expect_close_tag(in, "</module_name>", module_source);
}

}  // namespace

// The match is on the slot's id, not on its position in input_slots.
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

// Reads the same payload as get_input_primitive, so one link on input 0 can supply both the
// primitive and its texture data.
const cuda_kernels::particle_texture_data* particle_module::get_input_primitive_texture_data() const {
  const auto* v = input_value<particle_primitive_graph_data>(find_input(0), particle_data_type::cuda_primitive);
  return v != nullptr ? v->texture_data : nullptr;
}

sg::virtual_camera* particle_module::get_input_virtual_camera() const {
  const auto* v =
      input_value<graph::graph_virtual_camera_data>(find_input(2), graph::graph_data_type::virtual_camera);
  return v != nullptr ? v->camera : nullptr;
}

// On false, value is left untouched. Of several numbers the last one counts: 1, 2, 5 gives 5.
bool particle_module::read_time_input(float& value) const {
  const std::vector<float> numbers = graph::get_slot_numbers(find_input(1));
  if (numbers.empty()) return false;
  value = numbers.back();
  return true;
}

// Each class wraps its parent's element in its own tag and a "<base>", so a processing module
// nests particle_processing_module, particle_module, then the graph module's element. A tag
// changed here must change in the matching read too.
void particle_module::write(std::ostream& out) const {
  out << "<particle_module>\n<base>\n";
  graph_module::write(out);
  out << "\n</base>\n</particle_module>\n";
}

void particle_module::read(std::istream& in) {
  read_particle_element(in, "particle_module",
                        {{"<base>", [this](std::istream& s) { graph_module::read(s); }}},
                        [this](std::istream& s, const std::string& token) {
                          if (token == "<module_id>") {
                            int id = -1;
                            read_tag_value(s, "</module_id>", id, module_source);
                            set_module_id(id);
                          } else if (token == "<module_name>") {
                            read_module_name(s, *this);
                          } else if (token == "<position>") {
                            // One "<position>" element holds two numbers: x is read bare, and the
                            // closing tag is consumed together with y.
                            int x = 0;
                            s >> x;
                            int y = 0;
                            read_tag_value(s, "</position>", y, module_source);
                            set_position(x, y);
                          } else if (token == "<is_selected>") {
                            // Read as text since both "1" and "true" mean selected; other words
                            // mean not selected.
                            std::string flag;
                            read_tag_value(s, "</is_selected>", flag, module_source);
                            is_selected = flag == "1" || flag == "true";
                          }
                        });
}

// ---- The kinds ----

void particle_source_module::write(std::ostream& out) const {
  out << "<particle_source_module>\n<base>\n";
  particle_module::write(out);
  out << "\n</base>\n</particle_source_module>\n";
}

void particle_source_module::read(std::istream& in) {
  read_particle_element(in, "particle_source_module",
                        {{"<base>", [this](std::istream& s) { particle_module::read(s); }}});
}

void particle_state_module::write(std::ostream& out) const {
  out << "<particle_state_module>\n<base>\n";
  particle_module::write(out);
  out << "\n</base>\n</particle_state_module>\n";
}

void particle_state_module::read(std::istream& in) {
  read_particle_element(in, "particle_state_module",
                        {{"<base>", [this](std::istream& s) { particle_module::read(s); }}});
}

particle_processing_module::~particle_processing_module() { cuda_kernels::free_device_buffer(mask_buffer_); }

// The host list is emptied along with the buffer so that the next non-empty list differs from it
// and is uploaded again. Clearing only one would leave the device out of step with masks_.
void particle_processing_module::release() {
  cuda_kernels::free_device_buffer(mask_buffer_);
  masks_.clear();
}

void particle_processing_module::write(std::ostream& out) const {
  out << "<particle_processing_module>\n<base>\n";
  particle_module::write(out);
  out << "\n</base>\n</particle_processing_module>\n";
}

void particle_processing_module::read(std::istream& in) {
  read_particle_element(in, "particle_processing_module",
                        {{"<base>", [this](std::istream& s) { particle_module::read(s); }}});
}

// ---- The processing step ----

void particle_processing_module::compute_branch_masks(const particle_processing_module* target, std::uint32_t mask,
                                                      int depth, std::vector<std::uint32_t>& out) const {
  // Reaching the target ends this path with one entry, so two routes to it give two entries, even
  // if their masks are equal.
  if (this == target) {
    out.push_back(mask);
    return;
  }
  const graph::graph* g = get_owner();
  if (g == nullptr) return;
  const bool branch = is_type(particle_module_type::branch);
  // For a branch, the position of the output decides the bit, not its slot id: index 0 sets it, a
  // later index clears it. Reordering output_slots would therefore change the masks.
  for (std::size_t index = 0; index < output_slots.size(); ++index) {
    const std::int32_t slot_id = output_slots[index].slot_id;
    for (const graph::graph::link& l : g->get_links()) {
      if (l.src_module_id != get_module_id() || l.src_slot_idx != slot_id) continue;
      const auto* next = dynamic_cast<const particle_processing_module*>(g->find_module_by_id(l.dst_module_id));
      if (next == nullptr || !next->is_type(particle_module_type::process)) continue;
      // Mask and depth are copied per link, so sibling paths start from the same state. The first
      // branch on a path owns bit 0, the next bit 1: leaving by the first output and then the
      // second gives 1, the second and then the first gives 2.
      std::uint32_t m = mask;
      int k = depth;
      if (branch) {
        if (k < 32) {
          if (index == 0) m |= 1u << k;
          else m &= ~(1u << k);
        } else {
          // From the 33rd branch on, the mask has no bit left. The walk goes on with the mask
          // unchanged, so paths that differ only there get equal masks.
          report_assertion(false, "bit < (int)sizeof( type ) * 8", "oxel/base/bit_field", __LINE__,
                           "bit_field::set_bit_value : invalid bit index");
        }
        ++k;
      }
      next->compute_branch_masks(target, m, k, out);
    }
  }
}

particle_processing_module* particle_processing_module::find_feeding_emitter() const {
  const graph::graph* g = get_owner();
  if (g == nullptr) return nullptr;
  for (graph::graph_module* m : g->get_modules_of_type(particle_module_type::emitter)) {
    auto* emitter = dynamic_cast<particle_processing_module*>(m);
    if (emitter == nullptr) continue;
    // What counts is whether a path exists, not its mask: a path without branches yields the value
    // 0 and still makes the list non-empty. An emitter also finds a path to itself.
    std::vector<std::uint32_t> masks;
    emitter->compute_branch_masks(this, 0, 0, masks);
    if (!masks.empty()) return emitter;
  }
  return nullptr;
}

void particle_processing_module::select_particles(const std::vector<cuda_kernels::particle_cluster>& clusters,
                                                  float dt) {
  // Masks are gathered per source module id because a cluster's id names the source it belongs to,
  // and each source may reach this module by different paths.
  std::map<std::uint32_t, std::vector<std::uint32_t>> branches_map;
  if (const graph::graph* g = get_owner()) {
    for (const int kind : {particle_module_type::emitter, particle_module_type::spawner})
      for (graph::graph_module* m : g->get_modules_of_type(kind))
        if (const auto* source = dynamic_cast<const particle_processing_module*>(m)) {
          std::vector<std::uint32_t> masks;
          source->compute_branch_masks(this, 0, 0, masks);
          branches_map[static_cast<std::uint32_t>(source->get_module_id())] = std::move(masks);
        }
  }
  // The buffer holds one source's masks at a time, so the upload and the kernel call have to stay
  // together in the loop. Starting empty, clusters of sources 3, 3, 7 with masks {1}, {1}, {0, 1}
  // need two uploads when both succeed.
  for (const cuda_kernels::particle_cluster& cluster : clusters) {
    const auto it = branches_map.find(cluster.id);
    // A cluster of an unknown source is reported and skipped for the selection only; it stays in
    // the list that apply receives.
    if (!report_assertion(it != branches_map.end(), "it != branches_map.end()",
                          "oxel/physics/particle/particle_processing_module_impl", __LINE__, nullptr))
      continue;
    // A list the device could not take is tried again on the next cluster.
    if (it->second != masks_ || (mask_buffer_ == nullptr && !masks_.empty())) {
      masks_ = it->second;
      cuda_kernels::upload_masks_to_device(mask_buffer_, masks_);
    }
    cuda_kernels::particle_processing_module_pre_process_entry_point(
        cluster, mask_buffer_, static_cast<std::int32_t>(masks_.size()), cluster.capacity, dt);
  }
}

void particle_processing_module::process(float dt) {
  const particle_compute_context compute;
  // A copy of the incoming list, so entries that apply adds or drops do not alter the upstream
  // slot's list. Without a usable input it stays empty, and apply still runs.
  std::vector<cuda_kernels::particle_cluster> clusters;
  if (const graph::graph_slot* in = find_input(1000000); in != nullptr && in->value &&
                                                          in->value->is_type(particle_data_type::particle_cluster))
    if (const auto* list = dynamic_cast<const particle_cluster_graph_data*>(in->value.get())) clusters = list->clusters;
  if (!is_type(particle_module_type::emitter) && !is_type(particle_module_type::locator))
    select_particles(clusters, dt);
  const double t0 = module_time_;
  float step = dt;
  float time = 0.0f;
  const particle_processing_module* emitter = find_feeding_emitter();
  if (emitter != nullptr && emitter->read_time_input(time)) {
    // The emitter's input gives an absolute time, so the step is the difference from the old clock
    // and dt is ignored. From 2.0 to 2.5 the step is 0.5, and a time running backwards gives a
    // negative step.
    module_time_ = time;
    step = static_cast<float>(module_time_ - t0);
  } else {
    module_time_ = t0 + static_cast<double>(dt);
  }
  // A jump of the clock moves nothing.
  if (std::fabs(module_time_ - t0) > 1.0f) step = 0.0f;
  apply(clusters, module_time_, step);
  // Published after apply so that its changes are included. A new payload is made each time, which
  // leaves one still held from an earlier step unchanged.
  for (graph::graph_slot& s : output_slots)
    if (s.slot_id == 1000001) s.value = std::make_shared<particle_cluster_graph_data>(clusters);
}

void particle_branch_module::write(std::ostream& out) const {
  out << "<particle_branch_module>\n<base>\n";
  particle_processing_module::write(out);
  out << "\n</base>\n</particle_branch_module>\n";
}

void particle_branch_module::read(std::istream& in) {
  read_particle_element(in, "particle_branch_module",
                        {{"<base>", [this](std::istream& s) { particle_processing_module::read(s); }}});
}

void particle_branch_module::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double /*module_time*/,
                                   float step) {
  // Must come before the copies below, since both outputs carry the list as apply_branch left it.
  // The lists are identical; the paths are told apart downstream by the branch bits.
  apply_branch(clusters, step, step);
  for (const std::int32_t id : {first_output, second_output})
    for (graph::graph_slot& s : output_slots)
      if (s.slot_id == id) s.value = std::make_shared<particle_cluster_graph_data>(clusters);
}

}  // namespace oxel::physics::particle

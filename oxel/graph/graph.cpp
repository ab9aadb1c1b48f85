#include "oxel/graph/graph.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "oxel/timing/clock.h"

namespace oxel::graph {

graph::graph(std::string name, int id) : name_(std::move(name)), id_(id) {}

graph::~graph() { clear(); }

std::int32_t graph::take_id(std::int32_t& counter) {
  const std::int32_t id = counter == std::numeric_limits<std::int32_t>::min() ? 0 : std::abs(counter);
  ++counter;
  return id;
}

void graph::append_module(std::unique_ptr<graph_module> module) { modules_.push_back(std::move(module)); }

// ---- Evaluation ----

void graph::update(bool editor_pass, float dt) {
  if (!updated_by_show_ && !updated_by_editor_) {
    const std::int64_t now = timing::get_system_time_ms_64();
    if (dt == 0.0f) dt = static_cast<float>(static_cast<double>(now - last_update_ms_) * 0.001);
    last_update_ms_ = now;
    if (dt > static_cast<float>(static_cast<double>(max_step_ms_) * 0.001)) dt = default_step_;
    evaluate(dt);
  }
  if (editor_pass) updated_by_editor_ = true;
  else updated_by_show_ = true;
}

void graph::reset() {
  updated_by_show_ = false;
  updated_by_editor_ = false;
}

void graph::evaluate(float dt) {
  // Depths are kept for this evaluation only: recomputing them for every
  // module would grow exponentially with the width of a lattice.
  depth_memo depths;
  std::map<int, std::vector<graph_module*>> levels;
  int deepest = 0;
  for (const auto& m : modules_) {
    const int depth = depth_of(m.get(), depths);
    levels[depth].push_back(m.get());
    deepest = std::max(deepest, depth);
    m->clear_inputs();
  }
  for (int depth = 0; depth <= deepest; ++depth) {
    const auto level = levels.find(depth);
    if (level == levels.end()) continue;
    for (graph_module* m : level->second) {
      if (!m->is_pass_through()) {
        m->update_parameter_slots();
        m->process(dt);
      } else if (!m->input_slots.empty() && !m->output_slots.empty()) {
        m->output_slots.front().value = m->input_slots.front().value;
      }
      for (const graph_slot& out : m->output_slots)
        for (const link& l : links_) {
          if (l.src_module_id != m->get_module_id() || l.src_slot_idx != out.slot_id) continue;
          graph_module* target = find_module_by_id(l.dst_module_id);
          graph_slot* in = target != nullptr ? target->find_slot(l.dst_slot_idx) : nullptr;
          if (in == nullptr) continue;
          if (!in->value) in->value = out.value;
          else if (out.value) in->value = in->value->merge(out.value);
        }
    }
  }
}

int graph::get_module_depth(const graph_module* module) const {
  depth_memo depths;
  return depth_of(module, depths);
}

int graph::depth_of(const graph_module* module, depth_memo& depths) const {
  if (module == nullptr) return 0;
  if (const auto found = depths.find(module); found != depths.end()) return found->second;
  if (is_root_module(module)) return depths[module] = 0;
  int deepest_source = 0;
  for (const graph_slot& in : module->input_slots)
    for (const link& l : links_)
      if (l.dst_module_id == module->get_module_id() && l.dst_slot_idx == in.slot_id) {
        const graph_module* source = find_module_by_id(l.src_module_id);
        if (source != nullptr && source != module) deepest_source = std::max(deepest_source, depth_of(source, depths));
      }
  return depths[module] = 1 + deepest_source;
}

bool graph::is_root_module(const graph_module* module) const {
  if (module == nullptr) return true;
  for (const graph_slot& in : module->input_slots)
    for (const link& l : links_)
      if ((l.dst_module_id == module->get_module_id() && l.dst_slot_idx == in.slot_id) ||
          (l.src_module_id == module->get_module_id() && l.src_slot_idx == in.slot_id))
        return false;
  return true;
}

// ---- Modules ----

std::vector<graph_module*> graph::get_modules() const {
  std::vector<graph_module*> out;
  out.reserve(modules_.size());
  for (const auto& m : modules_) out.push_back(m.get());
  return out;
}

graph_module* graph::find_module_by_id(int module_id) const {
  for (const auto& m : modules_)
    if (m->get_module_id() == module_id) return m.get();
  return nullptr;
}

std::vector<graph_module*> graph::get_modules_of_type(int type_id) const {
  std::vector<graph_module*> out;
  for (const auto& m : modules_)
    if (m->is_type(type_id)) out.push_back(m.get());
  return out;
}

std::vector<graph_module*> graph::get_selected_modules() const {
  std::vector<graph_module*> out;
  for (const auto& m : modules_)
    if (m->is_selected) out.push_back(m.get());
  return out;
}

void graph::select_all_modules() {
  for (const auto& m : modules_) m->is_selected = true;
}

void graph::deselect_all_modules() {
  for (const auto& m : modules_) m->is_selected = false;
}

void graph::remove_module(graph_module* module) {
  if (module == nullptr) return;
  const int id = module->get_module_id();
  std::erase_if(links_, [id](const link& l) { return l.src_module_id == id || l.dst_module_id == id; });
  std::erase_if(modules_, [module](const auto& m) { return m.get() == module; });
}

void graph::clear() {
  modules_.clear();
  links_.clear();
}

// ---- Links ----

const graph::link* graph::find_link(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx) const {
  for (const link& l : links_)
    if (l.src_module_id == src_module_id && l.src_slot_idx == src_slot_idx && l.dst_module_id == dst_module_id &&
        l.dst_slot_idx == dst_slot_idx)
      return &l;
  return nullptr;
}

const graph::link* graph::find_link_by_id(int link_id) const {
  for (const link& l : links_)
    if (l.link_id == link_id) return &l;
  return nullptr;
}

std::vector<graph::link> graph::get_links_of_module(int module_id) const {
  std::vector<link> out;
  for (const link& l : links_)
    if (l.src_module_id == module_id || l.dst_module_id == module_id) out.push_back(l);
  return out;
}

std::vector<graph::link> graph::get_links_of_slot(int module_id, int slot_id) const {
  std::vector<link> out;
  for (const link& l : links_)
    if ((l.src_module_id == module_id && l.src_slot_idx == slot_id) ||
        (l.dst_module_id == module_id && l.dst_slot_idx == slot_id))
      out.push_back(l);
  return out;
}

std::vector<graph_module*> graph::get_connected_modules(int module_id, int slot_id) const {
  std::vector<graph_module*> out;
  for (const link& l : get_links_of_slot(module_id, slot_id)) {
    const bool leaving = l.src_module_id == module_id && l.src_slot_idx == slot_id;
    if (graph_module* other = find_module_by_id(leaving ? l.dst_module_id : l.src_module_id)) out.push_back(other);
  }
  return out;
}

std::vector<graph::link> graph::get_selected_links() const {
  std::vector<link> out;
  for (const link& l : links_)
    if (l.is_selected) out.push_back(l);
  return out;
}

void graph::select_all_links() {
  for (link& l : links_) l.is_selected = true;
}

void graph::deselect_all_links() {
  for (link& l : links_) l.is_selected = false;
}

const graph::link* graph::connect(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx) {
  graph_module* source = find_module_by_id(src_module_id);
  graph_module* destination = find_module_by_id(dst_module_id);
  if (source == nullptr || destination == nullptr) return nullptr;
  const graph_slot* from = source->find_slot(src_slot_idx);
  const graph_slot* to = destination->find_slot(dst_slot_idx);
  if (from == nullptr || to == nullptr) return nullptr;
  if (!from->multiple_links && !get_links_of_slot(src_module_id, src_slot_idx).empty()) return nullptr;
  if (!to->multiple_links && !get_links_of_slot(dst_module_id, dst_slot_idx).empty()) return nullptr;
  if (to->data_type != from->data_type && to->data_type != graph_data_type::any) return nullptr;
  if (const link* existing = find_link(src_module_id, src_slot_idx, dst_module_id, dst_slot_idx)) return existing;
  links_.push_back({src_module_id, src_slot_idx, dst_module_id, dst_slot_idx, false, take_id(next_link_id_)});
  if (is_reachable(destination, source)) {
    remove_link(src_module_id, src_slot_idx, dst_module_id, dst_slot_idx);
    return nullptr;
  }
  return &links_.back();
}

const graph::link* graph::auto_connect(int src_module_id, int dst_module_id) {
  graph_module* source = find_module_by_id(src_module_id);
  graph_module* destination = find_module_by_id(dst_module_id);
  if (source == nullptr || destination == nullptr) return nullptr;
  const auto usable = [this](int module_id, const graph_slot& s) {
    return s.multiple_links || get_links_of_slot(module_id, s.slot_id).empty();
  };
  for (const graph_slot& p : source->output_slots) {
    if (!usable(src_module_id, p)) continue;
    for (const graph_slot& q : destination->input_slots) {
      if (!usable(dst_module_id, q) || q.data_type != p.data_type) continue;
      if (const link* existing = find_link(src_module_id, p.slot_id, dst_module_id, q.slot_id)) return existing;
      links_.push_back({src_module_id, p.slot_id, dst_module_id, q.slot_id, false, take_id(next_link_id_)});
      if (is_reachable(destination, source)) {
        remove_link(src_module_id, p.slot_id, dst_module_id, q.slot_id);
        return nullptr;
      }
      return &links_.back();
    }
  }
  return nullptr;
}

bool graph::is_reachable(const graph_module* from, const graph_module* to) const {
  if (from == nullptr || to == nullptr) return false;
  // Modules already searched without reaching `to` are not searched again:
  // the answer is the same, and wide lattices stay linear.
  std::unordered_set<const graph_module*> searched;
  const std::function<bool(const graph_module*)> reaches = [&](const graph_module* m) -> bool {
    if (m == to) return true;
    if (!searched.insert(m).second) return false;
    for (const graph_slot& out : m->output_slots)
      for (const graph_module* next : get_connected_modules(m->get_module_id(), out.slot_id))
        if (reaches(next)) return true;
    return false;
  };
  return reaches(from);
}

void graph::remove_link(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx) {
  std::erase_if(links_, [&](const link& l) {
    return l.src_module_id == src_module_id && l.src_slot_idx == src_slot_idx && l.dst_module_id == dst_module_id &&
           l.dst_slot_idx == dst_slot_idx;
  });
}

void graph::remove_link_by_id(int link_id) {
  const auto found = std::find_if(links_.begin(), links_.end(), [link_id](const link& l) { return l.link_id == link_id; });
  if (found != links_.end()) links_.erase(found);
}

// ---- Users ----

std::shared_ptr<graph_user_token> graph::add_user() {
  auto token = std::make_shared<graph_user_token>();
  token->graph_id = id_;
  users_.insert(token);
  return token;
}

void graph::release_user(const std::shared_ptr<graph_user_token>& token) {
  if (users_.erase(token) == 0 || !users_.empty()) return;
  for (const auto& m : modules_) m->release();
}

}  // namespace oxel::graph

#include "oxel/graph/graph.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "oxel/graph/graph_manager.h"
#include "oxel/graph/numeric_source_module.h"

namespace oxel::graph {

namespace {

std::map<int, graph_manager::module_creator>& module_creators() {
  static std::map<int, graph_manager::module_creator> creators;
  return creators;
}

// The picture modules the graph itself knows: a source has one picture
// output, an output one picture input.
std::unique_ptr<graph_module> make_picture_module(int type, const std::string& name) {
  auto module = std::make_unique<graph_module>(type);
  module->name = name;
  if (type == graph_module::texture_source_type) module->output_slot_types = {graph_module::texture_data_type};
  else module->input_slot_types = {graph_module::texture_data_type};
  return module;
}

}  // namespace

std::shared_ptr<graph_user_token> graph::add_user() {
  auto token = std::make_shared<graph_user_token>();
  token->graph_id = id_;
  users_.insert(token);
  return token;
}

bool graph::remove_user(const std::shared_ptr<graph_user_token>& token) { return users_.erase(token) != 0; }

graph_module* graph::add_module(std::unique_ptr<graph_module> module) {
  const int id = modules_.empty() ? 0 : modules_.rbegin()->first + 1;
  return add_module(id, std::move(module));
}

graph_module* graph::add_module_copy(const graph_module& model) {
  std::unique_ptr<graph_module> copy = graph_manager::make_module(model.get_module_type(), model.name);
  if (!copy) return nullptr;
  std::stringstream saved;
  model.write(saved);
  copy->read(saved);
  const auto position = model.get_position();
  copy->set_position(position[0], position[1]);
  copy->set_pass_through(model.is_pass_through());
  return add_module(std::move(copy));
}

const graph::link* graph::connect_modules(int from_module_id, int to_module_id) {
  const graph_module* from = find_module_by_id(from_module_id);
  const graph_module* to = find_module_by_id(to_module_id);
  if (from == nullptr || to == nullptr || from == to) return nullptr;
  for (std::size_t out = 0; out < from->output_slot_types.size(); ++out)
    for (std::size_t in = 0; in < to->input_slot_types.size(); ++in) {
      if (to->input_slot_types[in] != from->output_slot_types[out]) continue;
      const bool taken = std::any_of(links_.begin(), links_.end(), [&](const link& l) {
        return l.to_module == to_module_id && l.to_slot == static_cast<int>(in);
      });
      if (taken) continue;
      links_.push_back({from_module_id, static_cast<int>(out), to_module_id, static_cast<int>(in)});
      return &links_.back();
    }
  return nullptr;
}

std::vector<graph_module*> graph::get_modules() const {
  std::vector<graph_module*> modules;
  for (const auto& [id, module] : modules_) modules.push_back(module.get());
  return modules;
}

std::vector<graph_module*> graph::get_modules_of_type(int type) const {
  std::vector<graph_module*> modules;
  for (const auto& [id, module] : modules_)
    if (module && (type == 0 || module->get_module_type() == type)) modules.push_back(module.get());
  return modules;
}

void graph_manager::register_module_creator(int type, module_creator creator) {
  module_creators()[type] = std::move(creator);
}

std::unique_ptr<graph_module> graph_manager::make_module(int type, const std::string& name) {
  const auto found = module_creators().find(type);
  if (found != module_creators().end() && found->second) return found->second(name);
  if (type == graph_module::texture_source_type || type == graph_module::texture_output_type)
    return make_picture_module(type, name);
  if (type == graph_module::auto_parameters_type) {
    auto module = std::make_unique<numeric_source_module>(numeric_source_module::kind::real, 1);
    module->name = name;
    return module;
  }
  return nullptr;
}

}  // namespace oxel::graph

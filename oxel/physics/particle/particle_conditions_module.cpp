/*
 * Tests particles against a list of conditions joined by And or Or, and keeps that list in step
 * with a set of parameters that grows and shrinks with it. A condition's parameter id is computed
 * from its index, so whatever changes the list must call rebuild_auto_parameters afterwards, or
 * ids and conditions no longer match. During a step, apply_branch passes the list and the mode to
 * the compute entry point for each cluster. Reading replaces the list and uses the same
 * add_condition as the button.
 */
#include "oxel/physics/particle/particle_conditions_module.h"

#include <memory>
#include <string>

#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/log_stream.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"

namespace oxel::physics::particle {
namespace {

constexpr const char* conditions_source = "oxel/physics/particle/particle_conditions_module_impl";
constexpr int first_condition_id = 100;
// Each condition owns a block of six ids: condition 0 has 100 to 105, and condition 2 starts at
// 100 + 6 * 2 = 112.
constexpr int ids_per_condition = 6;

// The condition a parameter id names, or -1.
int condition_index(int parameter_id) {
  // Twenty blocks of six cover the ids 100 to 219. Any id inside a block names its condition: 113
  // gives 13 / 6 = 2, and 220 gives -1.
  if (parameter_id < first_condition_id || parameter_id >= first_condition_id + 20 * ids_per_condition) return -1;
  return (parameter_id - first_condition_id) / ids_per_condition;
}

}  // namespace

particle_conditions_module::particle_conditions_module() {
  // These must be set before create_slots, which builds the output names from them.
  first_label_ = "True";
  second_label_ = "False";
}

void particle_conditions_module::create_slots() {
  const std::string name = get_particle_data_type_name(particle_data_type::particle_cluster);
  input_slots.emplace_back(1000000, particle_data_type::particle_cluster, name, "", true, true);
  output_slots.emplace_back(first_output, particle_data_type::particle_cluster, name, "(" + first_label_ + ")", false,
                            true);
  output_slots.emplace_back(second_output, particle_data_type::particle_cluster, name, "(" + second_label_ + ")",
                            false, true);
}

void particle_conditions_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Conditions Mode", 0, std::vector<auto_parameter_selection::item>{{0, "And"}, {1, "Or"}},
      static_cast<std::int32_t>(verify_conditions_mode)));
  add_auto_parameter(std::make_unique<auto_parameter_button>("Add Condition", 1));
  // The number in the title is the current index, so after a removal the later conditions are
  // renumbered when the parameters are rebuilt.
  for (std::size_t i = 0; i < conditions_.size(); ++i)
    add_auto_parameter(std::make_unique<auto_parameter_condition>(
        "Condition " + std::to_string(i), first_condition_id + ids_per_condition * static_cast<int>(i),
        conditions_[i], true));
}

void particle_conditions_module::add_condition(const cuda_kernels::parameter_condition& condition) {
  // The limit holds for the button and for read alike: a condition beyond it is logged and
  // dropped, and the list stays as it was.
  if (conditions_.size() >= max_conditions) {
    log_warning.begin_message("particles")
        << "Cannot add more than " << max_conditions << " conditional statements." << log_end;
    return;
  }
  conditions_.push_back(condition);
}

void particle_conditions_module::remove_condition(int index) {
  // An index outside the list is ignored. Otherwise the later conditions move down by one and
  // their ids by six: with condition 1 removed, the former condition 2 goes from id 112 to 106.
  if (index < 0 || index >= static_cast<int>(conditions_.size())) return;
  conditions_.erase(conditions_.begin() + index);
}

void particle_conditions_module::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 0) {
    if (const auto* s = get_auto_parameter_selection(0)) verify_conditions_mode = static_cast<std::uint32_t>(s->value);
    return;
  }
  if (id == 1) {
    // While read is running the button adds nothing, so the list holds only conditions from the
    // text.
    if (reading_) return;
    add_condition({0, 0, 0.0f, 0.0f, 0.0f});
    // Runs even when the list was full and nothing was added; the parameters are then rebuilt from
    // the same conditions.
    rebuild_auto_parameters();
    layout_changed = true;
    return;
  }
  const int index = condition_index(id);
  if (index < 0) {
    OXEL_ASSERT(false, "particle_conditions_module::on_editable_parameter_change : invalid parameter id");
    return;
  }
  // An id in the valid range may still lie past the end of the list; it is ignored without an
  // assertion.
  if (index >= static_cast<int>(conditions_.size())) return;
  const auto* c = dynamic_cast<const auto_parameter_condition*>(p);
  if (!OXEL_ASSERT(c != nullptr, "p->type() == \"auto_parameter_condition\"")) return;
  // Removal is handled first and returns at once: the rebuild may replace the parameters, so
  // neither `p` nor `c` is used after it.
  if (c->remove_requested) {
    remove_condition(index);
    rebuild_auto_parameters();
    layout_changed = true;
    return;
  }
  conditions_[static_cast<std::size_t>(index)] = c->condition;
}

void particle_conditions_module::update_editable_parameter(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 0) {
    if (auto* s = get_auto_parameter_selection(0)) {
      s->value = static_cast<std::int32_t>(verify_conditions_mode);
      // The selection carries a name beside its value, so the name is looked up again to match the
      // mode.
      for (const auto& item : s->items)
        if (item.value == s->value) s->selected_name = item.name;
    }
    return;
  }
  // The button has no stored value to show, but its id is valid and must not reach the assertion.
  if (id == 1) return;
  const int index = condition_index(id);
  if (index < 0) {
    OXEL_ASSERT(false, "particle_conditions_module::update_editable_parameter : invalid parameter id");
    return;
  }
  if (index >= static_cast<int>(conditions_.size())) return;
  if (auto* c = dynamic_cast<auto_parameter_condition*>(p)) c->condition = conditions_[static_cast<std::size_t>(index)];
}

void particle_conditions_module::apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step,
                                              float /*branch_step*/) {
  // The record points into the vector's storage, so the list must not change while the record is
  // in use. An empty list gives a count of 0 and a pointer that must not be read.
  cuda_kernels::parameter_conditions record{static_cast<std::uint32_t>(conditions_.size()), conditions_.data(),
                                            verify_conditions_mode};
  for (const cuda_kernels::particle_cluster& c : clusters)
    cuda_kernels::particle_conditions_module_apply_entry_point(c, record, c.capacity, step);
}

void particle_conditions_module::write(std::ostream& out) const {
  out << "<particle_conditions_module>\n<base_v3>\n";
  particle_branch_module::write(out);
  out << "\n</base_v3>\n<verify_conditions_mode>\n" << verify_conditions_mode << "\n</verify_conditions_mode>\n";
  // Conditions are written in list order, and read appends them in the order it meets them, so the
  // indices survive saving and loading.
  for (const cuda_kernels::parameter_condition& c : conditions_)
    out << "<condition>\n<conditional_property>\n" << c.conditional_property
        << "\n</conditional_property>\n<conditional_statement_type>\n" << c.conditional_statement_type
        << "\n</conditional_statement_type>\n<input>\n" << c.input << "\n</input>\n<low_value>\n" << c.low_value
        << "\n</low_value>\n<high_value>\n" << c.high_value << "\n</high_value>\n\n</condition>\n";
  out << "</particle_conditions_module>\n";
}

void particle_conditions_module::read(std::istream& in) {
  // The opening tag empties the list.
  const std::istream::pos_type at = in.tellg();
  std::string first;
  if (in >> first && first == "<particle_conditions_module>") conditions_.clear();
  // A failed extraction would make seekg fail as well, so the state is cleared before going back.
  in.clear();
  in.seekg(at);
  // Covers the whole parse and is reset below, so that the button works again afterwards.
  reading_ = true;
  const bool read = read_particle_element(
      in, "particle_conditions_module",
      {{"<base_v3>", [this](std::istream& s) { particle_branch_module::read(s); }}},
      [this](std::istream& s, const std::string& token) {
        if (token == "<verify_conditions_mode>") {
          read_tag_value(s, "</verify_conditions_mode>", verify_conditions_mode, conditions_source);
        } else if (token == "<condition>") {
          // These defaults stand for tags that are absent: without "<high_value>" the upper value
          // is 1, whereas a condition added by the button starts with 0.
          cuda_kernels::parameter_condition c{0, 0, 0.0f, 0.0f, 1.0f};
          std::string inner;
          // The inner tags may come in any order, and tokens that match none are skipped. The loop
          // also ends when the stream does, and the condition is then added with what was read.
          while (s >> inner && inner != "</condition>") {
            if (inner == "<conditional_property>")
              read_tag_value(s, "</conditional_property>", c.conditional_property, conditions_source);
            else if (inner == "<conditional_statement_type>")
              read_tag_value(s, "</conditional_statement_type>", c.conditional_statement_type, conditions_source);
            else if (inner == "<input>") read_tag_value(s, "</input>", c.input, conditions_source);
            else if (inner == "<low_value>") read_tag_value(s, "</low_value>", c.low_value, conditions_source);
            else if (inner == "<high_value>")
              read_tag_value(s, "</high_value>", c.high_value, conditions_source);
            else if (inner == "<particle_property_type>") {
              // This tag numbers the properties differently: 10 becomes 0, 8 becomes 1 and 7
              // becomes 2. Any other number leaves the property as it was.
              int older = 0;
              read_tag_value(s, "</particle_property_type>", older, conditions_source);
              if (older == 10) c.conditional_property = 0;
              else if (older == 8) c.conditional_property = 1;
              else if (older == 7) c.conditional_property = 2;
            }
          }
          add_condition(c);
        }
      });
  reading_ = false;
  // The number of conditions may have changed, so the parameters and their ids are made anew from
  // the list.
  if (read) rebuild_auto_parameters();
}

}  // namespace oxel::physics::particle

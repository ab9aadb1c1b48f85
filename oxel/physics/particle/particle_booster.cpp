/*
 * Keeps one look record, `data`, in step with its three outer forms: the editable parameters, the
 * tagged text and the graph output. The parameters are built from the record; afterwards
 * on_editable_parameter_change copies a parameter into it and update_editable_parameter copies the
 * other way, both picking the field by the same ids. process hands the record's address to the
 * output slot. The modifiers are unsigned in the record but signed everywhere else, so they are
 * cast at each crossing.
 */
#include "oxel/physics/particle/particle_booster.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"

namespace oxel::physics::particle {
namespace {

constexpr const char* booster_source = "oxel/physics/particle/particle_booster_impl";

// The numbers are what the record stores and the text holds; the names are for display only.
// Changing a number here would change what saved modules mean.
std::vector<auto_parameter_selection::item> modifiers() { return {{-1, "None"}, {0, "Multiply"}, {1, "Override"}}; }

// None is -1 but sits in the unsigned record as 4294967295; the cast turns it back into -1 so that
// it matches an item of modifiers().
std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// A kind that differs is reported; the copy is made all the same where it can be.
void check_kind(const auto_parameter* p, const char* kind) {
  // `p` is not null here: the callers come this far only after matching an id read from it, and a
  // null parameter gets id -1, which matches no branch.
  if (p->type() == kind) return;
  const std::string expression = std::string("p->type() == \"") + kind + "\"";
  report_assertion(false, expression.c_str(), booster_source, __LINE__, nullptr);
}

// Sets the value together with the name shown for it. The name is cleared first, so a value
// without an item, such as 7, ends with an empty name instead of the previous one.
void select(auto_parameter_selection& s, std::int32_t value) {
  s.value = value;
  s.selected_name.clear();
  for (const auto& item : s.items)
    if (item.value == value) s.selected_name = item.name;
}

}  // namespace

particle_booster::particle_booster() {
  // All three modifiers start as None, so the values of 1 below have no effect until a modifier is
  // chosen.
  data.color_modifier = static_cast<std::uint32_t>(-1);
  data.color_value = {1.0f, 1.0f, 1.0f};
  data.alpha_modifier = static_cast<std::uint32_t>(-1);
  data.alpha_value = 1.0f;
  data.size_modifier = static_cast<std::uint32_t>(-1);
  data.size_value = 1.0f;
}

void particle_booster::create_slots() {
  // process finds this slot by its id 0, so the two must agree.
  output_slots.emplace_back(0, particle_data_type::booster_data,
                            get_particle_data_type_name(particle_data_type::booster_data), "", true, true);
}

// The ids 0, 1, 5, 6, 7 and 8 are repeated in the two functions below, which choose the record's
// field by them; a new or renumbered parameter needs the same change there.
void particle_booster::create_auto_parameters() {
  add_auto_parameter(
      std::make_unique<auto_parameter_selection>("Color Modifier", 0, modifiers(), as_signed(data.color_modifier)));
  add_auto_parameter(std::make_unique<auto_parameter_color_picker>("Color", 1, data.color_value.x, data.color_value.y,
                                                                   data.color_value.z));
  add_auto_parameter(
      std::make_unique<auto_parameter_selection>("Alpha Modifier", 5, modifiers(), as_signed(data.alpha_modifier)));
  add_auto_parameter(
      std::make_unique<auto_parameter_float>("Alpha Value", 6, data.alpha_value, data.alpha_value, 0.0f, 1.0f));
  add_auto_parameter(
      std::make_unique<auto_parameter_selection>("Size Modifier", 7, modifiers(), as_signed(data.size_modifier)));
  add_auto_parameter(
      std::make_unique<auto_parameter_float>("Size Value", 8, data.size_value, data.size_value, 0.0f, 10.0f));
}

void particle_booster::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  // The three modifiers are handled alike, so the id is first turned into a pointer to its field.
  // Null means that the id is not a modifier, including the -1 of a parameter that was not found,
  // which ends in the assertion.
  std::uint32_t* modifier = id == 0 ? &data.color_modifier : id == 5 ? &data.alpha_modifier
                                                           : id == 7 ? &data.size_modifier
                                                                     : nullptr;
  if (modifier != nullptr) {
    check_kind(p, "auto_parameter_selection");
    // The cast decides whether anything is copied: a parameter of another class leaves the field
    // as it was. A chosen None goes in as -1 and is stored as 4294967295.
    if (const auto* s = dynamic_cast<const auto_parameter_selection*>(p)) *modifier = static_cast<std::uint32_t>(s->value);
  } else if (id == 1) {
    check_kind(p, "auto_parameter_color_picker");
    if (const auto* c = dynamic_cast<const auto_parameter_color_picker*>(p))
      data.color_value = {c->value[0], c->value[1], c->value[2]};
  } else if (id == 6 || id == 8) {
    check_kind(p, "auto_parameter_float");
    // The conditional expression names the field itself, so the assignment goes to alpha_value for
    // id 6 and to size_value for id 8.
    if (const auto* f = dynamic_cast<const auto_parameter_float*>(p)) (id == 6 ? data.alpha_value : data.size_value) = f->value;
  } else {
    OXEL_ASSERT(false, "particle_booster::on_editable_parameter_change : invalid parameter id");
  }
}

void particle_booster::update_editable_parameter(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  const std::uint32_t* modifier = id == 0 ? &data.color_modifier : id == 5 ? &data.alpha_modifier
                                                                 : id == 7 ? &data.size_modifier
                                                                           : nullptr;
  if (modifier != nullptr) {
    check_kind(p, "auto_parameter_selection");
    // A selection also carries the name of its value, so it is set through select rather than by
    // assigning the value alone.
    if (auto* s = dynamic_cast<auto_parameter_selection*>(p)) select(*s, as_signed(*modifier));
  } else if (id == 1) {
    check_kind(p, "auto_parameter_color_picker");
    if (auto* c = dynamic_cast<auto_parameter_color_picker*>(p))
      c->value = {data.color_value.x, data.color_value.y, data.color_value.z};
  } else if (id == 6 || id == 8) {
    check_kind(p, "auto_parameter_float");
    if (auto* f = dynamic_cast<auto_parameter_float*>(p)) f->value = id == 6 ? data.alpha_value : data.size_value;
  } else {
    OXEL_ASSERT(false, "particle_booster::update_editable_parameter : invalid parameter id");
  }
}

void particle_booster::process(float /*dt*/) {
  // Each call makes a new wrapper, built from the address of `data`, so the record has to stay in
  // place while the graph uses the output.
  for (graph::graph_slot& s : output_slots)
    if (s.slot_id == 0) s.value = std::make_shared<particle_booster_graph_data>(&data);
}

void particle_booster::write(std::ostream& out) const {
  out << "<particle_booster>\n<base_v2>\n";
  particle_state_module::write(out);
  // The modifiers are written signed, so None appears as -1. The tag names must stay equal to
  // those that read compares with.
  out << "\n</base_v2>\n<color_modifier>\n" << as_signed(data.color_modifier) << "\n</color_modifier>\n<color_value>\n"
      << data.color_value.x << ' ' << data.color_value.y << ' ' << data.color_value.z
      << " \n</color_value>\n<alpha_modifier>\n" << as_signed(data.alpha_modifier) << "\n</alpha_modifier>\n<alpha_value>\n"
      << data.alpha_value << "\n</alpha_value>\n<size_modifier>\n" << as_signed(data.size_modifier)
      << "\n</size_modifier>\n<size_value>\n" << data.size_value << "\n</size_value>\n</particle_booster>\n";
}

void particle_booster::read(std::istream& in) {
  // Reads a modifier through a signed local, because the text holds -1 for None, and then stores
  // it in the unsigned field.
  const auto modifier = [](std::istream& s, const char* close, std::uint32_t& field) {
    std::int32_t v = 0;
    read_tag_value(s, close, v, booster_source);
    field = static_cast<std::uint32_t>(v);
  };
  read_particle_element(
      in, "particle_booster",
      {{"<base_v2>", [this](std::istream& s) { particle_state_module::read(s); }},
       {"<base>", [this](std::istream& s) { particle_module::read(s); }}},
      [&](std::istream& s, const std::string& token) {
        // Fields are found by tag, not by position. A field whose tag is absent keeps its present
        // value, and a token that matches no branch is ignored here.
        if (token == "<color_modifier>") {
          modifier(s, "</color_modifier>", data.color_modifier);
        } else if (token == "<color_value>") {
          // The first two components are plain numbers; only the last is followed by the closing
          // tag, so only that one goes through read_tag_value.
          s >> data.color_value.x >> data.color_value.y;
          read_tag_value(s, "</color_value>", data.color_value.z, booster_source);
        } else if (token == "<alpha_modifier>") {
          modifier(s, "</alpha_modifier>", data.alpha_modifier);
        } else if (token == "<alpha_value>") {
          read_tag_value(s, "</alpha_value>", data.alpha_value, booster_source);
        } else if (token == "<size_modifier>") {
          modifier(s, "</size_modifier>", data.size_modifier);
        } else if (token == "<size_value>") {
          read_tag_value(s, "</size_value>", data.size_value, booster_source);
        }
      });
}

}  // namespace oxel::physics::particle

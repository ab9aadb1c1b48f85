/*
 * Keeps a module's parameters and slots in step and supplies the default behaviour that a module
 * type builds on. A slot is tied to its parameter by arithmetic alone: the slot id is
 * parameter_slot_base plus the parameter id plus the component, so no table links the two. The
 * parameters must therefore exist before rebuild_slots runs, because it derives the parameter
 * slots from them. During a step, update_parameter_slots carries what has arrived in those slots
 * to the parameters, and on_editable_parameter_change lets the type apply it. The scene pointer is
 * shared by the whole process.
 */
#include "oxel/graph/graph_module.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/assert.h"
#include "oxel/gl/engine_types.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/module_type_catalogue.h"

namespace oxel::graph {

namespace {

bool is_kind(const auto_parameter& p, const char* kind) { return p.type() == kind; }

graph_slot parameter_slot(std::int32_t id, std::int32_t data_type, std::string label) {
  return graph_slot::of_type(id, data_type, std::move(label), false, false);
}

// "L0 (L1, L2)", "L1 (L2)", "L2": each component slot names the components
// it also fills when it receives several numbers.
template <std::size_t N>
std::vector<std::string> component_labels(const std::array<std::string, N>& labels) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < N; ++i) {
    std::string text = labels[i];
    if (i + 1 < N) {
      text += " (";
      for (std::size_t k = i + 1; k < N; ++k) text += (k > i + 1 ? ", " : "") + labels[k];
      text += ")";
    }
    out.push_back(std::move(text));
  }
  return out;
}

// Spreads the numbers of each visible component slot over the components
// from that slot's own onwards.
template <std::size_t N>
void fill_components(const graph_module& module, int parameter_id, std::array<float, N>& components) {
  // Slots are taken in ascending order, so a later slot overrides what an earlier one spread. With
  // {1, 2, 3} on slot 0 and {9} on slot 1, three components end as 1, 9, 3. Components that no
  // slot reaches keep their present value, and surplus numbers are dropped.
  for (std::size_t i = 0; i < N; ++i) {
    const graph_slot* slot =
        module.find_slot(graph_module::parameter_slot_base + parameter_id + static_cast<std::int32_t>(i));
    if (slot == nullptr || !slot->visibility) continue;
    const std::vector<float> numbers = get_slot_numbers(slot);
    for (std::size_t k = 0; k < numbers.size() && i + k < N; ++k) components[i + k] = numbers[k];
  }
}

}  // namespace

namespace {

sg::scene_graph* process_scene = nullptr;

}  // namespace

void set_scene_graph(sg::scene_graph* scene) { process_scene = scene; }

sg::scene_graph* get_scene_graph() { return process_scene; }

graph_module::graph_module(std::string name) : module_name_(std::move(name)) {}

// The new id is stored before the owner is told, and the old one is passed along so that the owner
// can find what it filed under it. Setting the same id again tells the owner nothing.
void graph_module::set_module_id(int id) {
  const int before = module_id_;
  module_id_ = id;
  if (owner_ != nullptr && before != id) owner_->module_id_changed(*this, before);
}

graph_module::~graph_module() { clear_auto_parameters(); }

std::string graph_module::get_type_name() const { return get_module_type_string(get_type()); }

// With an owner the result reads like: graph "Graph 0", module "Fade" (type name, id 3). Without
// one it starts at the word module.
std::string graph_module::record_name() const {
  std::string name = "module \"" + module_name_ + "\" (" + get_type_name() + ", id " + std::to_string(module_id_) + ")";
  if (owner_ != nullptr) name = "graph \"" + owner_->get_name() + "\", " + name;
  return name;
}

// The kinds are matched by their type strings here, in get_parameter_slots and in
// update_parameter_slots. A new kind that links should feed has to be added to all three: left out
// here it gets no slots, and left out of the last its slots are ignored.
std::vector<auto_parameter*> graph_module::get_slot_parameters() const {
  std::vector<auto_parameter*> out;
  for (const auto& p : auto_parameters_) {
    const std::string kind = p->type();
    if (kind == "auto_parameter_button" || kind == "auto_parameter_bool" || kind == "auto_parameter_float" ||
        kind == "auto_parameter_float2" || kind == "auto_parameter_float3" || kind == "auto_parameter_float4" ||
        kind == "auto_parameter_color_picker" || kind == "auto_parameter_selection" ||
        kind == "auto_parameter_text" || kind == "auto_parameter_time")
      out.push_back(p.get());
  }
  return out;
}

// A two-component parameter with id 3, s_value "Size" and labels X and Y gives slot 1000000003
// "Size X (Y)" and slot 1000000004 "Size Y". An unlisted kind gives an empty list.
std::vector<graph_slot> graph_module::get_parameter_slots(const auto_parameter& p) const {
  const std::int32_t first = parameter_slot_base + p.get_id();
  const std::string& n = p.s_value;
  std::vector<graph_slot> slots;
  const auto components = [&](const std::vector<std::string>& labels) {
    for (std::size_t i = 0; i < labels.size(); ++i)
      slots.push_back(parameter_slot(first + static_cast<std::int32_t>(i), graph_data_type::numeric, n + " " + labels[i]));
  };
  if (is_kind(p, "auto_parameter_button") || is_kind(p, "auto_parameter_bool") || is_kind(p, "auto_parameter_float") ||
      is_kind(p, "auto_parameter_selection"))
    slots.push_back(parameter_slot(first, graph_data_type::numeric, n));
  else if (is_kind(p, "auto_parameter_text"))
    slots.push_back(parameter_slot(first, graph_data_type::string, n));
  else if (is_kind(p, "auto_parameter_time"))
    slots.push_back(parameter_slot(first, graph_data_type::numeric, n + " Speed"));
  else if (is_kind(p, "auto_parameter_float2"))
    components(component_labels(static_cast<const auto_parameter_float2&>(p).labels));
  else if (is_kind(p, "auto_parameter_float3"))
    components(component_labels(static_cast<const auto_parameter_float3&>(p).labels));
  else if (is_kind(p, "auto_parameter_float4"))
    components(component_labels(static_cast<const auto_parameter_float4&>(p).labels));
  else if (is_kind(p, "auto_parameter_color_picker"))
    components({"R (GB)", "G (B)", "B"});
  return slots;
}

// The loop works on raw pointers to the parameters, so a type's on_editable_parameter_change must
// not delete or rebuild them while it runs.
void graph_module::update_parameter_slots() {
  for (auto_parameter* p : get_slot_parameters()) {
    const int id = p->get_id();
    // The first component's slot stands for the whole parameter here. If it is absent, the slots
    // were not built for this parameter and it is skipped. For the multi-component kinds,
    // visibility is tested later, slot by slot, in fill_components.
    const graph_slot* slot = find_slot(parameter_slot_base + id);
    if (slot == nullptr) continue;
    const std::vector<float> numbers = get_slot_numbers(slot);
    const bool number = slot->visibility && !numbers.empty();
    const std::string kind = p->type();
    if (kind == "auto_parameter_button") {
      // A button stores nothing and acts on the level, not on a change: it fires again at each
      // call while the number stays above 0.5. Exactly 0.5 does not fire.
      if (number && numbers.front() > 0.5f) on_editable_parameter_change(id);
    } else if (kind == "auto_parameter_bool") {
      if (!number) continue;
      // Unlike the button there is no threshold: 0.2 and -1 both switch it on, and 0 alone
      // switches it off.
      static_cast<auto_parameter_bool*>(p)->value = numbers.front() != 0.0f;
      on_editable_parameter_change(id);
    } else if (kind == "auto_parameter_float") {
      if (!number) continue;
      static_cast<auto_parameter_float*>(p)->value = numbers.front();
      on_editable_parameter_change(id);
    } else if (kind == "auto_parameter_selection") {
      if (!number) continue;
      // The fraction is cut towards zero, not rounded: 2.9 selects 2 and -0.5 selects 0.
      static_cast<auto_parameter_selection*>(p)->value = static_cast<std::int32_t>(std::trunc(numbers.front()));
      on_editable_parameter_change(id);
    } else if (kind == "auto_parameter_text") {
      // Text is the one kind that bypasses the number test: it needs a String value, and numbers
      // on the slot leave the text unchanged.
      if (!slot->visibility || !slot->value || !slot->value->is_type(graph_data_type::string)) continue;
      static_cast<auto_parameter_text*>(p)->text = static_cast<const graph_string_data&>(*slot->value).string;
      on_editable_parameter_change(id);
    } else if (kind == "auto_parameter_time") {
      if (!number) continue;
      // The link drives how fast the clock plays, not the time it shows, which is why the slot's
      // label ends in "Speed".
      static_cast<auto_parameter_time*>(p)->clock.set_play_speed(numbers.front());
      on_editable_parameter_change(id);
    } else {
      // The multi-component kinds notify once per step, fed or not.
      if (kind == "auto_parameter_float2") fill_components(*this, id, static_cast<auto_parameter_float2*>(p)->value);
      else if (kind == "auto_parameter_float3") fill_components(*this, id, static_cast<auto_parameter_float3*>(p)->value);
      else if (kind == "auto_parameter_float4") fill_components(*this, id, static_cast<auto_parameter_float4*>(p)->value);
      else if (kind == "auto_parameter_color_picker")
        fill_components(*this, id, static_cast<auto_parameter_color_picker*>(p)->value);
      else continue;
      on_editable_parameter_change(id);
    }
  }
}

// Lets go of this module's references while the slots themselves stay. A value that another slot
// still shares lives on there.
void graph_module::release() {
  for (graph_slot& s : input_slots) s.value.reset();
  for (graph_slot& s : output_slots) s.value.reset();
}

graph_slot* graph_module::find_slot(std::int32_t slot_id) {
  // as_const picks the const overload; without it this function would call itself without end.
  // Casting the const away is sound because this object is not const here.
  return const_cast<graph_slot*>(std::as_const(*this).find_slot(slot_id));
}

// An input hides an output with the same id. The pointer leads into a vector, so it must not be
// kept across rebuild_slots or any other change to the slot lists.
const graph_slot* graph_module::find_slot(std::int32_t slot_id) const {
  for (const graph_slot& s : input_slots)
    if (s.slot_id == slot_id) return &s;
  for (const graph_slot& s : output_slots)
    if (s.slot_id == slot_id) return &s;
  return nullptr;
}

void graph_module::clear_inputs() {
  for (graph_slot& s : input_slots) s.value.reset();
}

std::vector<graph_slot*> graph_module::get_visible_parameter_slots() {
  std::vector<graph_slot*> out;
  for (graph_slot& s : input_slots)
    if (s.visibility && s.slot_id > parameter_slot_base - 1) out.push_back(&s);
  return out;
}

// The type's own slots must come first, since can_pass_through judges the module by the front
// input. Values and visibility held by the former slots are lost, and so are pointers to them.
void graph_module::rebuild_slots() {
  input_slots.clear();
  output_slots.clear();
  create_slots();
  for (const auto_parameter* p : get_slot_parameters())
    for (graph_slot& s : get_parameter_slots(*p)) input_slots.push_back(std::move(s));
}

std::vector<vision::light_tracker> graph_module::get_slot_blobs(const graph_slot* slot) {
  if (slot == nullptr || !slot->visibility || !slot->value) return {};
  if (slot->value->is_type(graph_data_type::blobs)) return static_cast<const blobs&>(*slot->value).blob_list;
  std::vector<vision::light_tracker> out;
  if (!slot->value->is_type(graph_data_type::array)) return out;
  const auto& array = static_cast<const graph_array_data&>(*slot->value);
  // The array's declared element type decides first. After that, null elements and elements of
  // another type are skipped, so lists of 3 and 2 records with a null between them give 5.
  if (array.data_type != graph_data_type::blobs) return out;
  for (const auto& element : array.elements)
    if (element && element->is_type(graph_data_type::blobs)) {
      const auto& list = static_cast<const blobs&>(*element).blob_list;
      out.insert(out.end(), list.begin(), list.end());
    }
  return out;
}

void graph_module::draw_slot_blobs(sg::virtual_camera* camera) const {
  const graph_slot* slot = find_slot(0);
  if (slot == nullptr || !slot->value || !slot->value->is_type(graph_data_type::blobs)) return;
  const auto& list = static_cast<const blobs&>(*slot->value).blob_list;
  if (list.empty()) return;
  float size = 20.0f;
  if (const auto_parameter_float* p = get_auto_parameter_float(0)) size = p->value;
  // The keepers are made before the state is changed and stay in scope until the function returns,
  // so they hold the caller's values and not the ones set below.
  const gl::state_keeper keep_size(gl::graphic_state::point_size);
  const gl::state_keeper keep_smooth(gl::graphic_state::point_smooth);
  const gl::state_keeper keep_colour(gl::graphic_state::current_color);
  glPointSize(size);
  glEnable(GL_POINT_SMOOTH);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // Both halves of the hook are required, because a push without its pop would leave the camera's
  // view in force for later drawing. The calls stand outside glBegin and glEnd, between which
  // OpenGL forbids matrix changes.
  const bool through_camera = camera != nullptr && camera_view_hook_.push && camera_view_hook_.pop;
  if (through_camera) camera_view_hook_.push(*camera);
  glBegin(GL_POINTS);
  for (const vision::light_tracker& record : list)
    glVertex3d(record.pos[0], record.pos[1], record.pos[2]);
  glEnd();
  if (through_camera) camera_view_hook_.pop(*camera);
}

void graph_module::add_auto_parameter(std::unique_ptr<auto_parameter> parameter) {
  if (!parameter) return;
  // Only the starting ids are compared, not the ranges. A three-component parameter at 5 and a
  // single one at 6 can both be added, and find_auto_parameter then answers 6 with whichever was
  // added later. A refused parameter is destroyed on return.
  for (const auto& p : auto_parameters_)
    if (!OXEL_ASSERT(parameter->get_id() != p->get_id(), "auto_param->get_id() != auto_parameters_[i]->get_id()"))
      return;
  auto_parameters_.push_back(std::move(parameter));
}

auto_parameter* graph_module::find_auto_parameter(int parameter_id) const {
  auto_parameter* found = nullptr;
  // The loop does not stop at a match, which is what makes the last one win. With id 5 and a
  // component count of 3, the ids 5, 6 and 7 match and 8 does not.
  for (const auto& p : auto_parameters_)
    if (parameter_id >= p->get_id() && parameter_id < p->get_id() + p->get_component_count()) found = p.get();
  return found;
}

std::vector<auto_parameter*> graph_module::get_auto_parameters() const {
  std::vector<auto_parameter*> out;
  out.reserve(auto_parameters_.size());
  for (const auto& p : auto_parameters_) out.push_back(p.get());
  return out;
}

void graph_module::clear_auto_parameters() { auto_parameters_.clear(); }

// The list has to be emptied first: otherwise add_auto_parameter would refuse the new parameters
// as duplicates and the old ones would stay. Slots are not touched, so a changed set of parameters
// needs rebuild_slots afterwards.
void graph_module::rebuild_auto_parameters() {
  clear_auto_parameters();
  create_auto_parameters();
}

void graph_module::apply_all_parameters() {
  for (auto_parameter* p : get_auto_parameters()) on_editable_parameter_change(p->get_id());
}

void graph_module::update_all_parameters() {
  for (auto_parameter* p : get_auto_parameters()) update_editable_parameter(p->get_id());
}

// Answering with a member instead of a temporary keeps the returned reference valid for a slot
// without text. Visibility is not considered, so a hidden slot's text is returned too.
const std::string& graph_module::get_string_input(std::int32_t slot_id) const {
  const graph_slot* slot = find_slot(slot_id);
  if (slot != nullptr && slot->value && slot->value->is_type(graph_data_type::string))
    return static_cast<const graph_string_data&>(*slot->value).string;
  return no_string_;
}

bool graph_module::can_pass_through() const {
  // The slots of the parameters are not inputs of the module's own: a
  // constant has nothing to pass through.
  return !input_slots.empty() && !output_slots.empty() && input_slots.front().slot_id < parameter_slot_base &&
         input_slots.front().data_type == output_slots.front().data_type;
}

// A refused request also clears a flag that was on before. The check is made at this moment only,
// and rebuilding the slots later does not repeat it.
bool graph_module::set_pass_through(bool on) {
  pass_through_ = on && can_pass_through();
  return !on || pass_through_;
}

}  // namespace oxel::graph

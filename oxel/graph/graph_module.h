#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_slot.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {
class scene_graph;
class virtual_camera;
}  // namespace oxel::sg
namespace oxel::media {
class media_system;
}

namespace oxel::graph {

class graph;

// The base of every node-graph module: identity, name, place in the editor,
// slots, the auto parameters that configure it, and the virtual interface
// through which a graph evaluates it. A module owns its slots and its
// parameters; the values in its slots are shared with other slots.
class graph_module {
 public:
  // Module type ids the show and the scene look for.
  static constexpr int blob_renderer_type = 60;
  static constexpr int texture_source_type = 78;
  static constexpr int texture_output_type = 83;
  // The family id every numeric source accepts: a clip's keyframes drive
  // them (parameter 20,000,000 + 256 x module id + component).
  static constexpr int numeric_source_family = 71;
  // Parameter slots have the id parameter_slot_base + parameter id (+ component).
  static constexpr std::int32_t parameter_slot_base = 1000000000;

  // Id -1, no owner, the given name, no slots or parameters, not passed
  // through, at (0, 0), not selected.
  explicit graph_module(std::string name);
  // Deletes the parameters, then the slots.
  virtual ~graph_module();
  graph_module(const graph_module&) = delete;
  graph_module& operator=(const graph_module&) = delete;

  // ---- The virtual interface, in this order for every module type ----
  virtual int get_type() const = 0;
  // The type string graph files store for `get_type`.
  virtual std::string get_type_name() const;
  // True only for 0 in the base; types add their own id and family ids.
  virtual bool is_type(int type_id) const { return type_id == 0; }
  // Types that mirror an inner object refresh it, then every parameter.
  virtual void update_editable_parameters() {}
  // Every parameter of the kinds a link can feed (all but int), in list order.
  virtual std::vector<auto_parameter*> get_slot_parameters() const;
  // A parameter's value changed from outside (editor, slot, file, clip): the
  // type applies it.
  virtual void on_editable_parameter_change(int /*parameter_id*/) {}
  // The type writes its current state into the parameter.
  virtual void update_editable_parameter(int /*parameter_id*/) {}
  // The module's saved form. The base's is the "<graph_module>" element
  // (id, name, pass-through, position, selection, parameters, slot
  // visibility); a type with a class of its own wraps it in
  // "<class>\n<base>\n" ... "</base>\n</class>\n" and adds its own tags
  // there. An element that does not start where expected leaves the stream
  // and the module as they were.
  virtual void read(std::istream& in);
  virtual void write(std::ostream& out) const;
  // The type appends its own input and output slots.
  virtual void create_slots() {}
  // The hidden input slots that let links feed one parameter.
  virtual std::vector<graph_slot> get_parameter_slots(const auto_parameter& parameter) const;
  // The type creates its parameters with add_auto_parameter.
  virtual void create_auto_parameters() {}
  // One step of the type's work; `dt` in seconds.
  virtual void process(float /*dt*/) {}
  // Copies what the visible parameter slots hold into the parameters.
  virtual void update_parameter_slots();
  // Drops the values held in every slot.
  virtual void release();

  // The class wrapper `tag` around the base element, for types that keep no
  // fields of their own.
  void read_base(std::istream& in, const std::string& tag);
  void write_base(std::ostream& out, const std::string& tag) const;
  // The same for types that add their own tags after "</base>": `own_tag`
  // sees every other token of the element (and reads what follows it),
  // `write_own` writes them.
  void read_base(std::istream& in, const std::string& tag,
                 const std::function<void(std::istream&, const std::string&)>& own_tag);
  void write_base(std::ostream& out, const std::string& tag,
                  const std::function<void(std::ostream&)>& write_own) const;

  // read_base, or, when the stream does not open `tag`, the older form: the
  // next element as a tree, whose one "graph_module" child is the base
  // record; an element with none or several leaves the stream as it was.
  void read_base_or_older(std::istream& in, const std::string& tag);

  // ---- Identity and place ----
  int get_module_id() const { return module_id_; }
  // The graph hands out the id; its reader restores saved ones. The owner
  // hears of the change (it finds its modules by id).
  void set_module_id(int id);
  graph* get_owner() const { return owner_; }
  void set_owner(graph* owner) { owner_ = owner; }
  const std::string& get_module_name() const { return module_name_; }
  // How a warning about its saved record names the module: its type, name
  // and id.
  std::string record_name() const;
  void set_module_name(std::string name) { module_name_ = std::move(name); }
  std::array<int, 2> get_position() const { return position_; }
  void set_position(int x, int y) { position_ = {x, y}; }

  // ---- Slots ----
  // The type's own inputs first, then the parameter slots.
  std::vector<graph_slot> input_slots;
  std::vector<graph_slot> output_slots;
  // The slot of that id, inputs first; null when absent.
  graph_slot* find_slot(std::int32_t slot_id);
  const graph_slot* find_slot(std::int32_t slot_id) const;
  // Every input drops its value (before each evaluation).
  void clear_inputs();
  // The visible parameter slots among the inputs, in order.
  std::vector<graph_slot*> get_visible_parameter_slots();
  // Destroys every slot, then `create_slots`, then the parameter slots of
  // every slot parameter in list order.
  void rebuild_slots();
  // The blob records a slot carries: a Blobs value's list, or the lists of
  // an array of Blobs in order; none for a missing, hidden or empty slot.
  static std::vector<vision::light_tracker> get_slot_blobs(const graph_slot* slot);
  // Draws the blob records of slot 0 as white points (size: float parameter
  // 0, else 20), through the camera's view when one is given and a view
  // hook is installed; the GL states it changes are restored.
  void draw_slot_blobs(sg::virtual_camera* camera) const;

  // ---- Parameters ----
  // Appends an owned parameter; null is ignored, a duplicate id reported
  // and dropped.
  void add_auto_parameter(std::unique_ptr<auto_parameter> parameter);
  // The parameter whose id range [id, id + component count) holds the id;
  // the last match wins; null when none.
  auto_parameter* find_auto_parameter(int parameter_id) const;
  // find_auto_parameter, only when the parameter is of that kind.
  template <class Kind>
  Kind* get_auto_parameter(int parameter_id) const;
  auto_parameter_bool* get_auto_parameter_bool(int id) const { return get_auto_parameter<auto_parameter_bool>(id); }
  auto_parameter_int* get_auto_parameter_int(int id) const { return get_auto_parameter<auto_parameter_int>(id); }
  auto_parameter_float* get_auto_parameter_float(int id) const { return get_auto_parameter<auto_parameter_float>(id); }
  auto_parameter_float2* get_auto_parameter_float2(int id) const { return get_auto_parameter<auto_parameter_float2>(id); }
  auto_parameter_float3* get_auto_parameter_float3(int id) const { return get_auto_parameter<auto_parameter_float3>(id); }
  auto_parameter_float4* get_auto_parameter_float4(int id) const { return get_auto_parameter<auto_parameter_float4>(id); }
  auto_parameter_selection* get_auto_parameter_selection(int id) const {
    return get_auto_parameter<auto_parameter_selection>(id);
  }
  auto_parameter_text* get_auto_parameter_text(int id) const { return get_auto_parameter<auto_parameter_text>(id); }
  auto_parameter_time* get_auto_parameter_time(int id) const { return get_auto_parameter<auto_parameter_time>(id); }
  // A copy of the list (the module keeps ownership).
  std::vector<auto_parameter*> get_auto_parameters() const;
  void clear_auto_parameters();
  void rebuild_auto_parameters();
  // on_editable_parameter_change / update_editable_parameter for every
  // parameter, in list order.
  void apply_all_parameters();
  void update_all_parameters();

  // The text of the String value on the slot of that id (inputs first, then
  // outputs); an empty text when the slot is missing or holds anything else.
  // The reference lasts until the slot's value is replaced.
  const std::string& get_string_input(std::int32_t slot_id) const;

  // ---- Flags ----
  // Whether the module can pass its first input through to its first output:
  // it has both, of one data type.
  bool can_pass_through() const;
  // Turning on needs can_pass_through; refused (and left off) otherwise.
  // Turning off always works.
  bool set_pass_through(bool on);
  bool is_pass_through() const { return pass_through_; }
  // Set by a type whose parameter change altered which parameters or slots
  // it shows; the editor reads and clears it.
  bool layout_changed = false;
  bool is_selected = false;

  // The media of the process, which the modules read (null until the
  // application gives it).
  static void set_media_system(media::media_system* system) { media_system_ = system; }
  static media::media_system* get_media_system() { return media_system_; }
  // How drawing goes through a camera's view: the scene-aware area installs
  // it, so that this core never reaches into the scene itself.
  struct camera_view_hook {
    std::function<void(sg::virtual_camera&)> push;
    std::function<void(sg::virtual_camera&)> pop;
  };
  static void set_camera_view_hook(camera_view_hook hook) { camera_view_hook_ = std::move(hook); }

 private:
  inline static media::media_system* media_system_ = nullptr;
  inline static camera_view_hook camera_view_hook_;
  graph* owner_ = nullptr;
  int module_id_ = -1;
  std::string module_name_;
  std::vector<std::unique_ptr<auto_parameter>> auto_parameters_;
  bool pass_through_ = false;
  std::array<int, 2> position_{0, 0};
  // What get_string_input answers for a slot without a text.
  const std::string no_string_;
};

// A closing tag of a saved record that is not `expected` (`token` empty:
// the text ended first) is bad input: one WARNING names the record and what
// stood there (one per record being read, xml_utils::record_scope), and
// reading goes on. True when the record closes.
bool check_record_close(const std::string& token, const std::string& expected, const std::string& record);
// Reads the next token of `module`'s saved record and checks it against
// `expected` as check_record_close does, naming the module.
bool expect_record_token(std::istream& in, const std::string& expected, const graph_module& module);
// The token a reader's loop over a record stopped at, as check_record_close
// takes it: none when the text ended first.
using xml_utils::token_met;

// The scene the modules look their scene nodes up in: not owned, null until
// the application sets it, and modules skip their scene lookups while null.
void set_scene_graph(sg::scene_graph* scene);
sg::scene_graph* get_scene_graph();

template <class Kind>
Kind* graph_module::get_auto_parameter(int parameter_id) const {
  static const std::string kind_name = Kind().type();
  auto_parameter* found = find_auto_parameter(parameter_id);
  return found != nullptr && found->type() == kind_name ? static_cast<Kind*>(found) : nullptr;
}

}  // namespace oxel::graph

#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/date_time.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/fx_data.h"
#include "oxel/media/fx/fx_parameter.h"
#include "oxel/timing/time.h"

namespace oxel::oglui {
class container;
struct event;
struct mouse_event;
struct mouse_state;
}  // namespace oxel::oglui

namespace oxel::media::fx {

// The base of every effect: filters, generators, stacks, plug-in effects.
// An effect takes up to two input pictures, publishes its settings as
// parameters and draws one picture per frame into whatever framebuffer its
// host has bound. Hosts (a layer of the show, a stack, a graph module) run it
// on the main thread: set_input, update, then process.
//
// Other names for the same operations: on_parameters_changed is
// apply_parameters, sync_parameters is store_parameters, free_gl_objects is
// free_gl, on_ui_event is on_panel_event, update_dynamic_parameters is
// refresh_parameter_choices; the data holders are also called ports.
// release_gl is free_gl, get_fx_type is get_kind, get_textures is
// get_input_data, get_output is get_output_data, get_preferred_width and
// get_preferred_height are get_output_width and get_output_height,
// writes_parameter_blocks is writes_full_parameters, create_panel is
// build_panel, set_parameter_text is set_parameter_string,
// update_parameter_lists is refresh_parameter_choices, set_frame_interval is
// update (the frame step), on_mouse is on_mouse_event; the current time is
// `time`.
class light_fx {
 public:
  light_fx(std::string name, std::string class_name, int input_count);
  // The copy has the settings and parameters but no GL objects, inputs or
  // holders; its owner runs init.
  light_fx(const light_fx& other);
  light_fx& operator=(const light_fx&) = delete;
  // Deletes the holders and leaves the registry; does not call free_gl.
  virtual ~light_fx();

  // 2; the effects that follow blobs answer 5.
  virtual int get_kind() const { return 2; }
  // The holders, still owned by the effect; null output before init.
  virtual std::vector<fx_data*> get_input_data() const;
  virtual fx_data* get_output_data() const { return output_data_.get(); }
  // A new handle on the effect's output texture, sharing its storage (no GL
  // call), for hosts that take the picture after process; an empty texture
  // for an effect that only draws into its host's target.
  virtual gl::texture_rectangle get_output_texture() const { return gl::texture_rectangle(); }
  virtual int get_input_count() const { return input_count_; }
  // 0: the host's size; effects that impose their own size override.
  virtual int get_output_width() const { return 0; }
  virtual int get_output_height() const { return 0; }
  // True makes the saved form hold full parameter blocks.
  virtual bool writes_full_parameters() const { return false; }
  // Editing marks drawn over the effect's preview.
  virtual void draw_overlay(int /*width*/, int /*height*/) {}
  // Creates the effect's GL objects; runs once before the first render.
  virtual void init_gl() = 0;
  // Builds the holders: one picture holder per input and one for the output.
  virtual void init();
  // Deletes what init_gl made.
  virtual void free_gl() = 0;
  // Draws the effect into the bound framebuffer at that size.
  virtual void render(int width, int height) = 0;
  virtual void post_render() {}
  // render with the model-view matrix kept; no first-time set-up.
  virtual void draw(int width, int height);
  // Called once per frame before process with the time since the host's previous frame.
  virtual void update(double /*elapsed_ms*/) {}
  virtual void set_ui_id_base(int id) { ui_id_base_ = id; }
  virtual int get_ui_id_base() const { return ui_id_base_; }

  // The parameter panel: one widget per parameter, in two columns (widgets
  // ui_id_base + 90 and + 91) unless single_column is set.
  virtual void build_panel(oglui::container& panel, bool single_column);
  // Writes every parameter's value into its widget without raising events.
  virtual void refresh_panel(oglui::container& panel);
  // Exchanges a value between a widget and its parameter (type 31: the
  // parameter's value goes into the event); false for an unknown widget.
  virtual bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed);
  virtual bool on_mouse_event(oglui::mouse_state& /*mouse*/) { return false; }
  // A pointer event the show routes from the output view to the effect
  // under the pointer: x and y in pixels of the effect's picture scaled to
  // the event's surface size (y upwards). True when handled.
  virtual bool on_view_mouse_event(const oglui::mouse_event& /*e*/) { return false; }

  // The parameter list itself; pointers into it live until it changes.
  virtual std::vector<fx_parameter>* get_parameters() { return &parameters_; }
  const std::vector<fx_parameter>& get_parameters() const { return parameters_; }
  virtual void on_button(int /*parameter_id*/) {}
  // Lookups take the first parameter with the id. apply: apply_parameters runs.
  virtual void set_parameter_value(int id, double value, bool apply);
  // Only a text or label parameter takes the text.
  virtual void set_parameter_string(int id, const std::string& text, bool apply);
  // A copy; an unknown id gives an unnamed slider of id -1 over 0..1.
  fx_parameter get_parameter(int id) const;
  // The parameter get_parameter copies, or null for an unknown id; the
  // pointer lives until the list changes.
  virtual const fx_parameter* lookup_parameter(int id) const;
  // get_parameter(id).value without the copy (0 for an unknown id).
  double get_parameter_value(int id) const;
  // Overwrites the parameter, keeping its id; no apply.
  virtual void set_parameter(int id, const fx_parameter& parameter);
  // Rebuilds combo entries that depend on the machine (devices, scene objects).
  virtual void refresh_parameter_choices() {}
  // Copies parameter values into the effect's working members.
  virtual void apply_parameters() {}
  // Copies the working members back into the parameters, without applying.
  virtual void store_parameters() {}

  // The saved block: "<class_name>", one line "name value" per parameter (a
  // text parameter: its name line, then its text on a line of its own), or a
  // full block per parameter when writes_full_parameters, then
  // "</class_name>". Values that are not finite are written as 0.
  virtual void write(std::ostream& out) const;
  // Reads such a block when one starts here (otherwise the stream stays where
  // it was and nothing changes), then applies the parameters. Compact lines
  // update the declared parameters matched by name (a name holding blanks is
  // matched whole); unknown names are skipped. Full blocks replace the list.
  virtual void read(std::istream& in);

  // An equal new effect owned by the caller; null for an effect that cannot be copied.
  virtual std::unique_ptr<light_fx> clone() const { return nullptr; }
  // Called on a copy that becomes an effect of its own (in a pasted or
  // duplicated clip): what must stay unique among the effects (the name of
  // a published source) is taken afresh.
  virtual void take_own_identity() {}
  // The date a countdown effect counts to.
  virtual void set_countdown_date_time(const date_time& /*date*/) {}

  // The ids of the effect's parameters, in their order.
  std::vector<int> get_parameter_ids() const;
  // The display name, the key of the factory.
  std::string get_name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  // The class name, the tag of the saved form.
  std::string get_class_name() const { return class_name_; }
  // Makes input `index` share the texture's storage, growing the inputs with
  // empty textures as needed. A negative index is a programmer error.
  void set_input(int index, const gl::texture& texture);
  const std::vector<gl::texture_rectangle>& get_inputs() const { return inputs_; }
  // The first call after construction or release makes the GL objects and
  // joins the registry; every call renders.
  void process(int width, int height);
  // The first half of process alone.
  void init_gl_resources();
  // Frees the GL objects, drops the inputs and leaves the registry; nothing
  // when the effect holds no GL objects.
  void release_gl_resources();
  bool is_initialised() const { return initialised_; }
  // Deletes every holder.
  void free_data();

  // The effect's clock: a graph module's time, a stack's or a clip's time.
  timing::time time;

 protected:
  // Appends a parameter; declaration order is panel and save order.
  fx_parameter& add_parameter(fx_parameter parameter);
  // For effects whose inputs follow what they hold (a stack, a file's effect).
  void set_input_count(int count) { input_count_ = count; }
  // Empties the parameter list (an effect that rebuilds it from a file).
  void clear_parameters() { parameters_.clear(); }

  std::vector<std::unique_ptr<fx_data>> input_data_;
  std::unique_ptr<fx_data> output_data_;

 private:
  std::string name_;
  std::string class_name_;
  bool initialised_ = false;
  int input_count_ = 0;
  std::vector<gl::texture_rectangle> inputs_;
  std::vector<fx_parameter> parameters_;
  int ui_id_base_ = -999999999;

  fx_parameter* find_parameter(int id);
};

}  // namespace oxel::media::fx

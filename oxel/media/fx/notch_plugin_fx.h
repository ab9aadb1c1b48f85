#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"

namespace oxel::sg {
class scene_graph;
}

namespace oxel::media::fx {

class notch_instance;
class notch_property;
struct notch_shared_texture;

// The effect parameters of a block's properties and the maps between them.
struct notch_parameter_layout {
  std::vector<fx_parameter> parameters;
  std::map<int, int> parameter_to_property;  // parameter id -> property index
  std::map<int, int> property_to_parameter;  // property index -> id of its first parameter
};

// Lays out the properties as parameters from id `first_id` on: a float or
// colour takes one slider per component (none for no component), every other
// kind one id, with a parameter for numbers, texts, choices and scene poses
// only. Texts and scene choices take the value of the parameter of the same
// name in `kept` (the list before); the others start from the block's values.
// Properties past `last_id` get no parameter. `scene` lists the primitives a
// pose or camera property may follow (none without a scene).
notch_parameter_layout lay_out_notch_parameters(const std::vector<notch_property*>& properties,
                                                const std::vector<fx_parameter>& kept, int first_id, int last_id,
                                                sg::scene_graph* scene);
// A property's name as a parameter name: cut before its first " (", every
// "Exposable " removed.
std::string notch_parameter_name(const std::string& property_name);

// The "notch" effect: plays a block file of the media library's "Plugin"
// playlist through the block manager. The block's properties become the
// numbered parameters, its layers the "layer" entries; each frame the block
// gets the input picture and the effect's time and its picture is drawn.
class notch_plugin_fx : public light_fx {
 public:
  static constexpr int filename_id = 3;
  static constexpr int layer_id = 4;
  static constexpr int persistent_memory_id = 5;
  static constexpr int first_slot_id = 10;
  static constexpr int slot_count = 90;

  notch_plugin_fx();
  ~notch_plugin_fx() override;
  static std::string get_display_name() { return "notch"; }

  // Saved with full parameter blocks, so rebuilt parameters keep their form.
  bool writes_full_parameters() const override { return true; }
  void init_gl() override {}
  // Frees the shared textures and the instance; the next render loads the
  // block again.
  void free_gl() override;
  void render(int width, int height) override;
  // Rebuilds the panel after a reload, else reads the block's values back.
  void refresh_panel(oglui::container& panel) override;

  // The name of the "Plugin" playlist's item at that position; empty
  // without a media library or for a position outside it.
  static std::string get_block_file_name(int index);
  // The number a value text starts with ("1.5,2,3" gives 1.5); 0 when it
  // starts with none.
  static float parse_float(const std::string& text);

  // Fills a pose or camera property (kinds 7 and 8) of the block's property
  // list at `index` from the scene primitive its parameter chooses: the
  // primitive's world position and rotation, or a virtual camera's view
  // (position, rotation, lens and clip planes). False when there is nothing
  // to fill it from.
  bool set_scene_property(notch_property& property, int index);

  // Loads the block file as this effect's instance (after releasing the
  // one it held); logs the outcome. Needs the manager's devices.
  void load_block(const std::string& path);
  // Releases the instance; true when there was one.
  bool unload_block();
  // Makes the manager's devices when missing (and arms a reload), then
  // remakes both shared surfaces when one of the four sizes changed.
  void prepare_surfaces(int output_width, int output_height, int input_width_now, int input_height_now);

  notch_instance* get_instance() const { return instance; }
  const std::map<int, int>& get_parameter_map() const { return parameter_to_property; }
  const std::string& get_block_file() const { return block_file_name; }

 private:
  void rebuild_parameters();
  void declare_fixed_parameters(int filename_value, int layer_value, double persistent_value);
  // The parameters' values to the block's properties.
  void push_properties();

  std::map<int, int> parameter_to_property;
  std::map<int, int> property_to_parameter;
  notch_instance* instance = nullptr;
  std::unique_ptr<notch_shared_texture> input_texture;
  std::unique_ptr<notch_shared_texture> output_texture;
  std::string block_file_name;
  int render_width = 0;
  int render_height = 0;
  int input_width = 0;
  int input_height = 0;
  bool panel_dirty = true;
  bool parameters_dirty = true;
  bool reload = false;
  double previous_time = 0.0;
  // The "filename" position last said to name no file of the playlist.
  static constexpr int no_reported_position = -1000000;
  int reported_position = no_reported_position;
};

}  // namespace oxel::media::fx

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/color_histogram.h"
#include "oxel/gl/render_target.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/panels/color_correction.h"
#include "oxel/undoable_object.h"
#include "platform/cuda/gl_interop.h"

namespace oxel {

class auto_parameter;
namespace oglui {
class container;
class icon;
}

// A correction as applied to its target, with the texture its preview is drawn into.
struct color_correction_look {
  explicit color_correction_look(std::shared_ptr<color_correction> correction);

  std::shared_ptr<color_correction> correction;
  gl::texture_rectangle preview;
  // Kept for the colour-correction system.
  bool flag = true;
  double value = 0.0;
};

// The colour-correction system: the corrections of each target, the stored
// corrections by id, the looks applied to the targets, the preview and the
// histogram of the panel. A process-wide singleton; main thread only.
class color_correction_interface : public undoable_object {
 public:
  static constexpr int target_count = 7;
  // Item ids of the panel, relative to its base id.
  static constexpr int shadows_wheel_offset = 17;
  static constexpr int midtones_wheel_offset = 22;
  static constexpr int highlights_wheel_offset = 27;
  static constexpr int preview_source_offset = 62;
  static constexpr int target_label_offset = 1;
  static constexpr int curve_channel_offset = 30;
  static constexpr int curve_editor_offset = 31;
  static constexpr int histogram_offset = 32;
  // The icon that shows the preview picture, and its side: square, so that
  // the picture keeps its proportions in it.
  static constexpr int preview_icon_offset = 63;
  static constexpr int preview_icon_side = 128;
  // The slider of auto parameter slot s has the id base + this + s.
  static constexpr int slot_item_offset = 100;
  // The panel's events are the ids base .. base + this - 1.
  static constexpr int panel_id_count = 2000;

  // Registered with the undo manager; target 1 current, no corrections,
  // preview source mode 0.
  color_correction_interface();

  std::string get_name() const override { return "Color Correction"; }
  // The corrections' undo steps come with their file form; none is made here.
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;

  // Drops every correction and look and returns the preview source mode to 0.
  void clear();

  void set_base_id(int id) { base_id_ = id; }
  int get_base_id() const { return base_id_; }
  // Shows or hides the panel (its base id) when the toolkit holds it.
  void set_panel_visible(bool visible);
  // Builds the panel with item ids from `id_base`: its window "Color
  // Correction" (the base id), registered with the toolkit once, with the
  // current target's name, a slider per setting it shows (brightness,
  // contrast, gamma and gain of red, green and blue, hue) and the tone
  // curves in the curve editor, one channel at a time.
  void fill_oglui(int id_base);
  // Refreshes the panel from the current correction.
  void update_oglui();
  std::uint64_t get_panel_revision() const { return panel_revision_; }
  // Handles the events of the panel's id range (true for every id of it):
  // a slider applies its setting to the targets, the curve editor its
  // channel's curve, the combos choose the curve channel and the preview source.
  bool oglui_callback(const oglui::event& e);
  // Applies the event's value to auto parameter slot `parameter_id` of the
  // correction of id `correction_id` (-1: of every target the panel edits)
  // and applies the changed corrections; false when no correction took it.
  bool apply_parameter_event(int correction_id, int parameter_id, const oglui::event& e, bool flag, int option);
  // A slot slider's event: the slot is the item's offset past the slots'
  // first id, and the corrections are those whose ids the item's string id
  // lists (the panel writes the current target's ids there, so that a cue
  // or another server replaying the event edits the same clips); an empty
  // list means every target the panel edits. True when a correction took it.
  bool route_parameter_event(const oglui::event& e);
  // The numbers of a text of blank-separated ids, in order; a piece that is
  // no number gives 0.
  static std::vector<std::int32_t> parse_id_list(const std::string& text);
  // Shows `source` in `icon` without resizing the icon: `destination` is
  // allocated so that the picture's longer side fills the icon's matching
  // side and the other keeps the picture's proportions, then the picture is
  // drawn into it over a checkerboard. Nothing for an invalid or empty source.
  void set_icon_texture(oglui::icon& icon, const gl::texture& source, gl::texture_rectangle& destination);
  // Writes the correction's value of the slot into the event's value fields.
  void read_parameter_event(const color_correction& correction, int parameter_id, oglui::event& e) const;
  // The corrections of the clips a target stands for (the selected clips),
  // which the panel's edits reach besides the current correction.
  void set_target_clips(int target, std::vector<std::shared_ptr<color_correction>> corrections) {
    target_clips_[target] = std::move(corrections);
  }

  // Which picture the panel previews: 1 the current layer of the show's
  // current sequence, 0 the selected clips. Read by the show every frame.
  std::int32_t get_preview_source_mode() const { return preview_source_mode_; }

  // Refreshes the look of the correction's target with a copy of it.
  void apply_correction(const color_correction& correction);
  // The look of a target, or null.
  const color_correction_look* get_look(int target) const;

  // Gives `correction` every setting of the correction stored under `id`
  // (its own name, target and id stay) and applies it; false when no
  // correction is stored under the id.
  bool apply_stored_correction(int id, color_correction& correction);
  // Stores the settings of `correction` under `id`: the stored correction
  // keeps its name and takes the id and target 0 (a new one has no name).
  void store_correction(const color_correction& correction, int id);
  const std::map<int, std::shared_ptr<color_correction>>& get_stored_corrections() const { return stored_; }

  // Sets the corrections and the name of a target. For the current target the
  // given correction becomes current; when it is another one than before the
  // panel is refreshed and the correction applied.
  void set_target_corrections(int target, const std::string& name,
                              std::vector<std::shared_ptr<color_correction>> corrections,
                              std::shared_ptr<color_correction> correction);
  const std::vector<std::shared_ptr<color_correction>>& get_target_corrections(int target) const;
  // Stores a target's correction ids and label; for the current target the
  // given correction becomes current and the panel is refreshed.
  void set_target(int target, std::shared_ptr<color_correction> correction, std::vector<int> correction_ids,
                  const std::string& label);
  const std::vector<int>& get_target_ids(int target) const;
  // What the panel corrects: 0 the selected clips, 1 the current screen output.
  std::int32_t get_target_mode() const { return preview_source_mode_; }
  const std::string& get_target_name(int target) const;
  int get_current_target() const { return current_target_; }
  void set_current_target(int target) { current_target_ = target; }
  const std::shared_ptr<color_correction>& get_current_correction() const { return current_; }
  // The id the next new correction takes; -1 before any was made.
  int get_next_id() const { return cci_next_id_; }

  // The hue in degrees that the panel's wheel item shows: the current
  // correction's shadows, midtones or highlights hue; 0 without a current
  // correction or for another item.
  double get_wheel_hue(int item_id) const;
  // Draws the wheel of that item at (x, y), `size` pixels across.
  void draw_hue_wheel(int item_id, double x, double y, double size, float alpha) const;

  // Events of the exposed parameters: 0 changed, 1 added, 2 removed.
  // An exposed parameter is a correction setting that every clip of the show
  // can keyframe under the parameter id 10,000,000 + its id (+ component); it
  // is the auto parameter of the setting's kind (see
  // color_correction_slot_parameters.h for the kinds clips take).
  using exposable_parameter_callback = std::function<void(const auto_parameter*, int kind)>;
  // Registers a callback; the handle removes it again.
  int add_exposable_parameter_callback(exposable_parameter_callback callback);
  void remove_exposable_parameter_callback(int handle);
  // Calls every registered callback with (parameter, kind), in registration order.
  void notify_exposable_parameter(const auto_parameter* parameter, int kind);
  // The exposed parameters in the order they were exposed.
  const std::vector<std::shared_ptr<auto_parameter>>& get_exposable_parameters() const { return exposable_; }
  // Exposes a parameter (kind 1 event) or withdraws the one of that id (kind 2
  // event, nothing when unknown).
  void add_exposable_parameter(std::shared_ptr<auto_parameter> parameter);
  void remove_exposable_parameter(std::int64_t id);
  // The exposed parameter of that id takes new component values, each as a
  // toolkit event of its component (kind 0 event); false when no parameter
  // of that id is exposed.
  bool set_exposable_parameter_values(std::int64_t id, const std::vector<double>& values);

  // The settings of a correction that clips animate, by slot (clip parameter
  // 10,000,000 + slot): 0 hue, 1 saturation, 2 lightness, 3 brightness,
  // 4 contrast, 5-7 gamma and 8-10 gain of red, green and blue, 11-13 their
  // inversion (switches), 14-17 the output black and white and input black
  // and white levels, 18-23 hue and gain of shadows, midtones and highlights.
  static constexpr int auto_parameter_slot_count = 24;
  // The current value of a slot of `correction` (switches 0 or 1); false
  // outside the slots.
  bool read_auto_parameter(const color_correction& correction, int slot, double& value) const;
  // Writes a keyframed value into a slot: a switch is on when `step` is above
  // 0.5, other slots take `real`; nothing outside the slots.
  void apply_auto_parameter(color_correction& correction, int slot, double real, double step) const;
  // A new neutral correction owned by a clip; the show keeps it by shared
  // pointer, and dropping the last one destroys it.
  std::shared_ptr<color_correction> make_clip_correction();
  // An equal, separate correction (a copied clip's own, curves included, with
  // the curves' identity flag brought up to date); none, with a warning on
  // "color.correction", for no source.
  // Each copy joins the set of live corrections.
  std::shared_ptr<color_correction> create_cc(std::shared_ptr<color_correction> source);
  // The corrections create_cc made that are still alive, oldest first. The
  // set holds them weakly: a correction dropped by its clip leaves it.
  std::vector<std::shared_ptr<color_correction>> get_live_corrections() const;
  // Stores the id of the clip that owns the correction in it.
  static void set_correction_owner(color_correction& correction, int clip_id) { correction.id = clip_id; }

  // The picture the panel analyses and previews (not owned; null for none).
  void set_preview_source(const gl::texture* texture) { preview_source_ = texture; }
  const gl::texture* get_preview_source() const { return preview_source_; }

  // The host copy of the histogram, released and allocated again before
  // every copy from the GPU.
  color_histogram& get_histogram() { return histogram_; }
  // The histogram pass: the preview picture read back into a pixel buffer
  // shared with the kernels (registered again when its size changes),
  // counted into four cleared device histograms and copied into the host
  // histogram. Nothing without a preview picture.
  void run_histogram_pass();
  // Unregisters the pixel buffer and frees the device histograms.
  void release_histogram_resources();
  // Bars of the luminance histogram over (x, y, width, height), scaled to its largest bin.
  void draw_histogram(int x, int y, int width, int height, float alpha) const;
  // The largest bin of each channel (luminance, red, green, blue) after the last pass.
  const std::array<std::uint32_t, color_histogram::channel_count>& get_histogram_peaks() const {
    return histogram_peaks_;
  }

 private:
  int cci_next_id_ = -1;
  int current_target_ = 1;
  std::shared_ptr<color_correction> current_;
  std::map<int, std::vector<std::shared_ptr<color_correction>>> target_corrections_;
  std::array<std::string, target_count> target_names_;
  std::map<int, std::shared_ptr<color_correction>> stored_;
  std::map<int, color_correction_look> looks_;
  std::vector<std::weak_ptr<color_correction>> live_corrections_;
  // The length of that list after its last sweep of dropped copies.
  std::size_t swept_corrections_ = 0;
  std::array<gl::texture_rectangle, 5> textures_;
  // textures_[preview_icon_texture] is what the preview icon shows.
  static constexpr std::size_t preview_icon_texture = 0;
  gl::render_target framebuffer_;
  std::int32_t preview_source_mode_ = 0;
  int base_id_ = 0;
  std::uint64_t panel_revision_ = 0;
  color_histogram histogram_;
  unsigned histogram_buffer_ = 0;
  platform::cuda::graphics_resource histogram_resource_ = nullptr;
  cuda_kernels::color_correction_histogram device_histogram_;
  std::array<std::uint32_t, color_histogram::channel_count> histogram_peaks_{};
  std::map<int, std::vector<int>> target_ids_;
  std::vector<std::shared_ptr<auto_parameter>> exposable_;
  std::vector<std::pair<int, exposable_parameter_callback>> exposable_callbacks_;
  int next_callback_handle_ = 1;
  const gl::texture* preview_source_ = nullptr;
  std::map<int, std::vector<std::shared_ptr<color_correction>>> target_clips_;
  // The curve channel the panel edits (3: the master curve), and what its
  // curve editor was last given.
  int curve_channel_ = color_curves::master;
  const color_correction* shown_correction_ = nullptr;
  int shown_channel_ = -1;
  color_curves::curve shown_curve_;

  void apply_curve_event(const oglui::event& e);
  // The preview picture into the window's preview icon; nothing while either
  // is missing or the window is not displayed.
  void refresh_preview_icon(oglui::container& window);
  // The corrections an edit reaches: the current one and the target's clips'
  // (all of them for id -1, else those of that id).
  std::vector<std::shared_ptr<color_correction>> targets_of(int correction_id) const;
  static std::int32_t event_int_value(const oglui::event& e);
};

}  // namespace oxel

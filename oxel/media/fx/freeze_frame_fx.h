#pragma once

#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "freeze_frame" effect: each press of "Freeze Frame" keeps the current
// picture (up to 20) and draws the kept pictures over the live input, or over
// black; a kept picture can also be written as a PNG file. The panel holds
// one delete button per kept picture.
class freeze_frame_fx : public light_fx {
 public:
  static constexpr int max_frozen_frames = 20;

  freeze_frame_fx();
  static std::string get_display_name() { return "freeze_frame"; }

  void init_gl() override {}
  // Releases every kept picture's texture and empties the list (the next
  // panel refresh drops the delete buttons).
  void free_gl() override {
    for (gl::texture_rectangle& frame : frozen_frames_) frame.reset();
    frozen_frames_.clear();
  }
  void render(int width, int height) override;
  // The standard panel, then one "delete_freeze_frame_" i button per kept
  // picture in the second column (ids base + 6 + i).
  void build_panel(oglui::container& panel, bool single_column) override;
  // Rebuilds the panel when the number of kept pictures changed.
  void refresh_panel(oglui::container& panel) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  std::size_t get_frozen_frame_count() const { return frozen_frames_.size(); }
  const std::vector<gl::texture_rectangle>& get_frozen_frames() const { return frozen_frames_; }
  bool is_capture_requested() const { return capture_requested_; }
  bool is_clear_requested() const { return clear_requested_; }
  bool is_add_frame_requested() const { return add_frame_requested_; }
  int get_delete_index() const { return delete_index_; }

  std::string export_path = "content/freeze_frame.png";
  bool export_enabled = false;
  bool hide_source = false;
  int export_quality = 90;
  int blend_function = 6;

 private:
  void run_requests();
  void export_picture(int width, int height);
  // The blend the kept pictures are drawn with; false when the function sets none.
  bool set_up_blend() const;

  bool capture_requested_ = false;
  bool clear_requested_ = true;
  bool add_frame_requested_ = false;
  int delete_index_ = -1;
  int panel_frame_count_ = -1;
  bool single_column_ = false;
  std::vector<gl::texture_rectangle> frozen_frames_;
};

}  // namespace oxel::media::fx

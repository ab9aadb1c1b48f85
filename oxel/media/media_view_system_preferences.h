#pragma once

#include <vector>

#include "oxel/media/media_settings_panel.h"
#include "oxel/media/media_sub_view.h"

namespace oxel::oglui {
class check_box;
class combo;
struct event;
class slider;
class toggle;
class widget;
}

namespace oxel::media {

// The floating panel "File Manager Settings" of the media manager window,
// which the toolbar's "Settings" opens: the import options, the default
// conversion parameters, the servers that take part in media tasks and the
// splitting object. It shows what refresh_settings_panel makes of the
// preferences. An edit becomes a set-system-preferences task (so that it runs
// in order with the other media tasks and reaches the other servers), except
// the server choice and the splitting object, which are written at once.
// The panel is a top-level container of the toolkit of its own, not part of
// the window. Main thread only.
class media_view_system_preferences : public media_sub_view {
 public:
  static constexpr int image_sequence_offset = 54;
  static constexpr int auto_load_models_offset = 55;
  static constexpr int auto_convert_offset = 56;
  static constexpr int auto_delete_offset = 57;
  static constexpr int convert_before_import_offset = 179;
  static constexpr int codec_offset = 58;
  static constexpr int max_mega_pixels_offset = 59;
  static constexpr int preview_max_mega_pixels_offset = 60;
  static constexpr int gpu_conversion_offset = 61;
  static constexpr int frame_rate_offset = 62;
  static constexpr int vc4_mipmap_levels_offset = 63;
  static constexpr int vc4_block_size_offset = 64;
  static constexpr int vc4_pixel_format_offset = 65;
  static constexpr int pixel_format_offset = 66;
  static constexpr int key_frame_interval_offset = 67;
  static constexpr int quality_offset = 68;
  static constexpr int alpha_resolution_offset = 69;
  static constexpr int h264_codec_offset = 70;
  static constexpr int servers_offset = 73;
  static constexpr int server_offset = 74;
  static constexpr int splitting_offset = 75;
  static constexpr int split_object_offset = 76;
  static constexpr int mp4_mbps_offset = 176;
  static constexpr int mp4_quality_offset = 177;
  static constexpr int mp4_gop_offset = 178;

  using media_sub_view::media_sub_view;
  ~media_view_system_preferences() override;

  // Builds the panel, hidden, and registers it with the toolkit; returns its
  // root, which the window does not take.
  oglui::widget* build(int base_id) override;
  // A floating panel takes no room in the window.
  oglui::vector2i get_size() const override { return {0, 0}; }
  void set_size(int width, int height) override {
    (void)width;
    (void)height;
  }
  // The panel stays hidden or shown as the operator left it.
  void set_visible(bool visible) override { (void)visible; }
  // The panel leaves the toolkit with the window.
  void forget_widgets() override;
  // Refreshes every widget from the preferences while the panel is displayed.
  void update() override;
  // A finished preferences task raises the dirty flag.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;

  // "Settings": shows the panel in front, refreshed.
  void open();
  // An edit of a widget of the panel (its id and the toolkit's event): a
  // preferences task is posted, or for a server or the splitting object the
  // preferences change at once.
  void on_edit(const oglui::event& e);

  // What the panel shows (the last refresh).
  const media_settings_panel_state& get_state() const { return state_; }
  oglui::widget* get_vci_size_group() const { return vci_group_; }
  oglui::widget* get_compressed_size_group() const { return compressed_group_; }
  oglui::widget* get_bit_rate_group() const { return bit_rate_group_; }
  oglui::widget* get_server_group() const { return server_group_; }

 private:
  void post_change(const oglui::event& e);
  void change_directly(const oglui::event& e);
  void fill_servers();
  void fill_split_objects();
  void unregister();

  media_settings_panel_state state_;
  oglui::widget* import_group_ = nullptr;
  oglui::widget* conversion_group_ = nullptr;
  oglui::widget* vci_group_ = nullptr;
  oglui::widget* compressed_group_ = nullptr;
  oglui::widget* bit_rate_group_ = nullptr;
  oglui::widget* server_group_ = nullptr;
  oglui::check_box* image_sequence_ = nullptr;
  oglui::check_box* auto_load_models_ = nullptr;
  oglui::check_box* auto_convert_ = nullptr;
  oglui::check_box* auto_delete_ = nullptr;
  oglui::combo* codec_ = nullptr;
  oglui::combo* frame_rate_ = nullptr;
  oglui::combo* split_object_ = nullptr;
  // "Display Server" and "Controller" stand in both size groups.
  oglui::slider* max_mega_pixels_[2] = {nullptr, nullptr};
  oglui::slider* preview_max_mega_pixels_[2] = {nullptr, nullptr};
  oglui::toggle* gpu_conversion_ = nullptr;
  oglui::combo* pixel_format_ = nullptr;
  oglui::combo* h264_codec_ = nullptr;
  oglui::slider* key_frame_interval_ = nullptr;
  oglui::slider* quality_ = nullptr;
  oglui::combo* alpha_resolution_ = nullptr;
  oglui::slider* mp4_mbps_ = nullptr;
  oglui::slider* mp4_quality_ = nullptr;
  oglui::slider* mp4_gop_ = nullptr;
  std::vector<oglui::check_box*> server_boxes_;
};

}  // namespace oxel::media

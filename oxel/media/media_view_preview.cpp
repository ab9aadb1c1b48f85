/*
 * Builds the widgets of the preview panel and makes them follow the library's selection. update()
 * picks a mode from the kind of the selected item, set_mode() closes what was open and switches
 * the visible holder, and one of the show functions fills it. The play, mute and seek commands
 * change only the player; the next update() reads its state back into the buttons and the slider.
 * media_name_ holds the item last taken up and decides whether a selection counts as new. The
 * drawing needs a current OpenGL context.
 */
#include "oxel/media/media_view_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "oxel/callback_list.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"

namespace oxel::media {
namespace {

// Skin styles of the buttons and the big icon.
constexpr int style_play = 25;
constexpr int style_big_play = 26;
constexpr int style_pause = 28;
constexpr int style_big_pause = 29;
constexpr int style_overlay = 57;
constexpr int style_sound_on = 119;
constexpr int style_sound_off = 120;
constexpr int button_size = 24;
constexpr int big_icon_size = 64;

// Makes a bare container; without margin and spacing the sizes of the children add up exactly to
// the width of the panel.
oglui::widget* holder() {
  auto* w = new oglui::widget("", oglui::invalid_id, true, false, true);
  w->set_margin(0);
  w->set_spacing(0);
  return w;
}

// Grows the box by the model's own box and those of its descendant meshes.
void grow_box(sg::mesh_model& m, std::array<double, 3>& low, std::array<double, 3>& high) {
  std::vector<sg::mesh_model*> models{&m};
  for (sg::mesh_model* sub : m.get_flattened()) models.push_back(sub);
  for (const sg::mesh_model* part : models) {
    if (part->get_element_count() == 0) continue;
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], part->get_bbox_min()[axis]);
      high[axis] = std::max(high[axis], part->get_bbox_max()[axis]);
    }
  }
}

}  // namespace

media_view_preview::media_view_preview(media_view& view) : media_sub_view(view) {}

// Jobs already posted to the main thread may run after this object is gone. They hold only a weak
// pointer to the flag and return when it is expired or false, before they touch any member.
media_view_preview::~media_view_preview() { *alive_ = false; }

oglui::widget* media_view_preview::build(int base_id) {
  base_id_ = base_id;
  root_ = new oglui::widget("Preview", oglui::invalid_id, visible_, true, true);
  root_->set_colors({0.1, 0.1, 0.1, 1.0}, {0.1, 0.1, 0.1, 1.0});
  root_->set_force_draw_background(true);
  root_->set_margin(0);
  root_->set_spacing(0);
  root_->set_min_size(narrowest_width, root_->get_min_size()[1]);
  // At the opening width of 520 the picture is 390 high.
  const int width = std::max(opening_width, root_->get_size()[0]);
  const int height = picture_height(width);

  no_preview_holder_ = holder();
  no_preview_holder_->set_size(width, height);
  no_preview_label_ = new oglui::label("No Preview Available", oglui::invalid_id);
  no_preview_label_->set_size(width, no_preview_label_->get_size()[1]);
  no_preview_label_->set_position_policy(6);
  no_preview_holder_->add_item(no_preview_label_);

  player_holder_ = holder();
  player_holder_->set_position_policy(6);
  player_holder_->set_colors({0.4, 0.4, 0.4, 0.4}, {0.4, 0.4, 0.4, 1.0});
  player_holder_->set_force_draw_background(true);
  picture_ = new oglui::icon("", oglui::invalid_id);
  picture_->set_texture(frame_, false);
  picture_->set_keep_aspect_ratio(true);
  picture_->set_size(width, height);
  player_holder_->add_item(picture_);
  // This button covers the whole picture and has the same id as the small "Play" of the control
  // bar, so a click on either arrives as the same command.
  overlay_play_ = new oglui::button("Play", base_id + play_offset);
  overlay_play_->set_style(style_overlay);
  overlay_play_->set_size(width, height);
  overlay_play_->set_position(0, 0);
  player_holder_->add_item(overlay_play_);
  big_play_ = new oglui::label("Play", oglui::invalid_id);
  big_play_->set_style(style_big_play);
  big_play_->set_size(big_icon_size, big_icon_size);
  // Centres the icon on the picture: at 520 by 390 its corner is at 228, 163. set_size() repeats
  // this sum when the width changes.
  big_play_->set_position(width / 2 - big_icon_size / 2, height / 2 - big_icon_size / 2);
  // A click on the icon is a click on the picture's "Play" under it.
  big_play_->set_pointer_target(false);
  player_holder_->add_item(big_play_);
  control_bar_ = holder();
  control_bar_->set_layout_mode(1);
  small_play_ = new oglui::button("Play", base_id + play_offset);
  small_play_->set_style(style_play);
  small_play_->set_size(button_size, button_size);
  control_bar_->add_item(small_play_);
  slider_ = new oglui::slider_ltc("", base_id + position_offset, 0.0, 0.0, 100.0);
  // The slider takes what the two buttons beside it leave: 520 - 48 = 472.
  slider_->set_size(width - 2 * button_size, button_size);
  control_bar_->add_item(slider_);
  auto* mute_holder = holder();
  mute_holder->set_size(button_size, button_size);
  mute_ = new oglui::button("Mute Audio", base_id + mute_offset);
  mute_->set_style(style_sound_off);
  mute_->set_position_policy(6);
  mute_holder->add_item(mute_);
  control_bar_->add_item(mute_holder);
  player_holder_->add_item(control_bar_);

  model_holder_ = holder();
  model_holder_->set_position_policy(6);
  model_view_ = new oglui::view_control_widget("Preview", oglui::invalid_id);
  model_view_->set_size(width, height);
  model_view_->set_draw_grid(false);
  model_view_->set_draw_axes(false);
  model_view_->set_use_camera(true);
  model_view_->set_far_plane(100000.0f);
  model_view_->set_draw_callback([this](int, int, float) { draw_model_preview(); });
  model_holder_->add_item(model_view_);

  root_->add_item(no_preview_holder_);
  root_->add_item(player_holder_);
  root_->add_item(model_holder_);
  // Has to come after all holders are made, since set_mode() tests only root_ before it uses them.
  // On a rebuild it keeps the mode but closes the player and clears the name, so the next update()
  // opens the item again.
  set_mode(mode_);

  // A task that lets go of the previewed file: the preview closes it and
  // the next update opens it again. Queued, not waited for: the task's
  // thread never waits on the window.
  if (media_system* system = get_media_system()) {
    std::weak_ptr<bool> alive = alive_;
    // The job takes the name by value, because the reference is not guaranteed to outlive the
    // callback. It compares the name only once it runs on the main thread, where the preview may
    // have moved on to another item by then.
    lock_subscription_ = system->get_media_library().register_callback([this, alive](const std::string& name) {
      threading::main_thread_dispatcher::get_instance().post([this, alive, name] {
        const auto living = alive.lock();
        if (living && *living && name == media_name_) set_mode(mode_none);
      });
    });
  }
  return root_;
}

void media_view_preview::forget_widgets() {
  media_sub_view::forget_widgets();
  no_preview_holder_ = player_holder_ = control_bar_ = model_holder_ = nullptr;
  no_preview_label_ = big_play_ = nullptr;
  picture_ = nullptr;
  overlay_play_ = small_play_ = mute_ = nullptr;
  slider_ = nullptr;
  model_view_ = nullptr;
}

// Only the empty page uses the height, less the title bar; the picture, its overlay and the 3D
// view take theirs from the width. A width of 200 is raised to 360 and gives a picture of 270.
void media_view_preview::set_size(int width, int height) {
  if (!root_) return;
  width = std::max(width, narrowest_width);
  if (no_preview_holder_) no_preview_holder_->set_size(width, height - root_->get_bar_size()[1]);
  if (no_preview_label_) no_preview_label_->set_size(width, no_preview_label_->get_size()[1]);
  if (picture_) picture_->set_size(width, picture_height(width));
  if (overlay_play_) overlay_play_->set_size(width, picture_height(width));
  if (big_play_)
    big_play_->set_position(width / 2 - big_icon_size / 2, picture_height(width) / 2 - big_icon_size / 2);
  if (slider_) slider_->set_size(width - 2 * button_size, button_size);
  if (model_view_) model_view_->set_size(width, picture_height(width));
}

void media_view_preview::set_width(int width) {
  // The bar is added here because set_size() takes it off again. The width is clamped here too:
  // for 300 the height must come from 360, giving 270, or the empty page would be only 225 high
  // beside a 270 high picture.
  if (root_) set_size(width, root_->get_bar_size()[1] + picture_height(std::max(width, narrowest_width)));
}

void media_view_preview::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const int kind = static_cast<const media_task_notification&>(*payload).get_code();
  if (kind == media_task_notification::code_posted || kind == media_task_notification::code_started ||
      kind == media_task_notification::code_progress || kind == media_task_notification::code_done)
    dirty = true;
}

// Clearing media_name_ makes the next update() treat its selection as new, so callers that keep an
// item store its name after this call. framed_model_ is left alone, so a return to the same model
// does not move the camera.
void media_view_preview::set_mode(int mode) {
  player_.close();
  frame_.reset();
  media_name_.clear();
  model_name_.clear();
  mode_ = mode;
  if (!root_) return;
  no_preview_holder_->set_visible(mode == mode_none);
  player_holder_->set_visible(mode == mode_image || mode == mode_video || mode == mode_audio);
  model_holder_->set_visible(mode == mode_model);
  big_play_->set_visible(false);
  control_bar_->set_visible(mode == mode_video || mode == mode_audio);
  // frame_ is empty by now, so the picture lets go of the previous item's image.
  show_texture(frame_);
}

void media_view_preview::update() {
  // A hidden panel closes its player, so nothing goes on playing or holds the file open behind it.
  if (!is_displayed()) {
    if (mode_ != mode_none) set_mode(mode_none);
    return;
  }
  media_system* system = get_media_system();
  if (!system) return;
  media_library& library = system->get_media_library();
  const std::set<std::string> selected = library.get_selected_medias();
  if (selected.size() != 1) {
    if (!media_name_.empty() || mode_ != mode_none) set_mode(mode_none);
    return;
  }
  const std::string name = *selected.begin();
  // Leaves before media_name_ is touched: the panel keeps what it shows, and an update after the
  // lock is gone still finds the item new.
  if (library.is_media_locked(name)) return;
  const bool changed = name != media_name_;
  const media item = library.get_media(name);
  switch (item.get_media_type()) {
    case media_kind_image:
      if (changed) set_mode(mode_image);
      media_name_ = name;
      show_image(item);
      break;
    case media_kind_video:
    case media_kind_audio: {
      const bool video = item.get_media_type() == media_kind_video;
      if (changed) set_mode(video ? mode_video : mode_audio);
      media_name_ = name;
      show_clip(item, video);
      break;
    }
    case media_kind_model:
      if (changed) set_mode(mode_model);
      media_name_ = name;
      show_model(item);
      break;
    // The name is stored for kinds without a preview too, so the mode is set once and not at each
    // update.
    default:
      if (changed) set_mode(mode_none);
      media_name_ = name;
      break;
  }
}

bool media_view_preview::open(const media& item) {
  if (player_.open(get_media_path(item))) return true;
  // This also clears the name update() has just stored, so a file that failed to open is tried
  // again at the next update.
  set_mode(mode_none);
  return false;
}

void media_view_preview::show_texture(const gl::texture_rectangle& texture) {
  if (picture_) picture_->set_texture(texture, false);
}

void media_view_preview::show_image(const media& item) {
  // An open player means the image has already been drawn; later updates with the same selection
  // stop here.
  if (player_.is_open()) return;
  if (!open(item)) return;
  player_.draw_frame(frame_, 0, true);
  show_texture(fit_frame(frame_));
}

// The first part runs once for each opening and leaves the clip paused, with speed 0 and sound at
// 100. The rest runs at each update and copies the player's state into the controls.
void media_view_preview::show_clip(const media& item, bool video) {
  if (!player_.is_open()) {
    if (!open(item)) return;
    player_.set_audio_play_speed(100.0);
    player_.set_channel_map({{-1, 1}});
    player_.set_play_speed(0.0);
    if (video) {
      player_.draw_frame(frame_, 0, true);
      show_texture(fit_frame(frame_));
    } else if (media_system* system = get_media_system()) {
      show_texture(system->get_media_library().get_thumbnail_texture(item.get_name()));
    }
    if (slider_) slider_->set_max_value(player_.get_duration_in_frame());
  }
  if (!player_.is_open()) return;
  const bool playing = player_.is_playing();
  // A paused video that already has a frame is not drawn again.
  if (video && (!frame_.is_valid() || playing)) {
    player_.draw_frame(frame_, 0, true);
    show_texture(fit_frame(frame_));
  }
  if (small_play_) {
    small_play_->set_style(playing ? style_pause : style_play);
    small_play_->set_size(button_size, button_size);
  }
  if (big_play_) {
    big_play_->set_style(playing ? style_big_pause : style_big_play);
    big_play_->set_size(big_icon_size, big_icon_size);
    // The big icon is no pointer target, so the pointer over it normally counts as being over the
    // overlay button. While the clip is paused the icon stays visible; while it plays it shows
    // only under the pointer.
    const bool pointer_over = (overlay_play_ && overlay_play_->is_hovered()) || big_play_->is_hovered();
    big_play_->set_visible(!playing || pointer_over);
  }
  if (mute_) mute_->set_style(player_.get_audio_play_speed() > 0.0 ? style_sound_on : style_sound_off);
  if (slider_) {
    const auto current = static_cast<double>(player_.get_current_frame(false));
    if (!video || current != slider_->get_value()) slider_->set_value(current, false);
  }
  dirty = true;
}

gl::texture_rectangle media_view_preview::fit_frame(gl::texture_rectangle& frame) {
  if (frame.get_format() != GL_RGBA || frame.get_width() <= 0 || frame.get_height() <= 0) return frame;
  const int w = frame.get_width();
  const int h = frame.get_height();
  // The longer side of the frame is scaled to `side`. In a 520 by 390 picture a 1920 by 1080 frame
  // becomes 520 by 292, and a 1080 by 1920 frame becomes 219 by 390.
  int side = picture_height(opening_width);
  if (picture_) side = h < w ? picture_->get_size()[0] : picture_->get_size()[1];
  const int longer = std::max(w, h);
  // The product is formed in 64 bits, as a large frame side times the picture side could overflow
  // an int.
  const int fitted_width = static_cast<int>(static_cast<long long>(w) * side / longer);
  const int fitted_height = static_cast<int>(static_cast<long long>(h) * side / longer);
  // Integer division can reduce a very thin frame to nothing: 4000 by 1 at side 520 gives height
  // 0. Such a frame is returned unscaled, since a texture without area cannot be drawn into.
  if (fitted_width <= 0 || fitted_height <= 0) return frame;
  fitted_.allocate(fitted_width, fitted_height, GL_RGB);
  target_.bind();
  target_.attach_texture(fitted_, 0);
  target_.push_viewport(0, 0, fitted_width, fitted_height);
  {
    gl::state_keeper colour(gl::graphic_state::current_color);
    gl::state_keeper blend(gl::graphic_state::blend);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    frame.draw(0, 0, 1, 1, true, false, false);
  }
  target_.pop_viewport();
  target_.unbind();
  return fitted_;
}

void media_view_preview::show_model(const media& item) {
  model_name_ = item.get_name();
  auto* models = singleton<sg::model_library>::get_instance();
  sg::mesh_model* found = models->find_model(model_name_);
  // A model already in the library is reused, and the file is read only when the name is unknown.
  // The second lookup decides the outcome: if the name is still not found, the panel falls back to
  // the empty page.
  if (found == nullptr) {
    models->add_model(models->load_model(get_media_path(item)));
    found = models->find_model(model_name_);
  }
  if (found == nullptr) {
    set_mode(mode_none);
    return;
  }
  // show_model() runs at each update of a selected model; without this test every update would
  // reset the camera.
  if (framed_model_ == model_name_) return;
  framed_model_ = model_name_;
  frame_model_view();
}

// The camera looks at the centre of the model's box (its meshes included)
// from twice the box's half diagonal along x.
void media_view_preview::frame_model_view() {
  sg::mesh_model* found = singleton<sg::model_library>::get_instance()->find_model(model_name_);
  if (!found || !model_view_) return;
  constexpr double big = std::numeric_limits<double>::max();
  std::array<double, 3> low{big, big, big};
  std::array<double, 3> high{-big, -big, -big};
  grow_box(*found, low, high);
  if (low[0] > high[0]) return;  // no vertices
  oglui::view_control_widget::vector3d centre{};
  double length = 0.0;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    centre[axis] = (low[axis] + high[axis]) * 0.5;
    const double half = (high[axis] - low[axis]) * 0.5;
    length += half * half;
  }
  // `length` is still a sum of squares here. For a box from 0 to 2 on each axis the centre is 1,
  // 1, 1, the sum is 3, and the camera stands at x = 1 + 2 * 1.732 = 4.464.
  model_view_->look_at({centre[0] + 2.0 * std::sqrt(length), centre[1], centre[2]}, centre);
}

void media_view_preview::draw_model_preview() {
  if (model_name_.empty()) return;
  // The model is looked up by name at each drawing and no pointer is kept, so one that has left
  // the library is simply not drawn.
  sg::mesh_model* found = singleton<sg::model_library>::get_instance()->find_model(model_name_);
  if (!found) return;
  // No state_keeper covers the polygon mode. Both early returns stand before the switch, and code
  // added below must still reach the reset to GL_FILL, or later drawing would come out as
  // wireframe.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  {
    gl::state_keeper colour(gl::graphic_state::current_color);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    found->draw();
    for (const sg::mesh_model* part : found->get_flattened()) part->draw();
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void media_view_preview::toggle_play() {
  if (!player_.get_decoder()) return;
  player_.set_play_speed(player_.get_play_speed() != 0.0 ? 0.0 : 1.0);
}

void media_view_preview::toggle_mute() {
  if (!player_.get_decoder()) return;
  player_.set_audio_play_speed(player_.get_audio_play_speed() > 0.0 ? 0.0 : 100.0);
}

void media_view_preview::seek(double frame) {
  if (!player_.get_decoder()) return;
  // The slider's value is cut to a whole frame: 41.9 seeks to frame 41.
  player_.seek(static_cast<std::int64_t>(frame), false);
}

int media_view_preview::get_play_style() const { return small_play_ ? small_play_->get_style() : -1; }

int media_view_preview::get_mute_style() const { return mute_ ? mute_->get_style() : -1; }

}  // namespace oxel::media

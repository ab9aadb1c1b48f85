// The sprite renderer's sheets: clips of the media library drawn frame by
// frame into one texture per slot, the playlist and sprite choices, and the
// playlist tasks the renderer follows.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/log_stream.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "platform/window/window.h"

namespace oxel::physics::particle {

sprite_sheet_layout plan_sprite_sheet(std::int32_t frame_width, std::int32_t frame_height, std::int32_t frames,
                                      std::int32_t resolution) {
  sprite_sheet_layout layout;
  if (frame_width <= 0 || frame_height <= 0 || frames <= 0 || resolution <= 0) return layout;
  // n / (w / h) and (w / h) x c as n h / w and w c / h: exact for the usual
  // frame sizes, so that a whole square root gives its own column count.
  const double w = frame_width;
  const double h = frame_height;
  layout.columns = std::max(1, static_cast<std::int32_t>(std::ceil(std::sqrt(frames * h / w))));
  layout.rows = std::max(1, static_cast<std::int32_t>(std::ceil(w * layout.columns / h)));
  layout.tile_width = std::min(frame_width, resolution / layout.columns);
  layout.tile_height = std::min(frame_height, resolution / layout.rows);
  return layout;
}

bool particle_sprite_renderer::can_load_sprites() const {
  return get_media_system() != nullptr && device_sprite_slots_ != nullptr;
}

void particle_sprite_renderer::reload_sprites() {
  if (!can_load_sprites()) return;
  for (int k = 0; k < slot_count; ++k) load_sprite(k, sprite_names_[static_cast<std::size_t>(k)]);
}

void particle_sprite_renderer::follow_media_library() {
  media::media_system* system = get_media_system();
  media::media_library* library = system != nullptr ? &system->get_media_library() : nullptr;
  if (library == followed_library_) return;
  media_callback_.reset();
  followed_library_ = library;
  if (library == nullptr) return;
  // The library may call from a task's thread: the slots are reloaded on the
  // main thread, and only while the renderer exists.
  media_callback_ = library->register_callback([this, alive = alive_](const std::string& name) {
    threading::main_thread_dispatcher::get_instance().post([this, alive, name] {
      if (*alive) reload_sprites_named(name);
    });
  });
}

void particle_sprite_renderer::reload_sprites_named(const std::string& media_name) {
  if (!can_load_sprites() || media_name.empty()) return;
  for (int k = 0; k < slot_count; ++k)
    if (sprite_names_[static_cast<std::size_t>(k)] == media_name) load_sprite(k, media_name);
}

void particle_sprite_renderer::load_sprite(int index, const std::string& media_name) {
  if (index < 0 || index >= slot_count) return;
  const auto k = static_cast<std::size_t>(index);
  // The name may be the slot's own, which clearing empties.
  const std::string name = media_name;
  clear_sprite_slot(index);
  sprite_names_[k] = name;
  pending_[k] = false;
  media::media_system* system = get_media_system();
  // An empty slot has nothing to load.
  if (name.empty()) return;
  // A clip a task holds, or a load with nothing to draw into, waits.
  pending_[k] = system == nullptr || system->get_media_library().is_media_locked(name) ||
                platform::window::get_current_context() == nullptr;
  if (pending_[k]) return;
  // A project's graphs may be read before its media: a name the library
  // does not hold yet is tried again once the library holds it.
  pending_[k] = !system->get_media_library().has_media(name);
  const std::string path = media::get_media_path(system->get_media_library().get_media(name));
  video::vci_media_file_decoder clip;
  const bool opened = clip.open_read_file(path, false);
  const std::int32_t frames = opened ? clip.get_duration_in_frame() : 0;
  const std::int32_t width = opened ? clip.get_width() : 0;
  const std::int32_t height = opened ? clip.get_height() : 0;
  if (!opened || frames <= 0 || width <= 0 || height <= 0) {
    log_error.begin_message("Particle System") << "Unable to initialize sprite for the particle sprite renderer '"
                                               << get_module_name() << "' : Invalid sprite media file '" << name
                                               << "'." << log_end;
    return;
  }
  const sprite_sheet_layout layout = plan_sprite_sheet(width, height, frames, texture_resolution);
  if (layout.sheet_width() < 1 || layout.sheet_height() < 1) {
    log_error.begin_message("Particle System") << "Unable to initialize sprite for the particle sprite renderer '"
                                               << get_module_name() << "' : Texture Resolution too small for media."
                                               << log_end;
    return;
  }
  gl::texture_rectangle& sheet = sprite_textures_[k];
  sheet.create(layout.sheet_width(), layout.sheet_height(), nullptr, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false);
  gl::framebuffer target;
  target.bind();
  target.attach_texture(sheet, 0);
  target.push_viewport(0, 0, layout.sheet_width(), layout.sheet_height());
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, layout.sheet_width(), 0.0, layout.sheet_height(), -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  gl::texture_rectangle frame;
  for (std::int32_t row = 0, f = 0; row < layout.rows && f < frames; ++row)
    for (std::int32_t column = 0; column < layout.columns && f < frames; ++column, ++f)
      // The decoder answers false for a frame it uploaded through its pixel
      // buffers; the work texture holds the frame all the same.
      if (clip.render_frame(frame, f, true) || frame.is_valid())
        frame.draw(static_cast<float>(column * layout.tile_width), static_cast<float>(row * layout.tile_height),
                   static_cast<float>(layout.tile_width), static_cast<float>(layout.tile_height), false, false, false);
  glDisable(GL_TEXTURE_RECTANGLE);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  target.pop_viewport();
  target.unbind();
  clip.close();
  sprite_slots_[k] = {layout.sheet_width(), layout.sheet_height(), layout.tile_width, layout.tile_height, frames};
  copy_slots_to_device();
}

void particle_sprite_renderer::update_editable_parameters() {
  media::media_system* system = get_media_system();
  if (system == nullptr) return;
  const media::media_library& library = system->get_media_library();
  if (auto* lists = get_auto_parameter_selection(10)) {
    lists->items.clear();
    for (const std::string& name : library.get_system_playlist_names()) lists->items.push_back({-1, name});
    for (const std::string& name : library.get_user_playlist_names()) lists->items.push_back({-1, name});
    lists->refresh_state = auto_parameter::refresh_value;
  }
  std::vector<auto_parameter_selection::item> media_choices;
  for (const std::string& name : library.get_playlist_medias(playlist)) media_choices.push_back({-1, name});
  for (int id = 1; id <= slot_count; ++id)
    if (auto* sprite = get_auto_parameter_selection(id)) {
      sprite->items = media_choices;
      sprite->refresh_state = auto_parameter::refresh_value;
    }
}

void particle_sprite_renderer::process(float dt) {
  follow_media_library();
  dispatch_queued_events();
  if (media::media_system* system = get_media_system(); system != nullptr && can_load_sprites())
    for (int k = 0; k < slot_count; ++k) {
      const std::string& name = sprite_names_[static_cast<std::size_t>(k)];
      if (pending_[static_cast<std::size_t>(k)] && system->get_media_library().has_media(name) &&
          !system->get_media_library().is_media_locked(name))
        load_sprite(k, name);
    }
  particle_renderer::process(dt);
}

void particle_sprite_renderer::process_notification_object(const notifier* /*sender*/,
                                                           const std::shared_ptr<notification_object>& payload) {
  if (payload == nullptr || payload->get_type_name() != media::media_task_notification::type_name) return;
  const auto* note = dynamic_cast<const media::media_task_notification*>(payload.get());
  if (note == nullptr || note->get_code() != media::media_task_notification::code_done || note->get_task() == nullptr)
    return;
  const media::media_task& task = *note->get_task();
  if (task.get_type() < 6 || task.get_type() > 13) return;
  if (const auto* rename = dynamic_cast<const media::media_task_rename_playlist*>(&task);
      rename != nullptr && rename->get_old_playlist_name() == playlist)
    playlist = rename->get_new_playlist_name();
  update_editable_parameters();
  update_all_parameters();
  // New choices need new editors: the open panel is built again.
  if (auto* lists = get_auto_parameter_selection(10)) lists->refresh_state = auto_parameter::refresh_rebuild;
}

}  // namespace oxel::physics::particle

/*
 * Loads the particle cloud's sprite textures from a content folder and draws the live particles
 * with them, or as points, quads and trails. A mode change only marks the sprites dirty; the next
 * update_sprites, which draw calls first, frees the old textures and loads the new folder.
 * Textures lie in one flat list, and each sprite set gives the first index and length of a still
 * or a clip in it. Methods that lock mutex_ call one another while holding it, so the same thread
 * must be able to lock it again.
 */
#include <GL/glew.h>

#include <cmath>
#include <iostream>
#include <memory>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/particle_cloud.h"
#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/folder_walk.h"
#include "oxel/video/vci_media_file_decoder.h"

namespace oxel::media::fx {

namespace {

constexpr int sprite_trail_cap = 30;
constexpr double sprite_pi = 3.14159265358979323846;

}  // namespace

// Modes 5 to 16 map to folders 1 to 12, so mode 7 gives content/particles_3/. The empty string
// means there is nothing to load.
std::string particle_cloud::folder_of_mode(std::int32_t mode) {
  if (mode == 2) return "content/particles/";
  if (mode >= 5 && mode <= 16) return "content/particles_" + std::to_string(mode - 4) + "/";
  return "";
}

// Returns -1 when there are no sets, so callers check for sets before indexing. The remainder of a
// negative id is negative or zero, hence the added n: id -1 with 3 sets gives (-1 + 3) % 3 = 2.
std::int32_t particle_cloud::set_index_of(std::int32_t id, std::size_t set_count) {
  if (set_count == 0) return -1;
  const auto n = static_cast<std::int64_t>(set_count);
  // Ids wrap to negative values after 2^31 emissions; they still pick a set.
  return static_cast<std::int32_t>(((static_cast<std::int64_t>(id) % n) + n) % n);
}

// Setting the mode already in use returns early, so the effect can push its mode at each frame
// without reloading textures.
void particle_cloud::set_sprite_mode(std::int32_t mode) {
  std::lock_guard lock(mutex_);
  if (mode == sprite_mode_) return;
  sprite_mode_ = mode;
  sprites_dirty_ = true;
}

std::int32_t particle_cloud::get_sprite_mode() {
  std::lock_guard lock(mutex_);
  return sprite_mode_;
}

void particle_cloud::set_sprite_folder(const std::string& folder) {
  std::lock_guard lock(mutex_);
  sprite_folder_ = folder;
}

std::string particle_cloud::get_sprite_folder() {
  std::lock_guard lock(mutex_);
  return sprite_folder_;
}

bool particle_cloud::are_sprites_dirty() {
  std::lock_guard lock(mutex_);
  return sprites_dirty_;
}

// Needs a current GL context. A folder mode with no textures counts as not loaded, so an empty
// folder is walked again at each call.
void particle_cloud::update_sprites() {
  std::lock_guard lock(mutex_);
  const bool folder_mode = is_folder_mode(sprite_mode_);
  if (!sprites_dirty_ && !(folder_mode && sprite_textures_.empty())) return;
  release_sprites();
  if (folder_mode) sprite_folder_ = folder_of_mode(sprite_mode_);
  if (!sprite_folder_.empty() && folder_mode) {
    init_texture(sprite_folder_);
    std::cout << "Particles: particle sprite folder " << std::endl;
  }
  // Cleared last, since release_sprites sets the flag.
  sprites_dirty_ = false;
}

// Appends to the lists without freeing them, which is why update_sprites releases first. An
// unreadable picture or a clip without frames adds neither set nor texture.
void particle_cloud::init_texture(const std::string& folder) {
  std::lock_guard lock(mutex_);
  std::cout << "Particles - init_texture : " << folder << std::endl;
  sprite_folder_ = folder;
  auto listing = std::make_shared<oglui::file_browser_entry>("particles", folder, true, 0, 0, "", 0, 0);
  win32::fill_file_tree(listing, folder, 1, win32::walk_archive | win32::walk_normal, false, false);
  for (const auto& entry : listing->children) {
    if (entry->is_folder) continue;
    const std::string path = entry->get_path();
    std::cout << "Loading: " << path << std::endl;
    if (entry->name.find(".png") != std::string::npos) {
      oxel::picture<4> image;
      if (!oxel::picture<4>::read_png(path, image, true) || image.width() <= 0 || image.height() <= 0) continue;
      gl::texture_rectangle t;
      t.create(image.width(), image.height(), image.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
      // Recorded before the texture is pushed, so that the list's size is the first index. A still
      // followed by a 24-frame clip gives the sets {0, 1} and {1, 24}.
      sprite_sets_.push_back({static_cast<std::int32_t>(sprite_textures_.size()), 1});
      sprite_textures_.push_back(t);
    } else if (entry->name.find(".vci") != std::string::npos) {
      const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
      glDisable(GL_DEPTH_TEST);
      video::vci_media_file_decoder clip;
      if (clip.open_read_file(path, false)) {
        const int frames = clip.get_duration_in_frame();
        if (frames > 0) {
          sprite_sets_.push_back({static_cast<std::int32_t>(sprite_textures_.size()), frames});
          for (int f = 0; f < frames; ++f) {
            gl::texture_rectangle t;
            clip.render_frame(t, f, true);
            sprite_textures_.push_back(t);
          }
        }
        clip.close();
      }
      if (depth_test) glEnable(GL_DEPTH_TEST);
    }
  }
}

void particle_cloud::release_sprites() {
  std::lock_guard lock(mutex_);
  for (gl::texture_rectangle& t : sprite_textures_)
    if (t.is_valid()) t.reset();
  sprite_textures_.clear();
  sprite_sets_.clear();
  sprites_dirty_ = true;
}

void particle_cloud::draw(int width, int height, bool additive) {
  std::lock_guard lock(mutex_);
  update_sprites();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  const bool points = is_point_mode(sprite_mode_);
  // Points share one glBegin and glEnd pair around the whole loop, so draw_particle may issue only
  // colours and vertices for them.
  if (points) {
    spare_texture_.disable();
    glEnable(GL_POINT_SMOOTH);
    glPointSize(std::max(initial_size_, 0.001f) * 100.0f);
    glBegin(GL_POINTS);
  } else {
    spare_texture_.enable();
  }
  // One point's width as a fraction of the view: a size of 0.02 draws 2-pixel points, 0.002 of a
  // 1000-pixel width.
  const float unit_width = width > 0 ? initial_size_ * 100.0f / static_cast<float>(width) : 0.0f;
  for (particle& p : pool_)
    if (p.is_alive()) draw_particle(p, width, height, unit_width);
  if (points) {
    glEnd();
    glDisable(GL_POINT_SMOOTH);
  } else {
    spare_texture_.enable();
  }
  spare_texture_.disable();
  if (sprite_mode_ == 3) draw_trails();
  glDisable(GL_BLEND);
}

void particle_cloud::draw_trails() {
  // Each trail as a line from its oldest point, in the second colour and
  // clear, to its head, in the first colour and opaque.
  for (const trail& t : trails_) {
    // A single point would make last 0 and divide by it below.
    if (t.points.size() < 2) continue;
    glBegin(GL_LINE_STRIP);
    const double last = static_cast<double>(t.points.size() - 1);
    for (std::size_t i = 0; i < t.points.size(); ++i) {
      const double k = static_cast<double>(i) / last;
      glColor4d(color_2_[0] * (1 - k) + color_1_[0] * k, color_2_[1] * (1 - k) + color_1_[1] * k,
                color_2_[2] * (1 - k) + color_1_[2] * k, k);
      glVertex3d(t.points[i][0], t.points[i][1], t.points[i][2]);
    }
    glEnd();
  }
}

void particle_cloud::draw_particle(particle& p, int width, int height, float unit_width) {
  const float t = p.life_fraction();
  // 0 at birth, 0.5 at a quarter of the life, 1 halfway and 0 again at the end.
  const float opacity = 1.0f - std::abs(0.5f - t) * 2.0f;
  glColor4d(color_1_[0] * (1 - t) + color_2_[0] * t, color_1_[1] * (1 - t) + color_2_[1] * t,
            color_1_[2] * (1 - t) + color_2_[2] * t, opacity);
  const vec3& x = p.position;
  if (sprite_mode_ == 0) {
    glVertex3d(x[0], x[1], x[2]);
    return;
  }
  if (sprite_mode_ == 3) {
    const vec3 d{x[0] - p.previous_position[0], x[1] - p.previous_position[1], x[2] - p.previous_position[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A move longer than one point's width becomes a row of points at half-width spacing. Moving
    // 0.005 with a width of 0.001 gives k = 10, so points at 0 to 9 tenths of the way; past the
    // cap of 30 the spacing grows.
    if (l > unit_width && unit_width > 0) {
      double k = l / unit_width;
      if (k > 1) k *= 2;
      k = std::min(k, static_cast<double>(sprite_trail_cap));
      for (int j = 0; j < k; ++j)
        glVertex3d(p.previous_position[0] + j * d[0] / k, p.previous_position[1] + j * d[1] / k,
                   p.previous_position[2] + j * d[2] / k);
    } else {
      glVertex3d(x[0], x[1], x[2]);
    }
    return;
  }
  const float s = (1 - t) * initial_size_ + t * final_size_;
  if (sprite_mode_ == 4) {
    gl::draw_quad(static_cast<float>(x[0]) - s / 2, static_cast<float>(x[1]) - s / 2, s, s, GL_QUADS, false, false);
    return;
  }
  std::int64_t frame = 0;
  if (!sprite_sets_.empty()) {
    const sprite_set& set = sprite_sets_[static_cast<std::size_t>(set_index_of(p.id, sprite_sets_.size()))];
    const double speed = std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                                   p.velocity[2] * p.velocity[2]);
    // Advances per drawn frame, not by elapsed time, and faster for a fast particle.
    p.sprite_phase += static_cast<float>(sprite_movement_speed_ * speed * 10 + sprite_speed_);
    if (set.count <= 0) return;
    // Rounds the phase and wraps it within the set: phase 7.6 in a 5-frame set starting at 1 gives
    // 8 % 5 + 1 = 4.
    frame = static_cast<std::int64_t>(p.sprite_phase + 0.5f) % set.count + set.first;
    if (frame < 0) return;
  }
  if (frame >= static_cast<std::int64_t>(sprite_textures_.size())) return;
  gl::texture_rectangle& sprite = sprite_textures_[static_cast<std::size_t>(frame)];
  if (!sprite.is_valid()) return;
  glPushMatrix();
  glTranslated(x[0], x[1], 0);
  if (width > 0) {
    // Keeps the sprite square in pixels: s = 0.1 in 1920 x 1080 gives 0.05625 of the width, 108
    // pixels, as is 0.1 of the height.
    const double sx = static_cast<double>(s) * height / width;
    if (sx > 0 && s > 0) glScaled(sx, s, 0);
  } else {
    glScaled(s, s, 0);
  }
  // Issued after the scale, so it turns the quad before the stretch; the other order would skew
  // turned sprites.
  if (orient_sprites_) glRotated((p.angle - sprite_pi / 2) * 180.0 / sprite_pi, 0, 0, 1);
  sprite.draw(-0.5f, -0.5f, 1, 1, false, false, false);
  glPopMatrix();
}

}  // namespace oxel::media::fx

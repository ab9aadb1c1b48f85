/*
 * Picks a decoder for a path, keeps it in decoder_ and brings its frames into the caller's
 * texture. Opening or closing drops the old decoder and sets reset_pending_, which makes the next
 * blended draw start with an empty cache. Frames reach the target either straight from the decoder
 * or through draw_blended, which mixes two cached frames. That mix depends on the position of the
 * previous blended draw, so the order of those calls matters.
 */
#include "oxel/media/player_impl.h"

#include <algorithm>
#include <cctype>

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "oxel/audio/aci_media_file_decoder.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/video/dshow_media_file_decoder.h"
#include "oxel/video/image_sequence_media_file_decoder.h"
#include "oxel/video/vc4_media_file_decoder.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "oxel/video/wmf_media_file_decoder.h"

namespace oxel::media {
namespace {

std::string extension_of(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string current_folder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Same letter regardless of case; the two separators count as one.
bool same_path_char(char a, char b) {
  if (is_separator(a) && is_separator(b)) return true;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

}  // namespace

// Clips of the own format play their companion sound through the audio layer.
player::player(bool gl_drawing) : gl_drawing_(gl_drawing) { audio::install_companion_audio(); }

player::~player() {
  // Members are destroyed in reverse order of declaration, which would end the textures before the
  // decoder; this reset lets the decoder go first.
  decoder_.reset();
  file_name_.clear();
  if (gl_drawing_) reset_textures();
}

// A folder is recognised before its name is looked at; a file goes by the index of its lower-cased
// extension. An index without a case, such as 6 or 11, gives null, and open then fails.
std::unique_ptr<video::media_file_decoder> player::create_decoder(const std::string& path) {
  if (win32::is_directory(path)) return std::make_unique<video::image_sequence_media_file_decoder>();
  // ".vc4" has no index in the extension table (so the media library does
  // not list it as a kind); the player gives it the index of its decoder.
  std::string extension = extension_of(path);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const int index = extension == ".vc4" ? 2 : get_extension_index(extension);
  switch (index) {
    case 12:
    case 13:
    case 14:
    case 15:
      return std::make_unique<video::image_media_file_decoder>();
    case 1:
      return std::make_unique<video::vci_media_file_decoder>();
    case 2:
      return std::make_unique<video::vc4_media_file_decoder>();
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 10:
      return std::make_unique<video::wmf_media_file_decoder>();
    case 9:
      return std::make_unique<video::dshow_media_file_decoder>(video::dshow_subtype::rgb24);
    default:
      return nullptr;
  }
}

// The old decoder goes before anything is checked, so a failed open leaves the player closed, not
// on the previous file.
bool player::open(const std::string& path, bool keep_full_size, bool read_ahead) {
  decoder_.reset();
  reset_pending_ = true;
  drawn_since_open_ = false;
  file_name_.clear();
  if (gl_drawing_) reset_textures();
  file_name_ = path;

  const bool folder = win32::is_directory(path);
  if (!folder && win32::get_file_size(path) == 0) return false;

  auto decoder = create_decoder(path);
  if (!decoder) return false;
  bool opened = false;
  // keep_full_size reaches only the image decoder and read_ahead only the vci decoder; a folder
  // and the other decoders ignore both.
  if (folder) {
    opened = decoder->open_file(path);
  } else if (auto* image = dynamic_cast<video::image_media_file_decoder*>(decoder.get())) {
    opened = image->open_image(path, keep_full_size);
  } else if (auto* vci = dynamic_cast<video::vci_media_file_decoder*>(decoder.get())) {
    opened = vci->open_read_file(path, read_ahead);
  } else {
    opened = decoder->open_file(path);
  }
  // A decoder that failed to open is deleted; the path stays as the file name.
  if (opened) decoder_ = std::move(decoder);
  return opened;
}

// The decoder is stored without a check, since is_open asks it on each call. Clearing
// drawn_since_open_ lets needs_frame ask for a first picture.
void player::adopt_decoder(std::unique_ptr<video::media_file_decoder> decoder, const std::string& path) {
  close();
  file_name_ = path;
  drawn_since_open_ = false;
  decoder_ = std::move(decoder);
}

void player::close() {
  decoder_.reset();
  reset_pending_ = true;
  file_name_.clear();
  if (gl_drawing_) reset_textures();
}

bool player::is_open() { return decoder_ && decoder_->is_open(); }

bool player::is_ready() { return is_open() && decoder_->has_video(); }

// In the folder "/shows/a", "/shows/a/clip.vci" becomes "clip.vci", while "/shows/ab/clip.vci"
// stays whole because "b", not a separator, follows the matching part.
std::string player::get_file_name(bool full) {
  if (full) return file_name_;
  std::string folder = current_folder();
  // The name being longer than the folder keeps the indexing below in range, up to
  // file_name_[folder.size()].
  if (file_name_.size() <= folder.size()) return file_name_;
  while (folder.size() > 1 && is_separator(folder.back())) folder.pop_back();
  if (folder.empty()) return file_name_;
  for (std::size_t i = 0; i < folder.size(); ++i)
    if (!same_path_char(folder[i], file_name_[i])) return file_name_;
  // The root folder already ends with its separator.
  if (is_separator(folder.back())) return file_name_.substr(folder.size());
  if (!is_separator(file_name_[folder.size()])) return file_name_;
  return file_name_.substr(folder.size() + 1);
}

void player::reset_textures() {
  newest_.reset();
  older_.reset();
}

// The indices must go with the textures: one left behind would make draw_blended take its frame
// for loaded and skip rendering it.
void player::empty_cache() {
  reset_textures();
  older_index_ = -1;
  newest_index_ = -1;
  last_direction_ = 0.0;
}

bool player::draw(gl::texture& target) {
  if (!gl_drawing_ || !is_open()) return false;
  // Decoders that blend no frames draw whatever frame their clock holds
  // now: a decoder that reads one frame a render shows its frames by
  // number, so its current one would never move on.
  if (decoder_->get_type() != video::decoder_kind_vci) return draw_frame(target, 0, true);
  const double fraction = decoder_->get_frame_fraction();
  return draw_blended(target, static_cast<int>(decoder_->get_current_frame(true)), fraction);
}

// The third argument's type picks the overload: a bool comes here, a double goes to the blended
// one. The blending cache and last_position_ are not touched.
bool player::draw_frame(gl::texture& target, std::int64_t frame, bool current) {
  if (!gl_drawing_ || !is_open()) return false;
  drawn_since_open_ = true;
  return current ? decoder_->render_current_frame(target)
                 : decoder_->render_frame(target, static_cast<int>(frame), false);
}

bool player::draw_frame(gl::texture& target, std::int64_t frame, double fraction) {
  return draw_blended(target, static_cast<int>(frame), fraction);
}

bool player::draw_frame_exact(gl::texture& target, std::int64_t frame, bool current) {
  return draw_frame(target, frame, current);
}

// Shows position a + x as 1 - x parts of frame a and x parts of its neighbour e. The mix lays
// newest_ over older_ at weight x. Going forward with 4 in newest_, a draw at 4.25 loads 5, so
// older_ is 4 at 75 percent and newest_ is 5 at 25.
bool player::draw_blended(gl::texture& target, int a, double x) {
  if (!gl_drawing_) return false;
  // With last_position_ at 0, the first draw after a reset measures its step from 0: a start at
  // frame 100 counts as a jump.
  if (reset_pending_) {
    reset_pending_ = false;
    empty_cache();
    last_position_ = 0.0;
  }
  // Negative frames count away from zero: a = -3 with x = 0.5 is position 3.5, and its neighbour e
  // is -4.
  const double pos = std::abs(static_cast<double>(a)) + x;
  const double delta = pos - last_position_;
  last_position_ = pos;
  if (!is_open()) return false;
  drawn_since_open_ = true;

  if (decoder_->get_type() != video::decoder_kind_vci || !frame_blending_ ||
      decoder_->get_duration_in_frame() <= 1) {
    empty_cache();
    return decoder_->render_frame(target, a, false);
  }

  int b = a;
  if (delta != 0.0) {
    // A negative product means the direction has turned. The two textures then change roles, so
    // both frames are loaded again. A delta of 0 keeps last_direction_, so a held picture follows
    // the rules of its last movement.
    if (delta * last_direction_ < 0.0) older_index_ = newest_index_ = -1;
    last_direction_ = delta;
  }
  const double d = last_direction_;
  const int e = a >= 0 ? a + 1 : a - 1;
  bool loads_next = false;
  if (std::abs(d) > 1.0) {
    // A jump: the new frame is shown unblended.
    newest_index_ = -1;
    x = 1.0;
  } else if (d > 0.0) {
    // Frame a, loaded earlier as the neighbour, becomes older_ once e is fetched. When a is in
    // neither texture it is loaded and shown alone, and the next draw can pair it.
    if (a == newest_index_) {
      b = e;
      loads_next = true;
    } else if (a != older_index_) {
      x = 1.0;
    }
  } else if (d < 0.0) {
    // Going backward with nothing cached, a draw at 5.5 loads 6 and shows it alone. At 5.25, 6 is
    // in newest_, so 5 is loaded and x becomes 0.75, the weight of 5. At 5.1 the pair is already
    // there and only the weight changes, to 0.9.
    if (e == newest_index_ || (e == older_index_ && a == newest_index_)) {
      x = 1.0 - x;
    } else {
      b = e;
      x = 1.0;
      loads_next = true;
    }
  }
  // Both frames on one (the end of a clip that plays once): draw it as it is.
  if (loads_next && b != a && decoder_->wrap_frame(b, false) == decoder_->wrap_frame(a, false))
    return decoder_->render_frame(target, a, false);

  // The new frame overwrites the older texture, and the swap then makes it newest_. Indices and
  // textures must change places together, and do so only when the render succeeds.
  if (b != older_index_ && b != newest_index_) {
    if (decoder_->render_frame(older_, b, false)) {
      older_index_ = newest_index_;
      newest_index_ = b;
      std::swap(older_, newest_);
    }
  }

  glDisable(GL_BLEND);
  const int format = decoder_->get_pixel_format();
  const GLint compose_format = (format == 10 || format == 16 || format == 8) ? GL_RGBA : GL_RGB8;
  framebuffer_.bind();
  framebuffer_.push_viewport(0, 0, newest_.get_width(), newest_.get_height());
  if (older_.is_valid() && x > 0.0 && x < 1.0) {
    glColor4f(1, 1, 1, 1);
    target.allocate(older_.get_width(), older_.get_height(), compose_format);
    framebuffer_.attach_texture(target, 0);
    older_.draw(0, 0, 1, 1, true, false, false);
    glEnable(GL_BLEND);
    const auto weight = static_cast<float>(x);
    // With GL_RGBA the weight is a constant factor for all four channels, so the pictures' own
    // alpha is mixed like a colour. With GL_RGB8 the weight is passed in the draw colour's alpha.
    if (compose_format == GL_RGBA) {
      glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
      glBlendColor(1, 1, 1, weight);
    } else {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4f(1, 1, 1, weight);
    newest_.draw(0, 0, 1, 1, true, false, false);
    if (compose_format == GL_RGBA) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glBlendColor(1, 1, 1, 1);
    }
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
  } else {
    gl::texture* source = nullptr;
    // A weight of 0 shows older_ alone; a weight of 1, or no older_ to mix with, shows newest_.
    if (older_.is_valid() && x == 0.0)
      source = &older_;
    else if (newest_.is_valid())
      source = &newest_;
    if (source) {
      framebuffer_.attach_texture(*source, 0);
      target.copy_from_framebuffer(0, 0, source->get_width(), source->get_height(), compose_format, GL_RGB,
                                   GL_UNSIGNED_BYTE);
    }
  }
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
  return true;
}

void player::set_frame_blending(bool on) {
  // Setting the same value again must not reach the reset, which would drop the cached pair and
  // interrupt the blending.
  if (on == frame_blending_) return;
  frame_blending_ = on;
  reset_pending_ = true;
}

// The draw calls set drawn_since_open_, so a paused player answers true until its first draw, then
// false until it plays or another file is opened.
bool player::needs_frame() { return is_open() && (decoder_->is_playing() || !drawn_since_open_); }

// Without a decoder, the setters below drop their value and do not remember it: a volume set
// before open does not reach the decoder opened later.
int player::get_type() { return decoder_ ? decoder_->get_type() : -1; }
void player::play() {
  if (decoder_) decoder_->play();
}
void player::pause() {
  if (decoder_) decoder_->pause();
}
bool player::is_playing() { return decoder_ && decoder_->is_playing(); }
void player::set_play_speed(double speed) {
  if (decoder_) decoder_->set_play_speed(speed);
}
double player::get_play_speed() { return decoder_ ? decoder_->get_play_speed() : 0.0; }
void player::set_position(double position) {
  if (decoder_) decoder_->seek(position);
}
double player::get_position() { return decoder_ ? decoder_->get_position() : 0.0; }
// Goes by frame number through set_current_frame; the decoder's own seek is reached through
// set_position.
void player::seek(std::int64_t frame, bool raw) {
  if (decoder_) decoder_->set_current_frame(frame, raw);
}
std::int64_t player::get_current_frame(bool raw) { return decoder_ ? decoder_->get_current_frame(raw) : 0; }
void player::set_in_point(int frame) {
  if (decoder_) decoder_->set_in_point(frame);
}
void player::set_out_point(int frame) {
  if (decoder_) decoder_->set_out_point(frame);
}
int player::get_in_point() { return decoder_ ? decoder_->get_in_point() : 0; }
int player::get_out_point() { return decoder_ ? decoder_->get_out_point() : 0; }
double player::get_frame_rate() { return decoder_ ? decoder_->get_frame_rate() : 0.0; }
int player::get_duration_in_frame() { return decoder_ ? decoder_->get_duration_in_frame() : 0; }
bool player::has_video() { return decoder_ && decoder_->has_video(); }
int player::get_width() { return decoder_ ? decoder_->get_width() : 0; }
int player::get_height() { return decoder_ ? decoder_->get_height() : 0; }
void player::set_pixel_format(int format) {
  if (decoder_) decoder_->set_pixel_format(format);
}
void player::set_loop_mode(int mode) {
  if (decoder_) decoder_->set_loop_mode(mode);
}
int player::get_loop_mode() { return decoder_ ? decoder_->get_loop_mode() : -1; }
bool player::has_frame_region() { return decoder_ && decoder_->has_frame_region(); }
video::frame_region player::get_frame_region() { return decoder_ ? decoder_->get_frame_region() : video::frame_region{}; }
bool player::get_open_option() { return decoder_ && decoder_->get_open_option(); }
void player::set_open_option(bool read_ahead) {
  if (decoder_) decoder_->set_open_option(read_ahead);
}
void player::set_visible_area(double x0, double y0, double x1, double y1) {
  if (decoder_) decoder_->set_visible_area(x0, y0, x1, y1);
}
int player::get_audio_channel_count() { return decoder_ ? decoder_->get_audio_channel_count() : 0; }
double player::get_volume() { return decoder_ ? decoder_->get_volume() : 0.0; }
void player::set_volume(double volume) {
  if (decoder_) decoder_->set_volume(volume);
}
void player::set_channel_map(const video::audio_channel_routing& routing) {
  if (decoder_) decoder_->set_channel_map(routing);
}
void player::set_output_volumes(const video::audio_channel_gains& gains) {
  if (decoder_) decoder_->set_output_volumes(gains);
}
void player::set_audio_sync_tolerance(double seconds) {
  if (decoder_) decoder_->set_audio_sync_tolerance(seconds);
}

bool load_waveform(const std::string& media_path, std::shared_ptr<audio::audio_block>& buffer, bool& is_float,
                   double& duration, double& frame_rate) {
  // For "a/clip.vci" the size test looks at "a/clip.aci", but the decoder is given the stem
  // "a/clip".
  const auto dot = media_path.rfind('.');
  const std::string stem = dot == std::string::npos ? media_path : media_path.substr(0, dot);
  const std::string aci_path = stem + ".aci";
  if (!win32::is_directory(aci_path) && win32::get_file_size(aci_path) == 0) return false;
  audio::aci_media_file_decoder decoder;
  const bool result = decoder.get_waveform(stem, buffer, is_float);
  // Both are written even when get_waveform failed, so the result has to be looked at first.
  duration = decoder.get_duration_in_second();
  frame_rate = decoder.get_frame_rate();
  return result;
}

}  // namespace oxel::media

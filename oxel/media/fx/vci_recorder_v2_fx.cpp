/*
 * Runs a small state machine (idle, recording, playing, paused) that render reads on each frame
 * and that the panel buttons, the parameters and the public calls change. While recording, render
 * draws the input, reads it back when a frame is due and hands the picture to the encoder. While
 * playing or paused it covers the input with the decoder's current frame. Every way of ending a
 * clip goes through stop_recording, which first writes out a picture still waiting in a pack
 * buffer. The decoder stays closed while a clip is being recorded, so a slot is opened afresh
 * after it has been written.
 */
#include "oxel/media/fx/vci_recorder_v2_fx.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "oxel/gl/texture_readback.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/recorder_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/timing/clock.h"
#include "oxel/video/vci_media_file_decoder.h"

namespace oxel::media::fx {

vci_recorder_v2_fx::vci_recorder_v2_fx()
    : light_fx(get_display_name(), "vci_recorder_v2_fx", 1),
      decoder_(std::make_unique<video::vci_media_file_decoder>()) {
  using T = fx_parameter;
  add_parameter(T("Record", record_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
  add_parameter(T("Play", play_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
  add_parameter(T("Pause", pause_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
  add_parameter(T("Stop", stop_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
  add_parameter(T("No action in progress", state_label_id, fx_parameter_type::label, 0, 0, 1, 0, ""));
  add_parameter(T("play_speed", play_speed_id, fx_parameter_type::slider, 1, -5, 5, 1, ""));
  fx_parameter& loop = add_parameter(T("loop_mode", loop_mode_id, fx_parameter_type::combo, 0, 0, 4, 0, ""));
  loop.add_item("loop", 0);
  loop.add_item("play_once", 1);
  loop.add_item("ping_pong", 2);
  add_parameter(T("length", length_id, fx_parameter_type::slider, 200, 0, 18000, 200, ""));
  // Rates are whole numbers in hundredths of a frame per second: 2997 means 29.97, which is why
  // the decoder gets frame_rate * 0.01.
  fx_parameter& rate = add_parameter(T("Frame_Rate", frame_rate_id, fx_parameter_type::combo, 2997, 2400, 6000, 2997, ""));
  detail::add_frame_rate_items(rate, true);
  add_parameter(T("progress", progress_id, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  add_parameter(T("async_readback", async_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  fx_parameter& slots = add_parameter(T("Slots", slots_id, fx_parameter_type::combo, 1, 0, 5, 1, ""));
  for (int n = 1; n <= detail::recorder_slot_count; ++n) slots.add_item("Slot " + std::to_string(n), n);
}

// The decoder must outlive free_gl, which calls close on it. The destructor is defined here
// because the header merely declares the decoder's class, and destroying it needs the full type.
vci_recorder_v2_fx::~vci_recorder_v2_fx() {
  free_gl();
  decoder_.reset();
}

bool vci_recorder_v2_fx::is_decoder_open() const { return decoder_->is_open(); }

// Buffers that already have a name are skipped, so a repeated call leaks nothing. Storage is given
// here if a read-back size is known; otherwise allocate_pack_buffers gives it at the first
// asynchronous read.
void vci_recorder_v2_fx::init_gl() {
  for (GLuint& buffer : pack_buffers_) {
    if (buffer != 0) continue;
    glGenBuffers(1, &buffer);
    if (readback_width_ > 0 && readback_height_ > 0) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(readback_width_) * readback_height_ * 3, nullptr,
                   GL_STREAM_READ);
      glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
  }
}

// The recording has to end before the pack buffers are deleted, because its last picture may still
// lie in one of them. Setting the sizes to 0 makes the next asynchronous read allocate again.
void vci_recorder_v2_fx::free_gl() {
  // Ends a recording (its waiting frame included) and any playing: back to idle.
  stop_recording();
  pending_ = false;
  decoder_->close();
  decoder_path_.clear();
  playback_texture_.reset();
  for (GLuint& buffer : pack_buffers_) {
    if (buffer != 0) glDeleteBuffers(1, &buffer);
    buffer = 0;
  }
  readback_width_ = 0;
  readback_height_ = 0;
}

// Copies the bounded parameter values into the public fields. A changed slot switches the clip at
// once while playing or paused; during a recording the running clip keeps its file, since the
// encoder was started with the earlier slot.
void vci_recorder_v2_fx::apply_parameters() {
  frame_rate = detail::bounded_rate(detail::to_int(get_parameter(frame_rate_id).value));
  length = detail::to_int(detail::bounded(get_parameter(length_id), get_parameter(length_id).value));
  play_speed = detail::bounded(get_parameter(play_speed_id), get_parameter(play_speed_id).value);
  loop_mode = std::clamp(detail::to_int(get_parameter(loop_mode_id).value), 0, 2);
  async_readback = get_parameter(async_id).value > 0.5;
  const int previous = recording_slot;
  recording_slot = detail::bounded_slot(detail::to_int(get_parameter(slots_id).value));
  if (recording_slot == previous) return;
  if (state_ == playing) {
    play(recording_slot);
  } else if (state_ == paused) {
    // play leaves the state at playing and the decoder running, so both are put back to paused;
    // the new clip then stands still on its starting frame.
    play(recording_slot);
    state_ = paused;
    decoder_->set_play_speed(0.0);
  }
}

void vci_recorder_v2_fx::store_parameters() {
  set_parameter_value(frame_rate_id, frame_rate, false);
  set_parameter_value(length_id, length, false);
  set_parameter_value(play_speed_id, play_speed, false);
  set_parameter_value(loop_mode_id, loop_mode, false);
  set_parameter_value(async_id, async_readback ? 1 : 0, false);
  set_parameter_value(slots_id, recording_slot, false);
}

// Closes the player first, as the file about to be written may be the one it has open. The state
// is set before begin_clip, so a failed start goes through stop_recording and ends in idle.
void vci_recorder_v2_fx::start_recording(int slot) {
  decoder_->close();
  decoder_path_.clear();
  state_ = recording;
  frames_recorded_ = 0;
  pending_ = false;
  // An empty size lets the new clip take the size of its own frames instead of being held to that
  // of the clip before.
  clip_size_ = {};
  start_time_ = timing::get_system_time_ms_64();
  recording_slot = detail::bounded_slot(slot);
  if (!detail::begin_clip(encoder_, recording_slot, frame_rate, length)) stop_recording();
}

void vci_recorder_v2_fx::write_pending() {
  // The last read went into the current buffer.
  if (state_ == recording && pending_ && encoder_.is_valid()) {
    // pack_buffer_index_ is flipped just before each read, so between frames it names the buffer
    // that was filled last.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[pack_buffer_index_]);
    const void* bytes = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (bytes != nullptr && !picture_.empty())
      std::memcpy(picture_.data(), bytes, static_cast<std::size_t>(pending_width_) * pending_height_ * 3);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Cleared before the write, because a failed write calls stop_recording, which comes back into
    // this method; with the flag still set it would try the same picture again without end.
    pending_ = false;
    if (bytes != nullptr) write_picture(pending_width_, pending_height_);
  }
  pending_ = false;
}

// Also used when nothing is being recorded, for instance by the Stop button; then there is no
// picture to write and the state simply becomes idle. The waiting picture must be written before
// finish_clip, which gets the number of frames read so far.
void vci_recorder_v2_fx::stop_recording() {
  // A picture still waiting in a pack buffer belongs to the clip.
  write_pending();
  pending_ = false;
  detail::finish_clip(encoder_, frames_recorded_);
  state_ = idle;
  frames_recorded_ = 0;
  progress_ = 1.0;
}

bool vci_recorder_v2_fx::open_slot(int slot) {
  const std::string path = detail::recording_path(slot);
  if (decoder_->is_open() && decoder_path_ == path) return true;
  decoder_->close();
  decoder_path_.clear();
  if (!decoder_->open_file(path)) {
    decoder_->close();
    return false;
  }
  decoder_path_ = path;
  return true;
}

void vci_recorder_v2_fx::apply_decoder_settings(double speed) {
  // Playing backwards starts at the end: with 300 frames the start is frame 299. The test uses the
  // play_speed field and not the argument, because pause passes 0.0 and would lose the direction.
  if (play_speed < 0) decoder_->set_current_frame(decoder_->get_duration_in_frame() - 1, true);
  decoder_->set_frame_rate(frame_rate * 0.01);
  decoder_->set_loop_mode(loop_mode);
  decoder_->set_play_speed(speed);
}

// A paused clip of the same slot goes on from where it stands, so apply_decoder_settings is
// avoided there: at a negative speed it would jump to the last frame.
void vci_recorder_v2_fx::play(int slot) {
  recording_slot = detail::bounded_slot(slot);
  if (state_ == recording) stop_recording();
  const bool resume = state_ == paused && decoder_->is_open() && decoder_path_ == detail::recording_path(slot);
  if (resume) {
    decoder_->set_frame_rate(frame_rate * 0.01);
    decoder_->set_loop_mode(loop_mode);
    decoder_->set_play_speed(play_speed);
  } else if (open_slot(recording_slot)) {
    apply_decoder_settings(play_speed);
  }
  // Set even when the clip could not be opened; render then finds the decoder closed and leaves
  // the output cleared.
  state_ = playing;
}

// Works from any state: from idle it opens the slot's clip and holds its starting frame, while a
// clip that is already open keeps its position.
void vci_recorder_v2_fx::pause() {
  if (state_ == recording) stop_recording();
  const bool was_open = decoder_->is_open() && decoder_path_ == detail::recording_path(recording_slot);
  if (!was_open && open_slot(recording_slot)) apply_decoder_settings(0.0);
  if (decoder_->is_open()) decoder_->set_play_speed(0.0);
  state_ = paused;
}

// Gives both buffers room for tightly packed rows of three bytes a pixel, so 640 by 480 takes
// 921600 bytes each. New storage loses whatever was read before, hence pending_ is cleared.
// picture_ gets the same size because read_back copies into it without a check of its own.
void vci_recorder_v2_fx::allocate_pack_buffers(int width, int height) {
  if (pack_buffers_[0] == 0 || pack_buffers_[1] == 0) init_gl();
  for (GLuint buffer : pack_buffers_) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 3, nullptr, GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  readback_width_ = width;
  readback_height_ = height;
  picture_ = ::oxel::picture<3>(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3));
  pending_ = false;
}

bool vci_recorder_v2_fx::read_back(int width, int height) {
  if (!async_readback) {
    // A frame still waiting from the asynchronous read goes first, in its place.
    write_pending();
    gl::read_pixels_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, picture_, GL_BGR);
    return true;
  }
  if (width != readback_width_ || height != readback_height_ || pack_buffers_[0] == 0)
    allocate_pack_buffers(width, height);
  // The two buffers swap roles: the new read goes into one while the picture of the read before is
  // fetched from the other. This gives the transfer a frame's time to finish, so mapping is less
  // likely to wait for it.
  pack_buffer_index_ = 1 - pack_buffer_index_;
  // Rows must follow each other without padding. At a width of 5 a row is 15 bytes, but an
  // alignment of 4 would make it 16 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[pack_buffer_index_]);
  // With a pack buffer bound, the null pointer is an offset of 0 into that buffer and not a memory
  // address.
  glReadPixels(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, GL_BGR, GL_UNSIGNED_BYTE, nullptr);
  // The other buffer holds the picture of the previous paced frame, when there was one.
  const bool ready = pending_;
  if (ready) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[1 - pack_buffer_index_]);
    const void* bytes = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (bytes != nullptr) std::memcpy(picture_.data(), bytes, static_cast<std::size_t>(width) * height * 3);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  // While a pack buffer stays bound, a later glReadPixels would take its memory pointer as an
  // offset into the buffer.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  pending_ = true;
  pending_width_ = width;
  pending_height_ = height;
  return ready;
}

void vci_recorder_v2_fx::write_picture(int width, int height) {
  if (picture_.empty()) return;
  encoder_.set_source_size(width, height);
  if (!encoder_.write_frame(width, height, picture_.data(), 0, false)) {
    // A newer picture may already wait in a pack buffer; it is dropped so that stop_recording does
    // not hand it to an encoder that has just failed.
    pending_ = false;
    stop_recording();
  }
}

void vci_recorder_v2_fx::render(int width, int height) {
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (input == nullptr || width <= 0 || height <= 0) return;
  detail::depth_test_off depth;
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  gl::texture_rectangle live = *input;
  // The input is drawn before the read-back, because the recorded picture is taken from the output
  // and not from the input texture.
  detail::draw_full(live);
  // A clip holds frames of one size: a new output size ends the recording.
  if (state_ == recording && !clip_size_.accepts(width, height)) stop_recording();
  if (state_ == recording &&
      detail::frame_due(timing::get_system_time_ms_64(), start_time_, frame_rate, frames_recorded_)) {
    const bool ready = read_back(width, height);
    // Counts reads, not writes. With asynchronous read-back and a length of 200, reads 2 to 200
    // write pictures 1 to 199, and stop_recording writes the last one.
    ++frames_recorded_;
    if (!encoder_.is_valid()) {
      stop_recording();
    } else {
      if (ready) write_picture(width, height);
      // A failed write has already stopped the clip and set the frame count to 0; without this
      // test the progress would fall from 1.0 to 0.
      if (state_ == recording) {
        progress_ = length > 0 ? static_cast<double>(frames_recorded_) / length : 1.0;
        // At frame 50 of 200 the progress is 0.25. A length of 0 ends the clip after its first
        // frame, as 1 >= 0.
        if (frames_recorded_ >= length) stop_recording();
      }
    }
  }
  if (state_ == playing || state_ == paused) {
    glClear(GL_COLOR_BUFFER_BIT);
    // Dropping the texture keeps the last picture of an earlier clip from showing when no clip is
    // open.
    if (!decoder_->is_open()) playback_texture_.reset();
    else decoder_->render_current_frame(playback_texture_);
    if (playback_texture_.is_valid()) detail::draw_full(playback_texture_);
  }
}

void vci_recorder_v2_fx::refresh_panel(oglui::container& panel) {
  set_parameter_value(progress_id, progress_, false);
  const char* text = state_ == recording ? "Recording"
                     : state_ == playing ? "Playing"
                     : state_ == paused  ? "On pause"
                                         : "No action in progress";
  set_parameter_string(state_label_id, text, false);
  light_fx::refresh_panel(panel);
}

bool vci_recorder_v2_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool handled = light_fx::on_panel_event(e, changed);
  // A request for values is left to the base class; passing it on would act like a press of the
  // button with that id.
  if (e.event_type == oglui::event_type::value_request) return handled;
  switch (e.id - get_ui_id_base()) {
    case play_id:
      play(recording_slot);
      return true;
    case pause_id:
      pause();
      return true;
    case stop_id:
      stop_recording();
      decoder_->close();
      decoder_path_.clear();
      state_ = idle;
      return true;
    case record_id:
      if (state_ == recording) {
        stop_recording();
      } else {
        start_recording(recording_slot);
        std::cout << "Recording : " << std::endl;
      }
      return true;
    case play_speed_id:
      play_speed = std::clamp(e.d_value, -5.0, 5.0);
      if (state_ == playing) decoder_->set_play_speed(play_speed);
      return true;
    case loop_mode_id:
      loop_mode = std::clamp(e.i_value, 0, 2);
      decoder_->set_loop_mode(loop_mode);
      return true;
    case async_id:
      return true;
    // Follows the same rule as apply_parameters. Whichever of the two runs second finds the slot
    // unchanged and does not open the clip again.
    case slots_id: {
      const int previous = recording_slot;
      recording_slot = detail::bounded_slot(e.i_value);
      if (recording_slot != previous) {
        if (state_ == playing) {
          play(recording_slot);
        } else if (state_ == paused) {
          play(recording_slot);
          state_ = paused;
          decoder_->set_play_speed(0.0);
        }
      }
      return true;
    }
    default:
      return handled;
  }
}

// Loads the saved fields, then bounds them, since the text may hold any number, and finally copies
// them to the parameters. A record under neither accepted name leaves everything as it was.
void vci_recorder_v2_fx::read(std::istream& in) {
  const std::vector<detail::record_field> fields = {
      {"frame_rate", [this](std::istream& s) { s >> frame_rate; }},
      {"length", [this](std::istream& s) { s >> length; }},
      {"play_speed", [this](std::istream& s) { s >> play_speed; }},
      {"loop_mode", [this](std::istream& s) { s >> loop_mode; }},
      {"async", [this](std::istream& s) {
         int v = 0;
         s >> v;
         async_readback = v != 0;
       }},
      {"recording_slot", [this](std::istream& s) { s >> recording_slot; }},
  };
  // Older shows saved it under its second name.
  if (!detail::read_record(in, {get_class_name(), "vci_recorder_v2_2_fx"}, fields)) return;
  frame_rate = detail::bounded_rate(frame_rate);
  length = std::clamp(length, 0, 18000);
  // NaN is the one value not equal to itself, and std::clamp would let it through; it becomes the
  // normal speed 1.0.
  play_speed = play_speed == play_speed ? std::clamp(play_speed, -5.0, 5.0) : 1.0;
  loop_mode = std::clamp(loop_mode, 0, 2);
  recording_slot = detail::bounded_slot(recording_slot);
  store_parameters();
}

// The tag names must match the field names in read. The state, the progress and the frame count
// are not saved.
void vci_recorder_v2_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<frame_rate> " << frame_rate << " </frame_rate> ";
  out << "<length> " << length << " </length> ";
  out << "<play_speed> " << play_speed << " </play_speed> ";
  out << "<loop_mode> " << loop_mode << " </loop_mode> ";
  out << "<async> " << (async_readback ? 1 : 0) << " </async> ";
  out << "<recording_slot> " << recording_slot << " </recording_slot> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx

// Reading frames of uncompressed clips and bringing them into textures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "oxel/assert.h"
#include "oxel/gl/pbo.h"
#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/video/vci_info.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "oxel/video/yuv_hw_converter.h"

namespace oxel::video {

namespace {
constexpr std::uint64_t sector = static_cast<std::uint64_t>(disk_sector_size);
// Whole multiples of the sector stay as they are, and 0 stays 0.
std::uint64_t round_up_to_sector(std::uint64_t bytes) { return (bytes + sector - 1) / sector * sector; }
}  // namespace

// Maps frame k to its data file and to the bytes to read there. With 100 frames per file, frame
// 250 is frame 50 of data file 2. A negative k or an unset frames_per_file_ gives the default
// range.
vci_media_file_decoder::read_range vci_media_file_decoder::get_read_range(std::int32_t k) {
  std::lock_guard state(state_mutex_);
  read_range range;
  if (frames_per_file_ <= 0 || k < 0) return range;
  range.data_file = k / frames_per_file_;
  std::uint64_t start = static_cast<std::uint64_t>(k % frames_per_file_) * frame_bytes_;
  std::uint64_t length = frame_bytes_;
  if (is_band_format()) {
    double v = band_start_;
    double w = band_length_;
    if (v + w > 1.0) w = v + w - 1.0, v = 0.0;
    start += band_byte_offset(v);
    if (w < 1.0) length = band_byte_offset(w);
  }
  range.frame_offset = start;
  range.frame_length = length;
  // The read is widened to sector bounds on both sides, and misalignment tells how many bytes come
  // before the frame. If a sector were 512 bytes, 1000 bytes from 1000 on would give misalignment
  // 488, offset 512 and length 1536.
  range.misalignment = static_cast<std::uint32_t>(start % sector);
  range.offset = start - range.misalignment;
  range.length = round_up_to_sector(length + range.misalignment);
  return range;
}

// Starts the read of frame k, into a pool slot or into the pixel buffer, and returns without
// waiting for it; complete_async_read collects the result. False can also mean that the pool holds
// the frame already. Callers such as render_frame hold state_mutex_ on entry, so both mutexes must
// allow the same thread to lock them again. Where both are taken, state_mutex_ comes first.
bool vci_media_file_decoder::read_file_frame(std::int32_t k, bool to_memory) {
  monitoring::profiler_scope section("VCI - read file frame");
  std::lock_guard state(state_mutex_);
  if (!OXEL_ASSERT(valid_)) return false;
  {
    monitoring::profiler_scope prepare("VCI - prepare");
    if (!OXEL_ASSERT(k >= 0, "frame_number >= 0") || !OXEL_ASSERT(k < video_length_, "frame_number < video_length_"))
      return false;
  }
  std::lock_guard async(async_mutex_);
  // One read in flight: collect the previous one first.
  if (picture_update_) complete_async_read(true);
  if (to_memory) check_pool_size();
  if (frames_per_file_ == 0) return false;
  const read_range range = get_read_range(k);
  // The stream changes only when the frame lies in another data file. The pending read was
  // collected above because it uses this same stream.
  if (range.data_file != data_file_number_) {
    data_file_number_ = range.data_file;
    if (!open_data_stream()) return false;
  }
  if (!data_stream_.is_open()) return false;
  if (range.frame_length == 0) return false;
  if (!to_memory) {
    if (pixel_buffer().is_write_buffer_locked()) {
      log_info.begin_message("") << "PBO - buffer locked" << log_end;
      return false;
    }
  } else if (pool_.holds(k)) {
    return false;
  }

  void* destination = nullptr;
  if (!to_memory) {
    monitoring::profiler_scope get_buffer("VCI - pbo get_write_buffer");
    destination = pixel_buffer().get_write_buffer();
    if (destination == nullptr) {
      log_info.begin_message("") << "PBO - no write buffer available" << log_end;
      return false;
    }
    // A direct read into memory that starts off a sector goes through a bounce
    // buffer and a copy: the frame is read from the buffer's first sector-aligned
    // byte on when the buffer has room for it.
    const auto address = reinterpret_cast<std::uintptr_t>(destination);
    // The outer modulo turns a full sector into 0 for an address that is already aligned. If a
    // sector were 512 bytes, an address 100 bytes past a bound would give a lead of 412.
    std::uint64_t lead = (sector - address % sector) % sector;
    const std::shared_ptr<gl::pbo_buffers> buffers = pixel_buffer().get_buffers();
    if (!buffers || lead + range.length > static_cast<std::uint64_t>(std::max(buffers->size_, 0))) lead = 0;
    destination = static_cast<std::uint8_t*>(destination) + lead;
    // The frame's first byte lies after both the skipped lead and the bytes read ahead of it for
    // alignment, so the upload has to start at their sum.
    pixel_buffer().set_write_offset(static_cast<int>(lead + range.misalignment));
    pbo_write_frame_ = k;
  } else {
    read_slot_ = pool_.acquire_free();
    if (read_slot_ == nullptr) {
      log_info.begin_message("") << "no free buffer for frame : " << k << log_end;
      pool_.dump();
      log_error.begin_message("") << "VCI No buffer available for : " << info_path_ << log_end;
      return false;
    }
    // Whoever uses the slot's pixels must add this offset, since the slot begins with the bytes
    // that precede the frame in its first sector.
    read_slot_->data_offset = range.misalignment;
    read_slot_->frame = k;
    // This number outlives read_slot_, which is cleared on completion, and lets
    // get_texture_uncompressed find the latest frame read.
    read_slot_frame_ = k;
    destination = read_slot_->data.data();
  }
  monitoring::profiler_scope read("VCI - ReadFile");
  pending_to_pbo_ = !to_memory;
  // The padding after the frame is not counted. The last frame of a data file may come back
  // shorter than the rounded request and still be whole.
  pending_expected_bytes_ = range.misalignment + range.frame_length;
  if (data_stream_.read_async(destination, range.length, range.offset)) {
    picture_update_ = true;
    return true;
  }
  log_error.begin_message("") << "VCI ReadFile error " << -2 << log_end;
  // With no read pending, complete_async_read would return early and not give the buffer or slot
  // back, so it is done here.
  if (!to_memory) {
    pixel_buffer().release_write_buffer();
    pbo_write_frame_ = -1;
  } else {
    pool_.release_slot(read_slot_, true);
    read_slot_ = nullptr;
  }
  return false;
}

// Collects the read in flight and hands its buffer or slot back. The answer is the number of bytes
// read; 0 stands for no pending read, one that is not done yet when wait is false, or one that
// failed or came up short.
std::uint64_t vci_media_file_decoder::complete_async_read(bool wait) {
  monitoring::profiler_scope section("VCI - async read completion ");
  std::lock_guard async(async_mutex_);
  if (!picture_update_) return 0;
  win32::file_stream::read_result result;
  {
    monitoring::profiler_scope waiting("VCI - async read wait");
    result = data_stream_.complete(wait);
  }
  if (!result.done) return 0;
  picture_update_ = false;
  const bool whole = result.error == 0 && result.bytes >= pending_expected_bytes_;
  if (result.error == win32::file_stream::error_end_of_file || (result.error == 0 && !whole)) {
    log_warning.begin_message("") << "VCI ReadFile error - end-of-file reached (" << info_path_ << ") : " << 38
                                  << " @" << 3245 << log_end;
  } else if (!whole) {
    log_error.begin_message("") << "VCI ReadFile error " << result.error << log_end;
  }
  if (pending_to_pbo_) {
    pixel_buffer().release_write_buffer();
    // Clearing the frame number makes upload_pbo skip this buffer and lets get_using_pbo see that
    // the read failed.
    if (!whole) pbo_write_frame_ = -1;
  } else if (read_slot_) {
    if (whole) {
      last_read_frame_ = read_slot_->frame;
      pool_.release(read_slot_->frame);
    } else {
      // A frame that did not arrive whole is never shown.
      pool_.release_slot(read_slot_, true);
    }
    read_slot_ = nullptr;
  }
  if (!whole) return 0;
  // The counter is fed in units of 1048576 bytes, and the bytes include the sector padding.
  read_counter_.add(static_cast<double>(result.bytes) / 1048576.0);
  ++frames_read_;
  return result.bytes;
}

// ---------------------------------------------------------------- reader thread

void vci_media_file_decoder::run(void* argument) {
  (void)argument;
  std::int32_t kind = 0;
  {
    // The kind is copied under the lock and the lock is dropped before the loop starts; held on,
    // it would shut the renderer out for the life of the thread.
    std::lock_guard state(state_mutex_);
    kind = kind_;
  }
  if (kind == vci_kind_uncompressed) read_ahead_uncompressed();
  else if (kind == vci_kind_h264 || kind == vci_kind_h264_alpha) read_ahead_h264();
  std::lock_guard async(async_mutex_);
  reader_finished_ = true;
}

// Gives the i-th frame worth reading from frame a on, with a itself as number 0 during normal
// play. Up to normal speed the candidates follow the play direction. When paused, each i gives a +
// 1; at faster speeds each i gives a.
std::int32_t vci_media_file_decoder::prefetch_candidate(std::int32_t a, int i) {
  const double s = play_speed_;
  std::int64_t c = a;
  if (s > 0.0 && s <= 1.0)
    c = a + i;
  else if (s < 0.0 && s >= -1.0)
    c = a - i;
  else if (s == 0.0)
    c = a + 1;
  const std::int64_t n = video_length_;
  const std::int64_t in = std::clamp<std::int64_t>(in_point_, 0, std::max<std::int64_t>(n - 1, 0));
  // The end is exclusive. An out point that is unset, past the clip or not after the in point
  // counts as the end of the clip.
  const std::int64_t out = (out_point_ > 0 && out_point_ < n && in < out_point_) ? out_point_ : n;
  const std::int64_t length = std::max<std::int64_t>(out - in, 1);
  // When looping, a candidate past either end moves by one loop length: with in 0 and out 100,
  // frame 101 becomes 1 and frame -1 becomes 99. Otherwise it is clamped. The result can equal
  // video_length_, which read_ahead_once filters out.
  if ((c >= out || c < in) && loop_mode_ == loop_mode_loop)
    c += c >= out ? -length : length;
  else
    c = std::clamp(c, in, std::max(in, out));
  return static_cast<std::int32_t>(c);
}

bool vci_media_file_decoder::stop_requested() {
  std::lock_guard async(async_mutex_);
  return stop_request_;
}

void vci_media_file_decoder::read_ahead_uncompressed() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The wait comes before state_mutex_ is taken, so a thread that needs only the state is not
    // held up by the disk. It also comes before the exit tests, so a read started in the previous
    // pass is collected before the loop ends.
    complete_async_read(true);
    std::this_thread::yield();
    if (stop_requested()) return;
    std::lock_guard state(state_mutex_);
    if (!read_ahead_ || !valid_) return;
    read_ahead_once(false);
  }
}

void vci_media_file_decoder::read_ahead_h264() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (stop_requested()) return;
    // The lock lasts to the end of the pass and is free during the sleep, which gives the renderer
    // its chance to take it.
    std::lock_guard state(state_mutex_);
    if (!read_ahead_ || !valid_) return;
    h264_reader_pass();
  }
}

// Starts at most one read, for the nearest candidate the pool does not hold. With only_when_idle
// set it returns if a read is in flight, because read_file_frame would otherwise wait for that
// read.
void vci_media_file_decoder::read_ahead_once(bool only_when_idle) {
  std::lock_guard state(state_mutex_);
  {
    std::lock_guard async(async_mutex_);
    if (only_when_idle && picture_update_) return;
  }
  pool_.update_window(current_frame_, in_point_, out_point_, play_speed_);
  const int slots = pool_.get_count();
  // One slot fewer than the pool has is considered: 8 slots give the candidates 0 to 6, and a pool
  // of one slot reads nothing ahead.
  for (int i = 0; i <= slots - 2; ++i) {
    const std::int32_t c = prefetch_candidate(current_frame_, i);
    if (c >= 0 && c < video_length_ && !pool_.holds(c)) {
      read_file_frame(c, true);
      return;
    }
  }
}

// ---------------------------------------------------------------- delivery

void vci_media_file_decoder::convert_dimensions(int& w, int& h, bool& turned) {
  // Gives the size of the picture that the band covers. Formats not listed below keep the full
  // size.
  turned = false;
  w = width_;
  h = height_;
  switch (pixel_format_) {
    case 11:
      // The sides are swapped and the band shortens the new height: 1920 x 1080 with a band of 0.5
      // gives 1080 x 960.
      w = height_;
      h = static_cast<int>(width_ * band_length_);
      break;
    case 1:
    case 3:
    case 8: h = static_cast<int>(height_ * band_length_); break;
    case 16:
      // The band runs along the longer side: with 0.5, 1920 x 1080 gives 960 x 1080 and is marked
      // turned, while 1080 x 1920 gives 1080 x 960 and is not.
      if (height_ < width_) {
        w = static_cast<int>(width_ * band_length_);
        turned = true;
      } else {
        h = static_cast<int>(height_ * band_length_);
      }
      break;
    default: break;
  }
}

void vci_media_file_decoder::convert_from(gl::texture& texture, const std::uint8_t* pixels) {
  int w = 0;
  int h = 0;
  bool turned = false;
  convert_dimensions(w, h, turned);
  converter().convert(texture, pixels, w, h, pixel_format_, 0, turned);
}

void vci_media_file_decoder::upload_pbo(gl::texture& texture) {
  monitoring::profiler_scope section("VCI - pbo upload/tex-convert");
  std::lock_guard async(async_mutex_);
  // A buffer whose read failed holds no frame; an unset buffer is set up by the converter.
  if (pixel_buffer().is_valid() && pbo_write_frame_ < 0) return;
  int w = 0;
  int h = 0;
  bool turned = false;
  convert_dimensions(w, h, turned);
  converter().convert(texture, pixel_buffer(), w, h, pixel_format_, 0, turned);
  // get_using_pbo compares this number with the requested frame to tell whether the texture
  // already shows it.
  pbo_shown_frame_ = pbo_write_frame_;
}

bool vci_media_file_decoder::get_using_pbo(gl::texture& texture, std::int32_t e, bool force) {
  if (!OXEL_ASSERT(is_pixel_buffer_mode(), "get_using_pbo()")) return false;
  std::lock_guard async(async_mutex_);
  if (read_ahead_) {
    complete_async_read(true);
    // A frame that is neither in the buffer nor on screen is read and waited for here. The upload
    // ahead of the read gives the converter the chance to set up a buffer that is not valid yet.
    if (!texture.is_valid() || force || (e != pbo_write_frame_ && e != pbo_shown_frame_)) {
      upload_pbo(texture);
      read_file_frame(e, false);
      complete_async_read(true);
      // A read that failed (missing or short data file) was logged already.
      if (pbo_write_frame_ != e) return false;
      upload_pbo(texture);
    } else if (e == pbo_shown_frame_) {
      return false;
    } else {
      upload_pbo(texture);
    }
    // The neighbour in play direction is read at once, so that the next call finds it in the
    // buffer. A paused clip counts as running forward, and any speed steps by one frame.
    const std::int64_t d = play_speed_ < 0.0 ? -1 : 1;
    read_file_frame(static_cast<std::int32_t>(wrap_frame(e + d - in_point_, false)), false);
    return true;
  }
  if (picture_update_) complete_async_read(true);
  if (!pixel_buffer().is_write_buffer_locked()) {
    // Without read-ahead, the upload handles the read that the previous call started, so the
    // picture runs one request behind: requests for 5, 6 and 7 upload 4, 5 and 6. Only force waits
    // for its own frame.
    if (pbo_shown_frame_ != pbo_write_frame_ || !pixel_buffer().is_valid()) upload_pbo(texture);
    if (e != last_read_frame_ || force) {
      read_file_frame(e, false);
      last_read_frame_ = e;
      if (force) {
        if (picture_update_) complete_async_read(true);
        upload_pbo(texture);
      }
    }
  }
  return false;
}

// Returns the slot of frame f, reading it if needed, or null when that fails. The slot comes back
// acquired, and the caller must release it to the pool.
mem_slot* vci_media_file_decoder::get_frame_buffer(std::int32_t f) {
  std::lock_guard state(state_mutex_);
  check_pool_size();
  mem_slot* slot = pool_.acquire_frame(f);
  if (slot) return slot;
  std::lock_guard async(async_mutex_);
  // The read in flight may be for f itself, so it is collected and the pool is asked again before
  // a new read starts.
  complete_async_read(true);
  slot = pool_.acquire_frame(f);
  if (slot) return slot;
  // Any frame may be asked for, far from where the reader thread fills the
  // pool: when every slot is taken, the one farthest from f makes room.
  pool_.update_window(f, in_point_, out_point_, play_speed_);
  read_file_frame(f, true);
  complete_async_read(true);
  return pool_.acquire_frame(f);
}

bool vci_media_file_decoder::get_texture_uncompressed(gl::texture& texture, std::int32_t e, bool force) {
  monitoring::profiler_scope section("get_texture_uncompressed");
  if (is_pixel_buffer_mode()) return get_using_pbo(texture, e, force);
  // The clip has left pixel buffer mode. A pending read may still be writing into the buffer, so
  // it has to finish before the buffer is destroyed.
  if (pbo_ && pbo_->is_valid()) {
    std::lock_guard async(async_mutex_);
    complete_async_read(true);
    pbo_->release_write_buffer();
    pbo_->destroy();
  }
  mem_slot* slot = nullptr;
  if (read_ahead_) {
    slot = pool_.acquire_frame(e);
    if (!slot) {
      std::lock_guard async(async_mutex_);
      complete_async_read(true);
      slot = pool_.acquire_frame(e);
    }
    if (!slot) {
      pool_.update_window(current_frame_, in_point_, out_point_, play_speed_);
      // render_frame sets current_frame_ to e before it calls this method, so this reads the frame
      // that is looked up next.
      read_file_frame(current_frame_, true);
      complete_async_read(true);
      slot = pool_.acquire_frame(e);
    }
  } else {
    std::lock_guard async(async_mutex_);
    // Goes on when nothing was pending or the pending read arrived whole. After a failed read this
    // call delivers nothing.
    if (!picture_update_ || complete_async_read(true) > 0) {
      slot = pool_.acquire_frame(e);
      if (slot && play_speed_ > 0.0 && play_speed_ <= 1.0) {
        // The modulo makes the first frame follow the last: in a clip of 100 frames, 99 is
        // followed by 0.
        read_file_frame((e + 1) % video_length_, true);
      } else if (!slot && read_slot_frame_ >= 0 && (slot = pool_.acquire_frame(read_slot_frame_)) != nullptr) {
        // The frame just read is shown while e is fetched.
        read_file_frame(e, true);
      } else if (!slot) {
        read_file_frame(e, true);
        complete_async_read(true);
        slot = pool_.acquire_frame(e);
        if (!slot) log_info.begin_message("") << "VCI frame not available (" << info_path_ << ") - " << e << log_end;
      }
    }
  }
  bool delivered = false;
  if (slot) {
    // The renderer holds the decoder while it converts, which keeps the
    // reader thread out: the next frame's read starts here instead, and
    // runs while this frame converts.
    if (read_ahead_) read_ahead_once(true);
    convert_from(texture, slot->data.data() + slot->data_offset);
    // The slot is given back only after the conversion, which reads its pixels.
    pool_.release(slot->frame);
    delivered = true;
  }
  if (!read_ahead_) pool_.free_stale(e, video_length_);
  return delivered;
}

bool vci_media_file_decoder::render_frame(gl::texture& texture, int frame, bool force) {
  std::lock_guard state(state_mutex_);
  if (!valid_) return false;
  const auto e = static_cast<std::int32_t>(wrap_frame(frame, false));
  // A frame already rendered is skipped, except in pixel buffer mode, where the calls themselves
  // collect reads and start new ones.
  if (e != last_rendered_frame_ || !texture.is_valid() || force || is_pixel_buffer_mode()) {
    current_frame_ = e;
    sync_audio(get_time());
    bool delivered = false;
    if (kind_ == vci_kind_uncompressed)
      delivered = get_texture_uncompressed(texture, e, force);
    else if (kind_ == vci_kind_h264 || kind_ == vci_kind_h264_alpha)
      delivered = get_texture_h264(texture, e);
    // Only a delivered frame is recorded, so one that was not ready is tried again when it is next
    // requested.
    if (delivered) last_rendered_frame_ = e;
    return delivered;
  }
  return false;
}

bool vci_media_file_decoder::render_position(gl::texture& texture, double position) {
  std::lock_guard state(state_mutex_);
  if (!valid_) return false;
  // Position 1.0 gives the last frame, and fractions are cut off: with 101 frames, 0.5 gives frame
  // 50.
  return render_frame(texture, static_cast<int>((video_length_ - 1) * position), false);
}

bool vci_media_file_decoder::render_current_frame(gl::texture& texture) {
  std::lock_guard state(state_mutex_);
  if (!valid_) return false;
  return render_frame(texture, static_cast<int>(get_current_frame(true)), false);
}

namespace {

template <int depth>
bool copy_picture(picture<depth>& out, const mem_slot& slot, int width, int height) {
  // An empty size clears the output, while a frame that does not fit in the slot leaves it as it
  // was.
  if (width <= 0 || height <= 0) {
    out = picture<depth>();
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(width) * height * depth;
  if (slot.data_offset + bytes > slot.data.capacity()) return false;
  // The pixels are copied, so the picture stays valid after the caller releases the slot.
  std::vector<std::uint8_t> pixels(slot.data.data() + slot.data_offset, slot.data.data() + slot.data_offset + bytes);
  out = picture<depth>(width, height, std::move(pixels));
  return true;
}

}  // namespace

bool vci_media_file_decoder::get_picture_rgba(picture<4>& out, int frame, bool flag) {
  (void)flag;
  std::lock_guard state(state_mutex_);
  if (!valid_ || (pixel_format_ != 8 && pixel_format_ != 12)) return false;
  // A negative number asks for the current frame. Other numbers are not wrapped, and
  // read_file_frame refuses those past the end.
  const auto f = static_cast<std::int32_t>(frame < 0 ? wrap_frame(get_current_frame(true), false) : frame);
  mem_slot* slot = get_frame_buffer(f);
  if (!slot) return false;
  int w = 0;
  int h = 0;
  bool turned = false;
  convert_dimensions(w, h, turned);  // the band the slot holds
  const bool copied = copy_picture(out, *slot, w, h);
  // The slot is released whether or not the copy worked; otherwise it would stay taken.
  pool_.release(slot->frame);
  return copied;
}

bool vci_media_file_decoder::get_picture_rgb(picture<3>& out, int frame, bool flag) {
  (void)flag;
  std::lock_guard state(state_mutex_);
  // The check comes before any read, so a clip in another format costs no disk access.
  if (!valid_ || pixel_format_ != 1) return false;
  const auto f = static_cast<std::int32_t>(frame < 0 ? wrap_frame(get_current_frame(true), false) : frame);
  mem_slot* slot = get_frame_buffer(f);
  if (!slot) return false;
  int w = 0;
  int h = 0;
  bool turned = false;
  convert_dimensions(w, h, turned);  // the band the slot holds
  const bool copied = copy_picture(out, *slot, w, h);
  pool_.release(slot->frame);
  return copied;
}

}  // namespace oxel::video

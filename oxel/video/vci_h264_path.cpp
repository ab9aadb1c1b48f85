// The H.264 kinds of the clip decoder: decoder set-up at opening, one
// decode per frame record into the H.264 pool, and the delivery of a decoded
// picture into a texture (kernel copy into a GL pixel buffer, then a
// fragment program from NV12 to RGB).
#include <GL/glew.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>

#include "oxel/assert.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cuda_manager.h"
#include "oxel/gl/cuda_module.h"
#include "oxel/gl/cuvid_decoder_cache.h"
#include "oxel/gl/engine.h"
#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/system/byte_reader.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/program_folders.h"
#include "oxel/video/decoding_shader_sources.h"
#include "oxel/video/h264_record.h"
#include "oxel/video/nv12_kernel.h"
#include "oxel/video/vci_info.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/nvcodec/h264_params.h"

namespace oxel::video {

namespace cu = platform::cuda;
namespace nv = platform::nvcodec;

// Both entries read the same NV12 layout: luma rows, then the chroma pairs
// below them. Positions come from the quad's texture coordinates in pixels of
// the coded picture. Each entry's own uniforms sit in its section.
const std::string nv12_shader_source = R"glsl(#version 120
#extension GL_ARB_texture_rectangle : enable

uniform sampler2DRect texture;
#ifdef ENTRY_shader_alpha_fp
uniform sampler2DRect texture_alpha;
#endif
uniform vec2 size;
#ifdef ENTRY_shader_alpha_fp
uniform vec2 native_size;
uniform vec2 alpha_size;
#endif

float nv12_texel(sampler2DRect surface, float x, float y) { return texture2DRect(surface, vec2(x + 0.5, y + 0.5)).r; }

vec3 nv12_rgb(sampler2DRect surface, vec2 coded_size, vec2 at)
{
  float x = floor(at.x);
  float y = floor(at.y);
  float luma = nv12_texel(surface, x, y) - 16.0 / 256.0;
  float cx = floor(x / 2.0) * 2.0;
  float cy = floor(y / 2.0) + coded_size.y;
  vec2 c = vec2(nv12_texel(surface, cx, cy), nv12_texel(surface, cx + 1.0, cy));
  if (mod(y, 2.0) > 0.5 && cy + 1.0 < coded_size.y * 1.5)
    c = 0.5 * (c + vec2(nv12_texel(surface, cx, cy + 1.0), nv12_texel(surface, cx + 1.0, cy + 1.0)));
  c -= 0.5;
  return clamp(vec3(1.1644 * luma + 1.5960 * c.y, 1.1644 * luma - 0.3918 * c.x - 0.8130 * c.y,
                    1.1644 * luma + 2.0172 * c.x), 0.0, 1.0);
}

#ifdef ENTRY_shader_fp
void shader_fp()
{
  gl_FragColor = vec4(nv12_rgb(texture, size, gl_TexCoord[0].xy), 1.0);
}
#endif

#ifdef ENTRY_shader_alpha_fp
void shader_alpha_fp()
{
  vec2 at = gl_TexCoord[0].xy;
  float a = 1.0;
  if (alpha_size.x > 0.0 && alpha_size.y > 0.0) {
    // The alpha plane is stored bottom-up: the picture's row y is the
    // plane's row counted from its end.
    vec2 p = floor(floor(at) / native_size * alpha_size);
    p.y = alpha_size.y - 1.0 - p.y;
    a = texture2DRect(texture_alpha, p + vec2(0.5)).r;
  }
  gl_FragColor = vec4(nv12_rgb(texture, size, at), a);
}
#endif
)glsl";

namespace {

// The picture index wraps after ten decodes. It has to stay at or below the decode_surfaces count
// requested in create_h264_decoder (20), since the index picks one of those surfaces.
constexpr int surface_cycle = 10;
constexpr std::uint32_t codec_h264 = 4;

// Process-wide: the kernel module and the two programs.
struct h264_process_state {
  // Held while the module and kernel are set up and while the programs are unloaded. Where the
  // CUDA context lock is needed too, that one is taken first.
  std::mutex mutex;
  std::unique_ptr<gl::cuda_module> module;
  // Belongs to module and stays usable only as long as the module is loaded.
  cu::function kernel = nullptr;
  gl::cg::fragment_program h264_frame_program;        // shader_fp
  gl::cg::fragment_program h264_frame_alpha_program;  // shader_alpha_fp
};

// The state is allocated once and not deleted, so no static destructor touches CUDA or GL objects
// while the process shuts down.
h264_process_state& process_state() {
  static auto* state = new h264_process_state();
  return *state;
}

// Reads four little-endian bytes at byte offset at of the 64-byte format block. The result is
// signed, so a stored 0xFFFFFFF0 comes back as -16 and fails the range checks of
// create_h264_decoder instead of passing as a huge size.
std::int32_t format_word(const std::array<std::uint8_t, 64>& format, std::size_t at) {
  system::byte_reader reader(format.data(), format.size());
  reader.skip(at);
  return static_cast<std::int32_t>(reader.u32_le());
}

// Gives back a slot that got no picture, on the failure and skip paths of fetch_h264_frame. Slots
// that keep their picture are released with false instead.
void free_slot(h264_buffer& pool, h264_slot* slot) { pool.release_slot(slot, true); }

}  // namespace

gl::cg::fragment_program& h264_frame_program() { return process_state().h264_frame_program; }
gl::cg::fragment_program& h264_frame_alpha_program() { return process_state().h264_frame_alpha_program; }

// Unloading does not end the use of the programs: draw_nv12 tests is_loaded before each pass and
// loads the source again when needed.
void vci_media_file_decoder::release_h264_programs() {
  h264_process_state& process = process_state();
  std::lock_guard guard(process.mutex);
  process.h264_frame_program.unload();
  process.h264_frame_alpha_program.unload();
}

// Goes from cheap checks to costly resources: format, context, kernel, decoder, data file. Each
// failure clears valid_ and returns; what was acquired by then stays in the members, where
// close_h264 releases it.
void vci_media_file_decoder::create_h264_decoder() {
  std::cout << "Creating h264 ctx lock" << std::endl;
  const auto refuse = [this](const std::string& why) {
    log_error.begin_message("vci") << "VCI info refused (" << info_path_ << "): " << why << log_end;
    valid_ = false;
  };
  // Byte offsets in the format block: codec 0, frame rate 4 and 8, coded size 16 and 20, display
  // left and top 24 and 28, chroma format 40. The display size is not read here but taken from
  // width_ and height_.
  const std::uint32_t codec = static_cast<std::uint32_t>(format_word(h264_format_, 0));
  const std::int32_t numerator = format_word(h264_format_, 4);
  const std::int32_t denominator = format_word(h264_format_, 8);
  coded_width_ = format_word(h264_format_, 16);
  coded_height_ = format_word(h264_format_, 20);
  display_left_ = format_word(h264_format_, 24);
  display_top_ = format_word(h264_format_, 28);
  // The format comes from the file: refuse what no decoder can be made for.
  if (codec != codec_h264) return refuse("codec " + std::to_string(codec) + " is not H.264");
  // H.264 codes pictures in macroblocks of 16 x 16, so both sides must be multiples of 16. A
  // 1080-row picture has a coded height of 1088: 1088 % 16 is 0 and passes, while 1080 leaves 8
  // and is refused.
  if (coded_width_ < 16 || coded_height_ < 16 || coded_width_ % 16 != 0 || coded_height_ % 16 != 0 ||
      coded_width_ > vci_max_side || coded_height_ > vci_max_side)
    return refuse("coded size " + std::to_string(coded_width_) + " x " + std::to_string(coded_height_));
  // The sums are made in 64 bits, because a large left edge from the file plus the width could
  // overflow 32 bits and slip under the coded width.
  if (display_left_ < 0 || display_top_ < 0 || width_ < 1 || height_ < 1 ||
      static_cast<std::int64_t>(display_left_) + width_ > coded_width_ ||
      static_cast<std::int64_t>(display_top_) + height_ > coded_height_)
    return refuse("display area outside the coded picture");
  // The buffer size of width x height x 3 / 2 and the shader's chroma addressing hold only for
  // 4:2:0.
  if (format_word(h264_format_, 40) != 1) return refuse("chroma format is not 4:2:0");
  if (video_length_ < 1) return refuse("no frames");

  singleton<gl::cuda_manager>::get_instance()->acquire_context(cuda_context_, cuda_lock_);
  if (!cuda_context_ || !cuda_lock_) {
    valid_ = false;
    return;
  }
  // Held to the end of the function, so that module loading and decoder creation run with the
  // context locked. The process mutex is taken inside it; keep that order.
  cu::scoped_ctx_lock lock(cuda_lock_);
  if (!lock.ok()) {
    valid_ = false;
    return;
  }
  {
    h264_process_state& process = process_state();
    std::lock_guard guard(process.mutex);
    // The first H.264 clip loads the module and later ones share it. The lookup happens only
    // together with the load, so if the kernel stays null, each later clip is refused at the test
    // below.
    if (!process.module) {
      std::cout << "Creating h264 cuda module" << std::endl;
      process.module = std::make_unique<gl::cuda_module>(
          win32::get_executable_directory() + "/../cubin_ptx/NV12ToARGB_drvapi64.ptx", 1, 0, 0);
      process.module->get_function("Passthru_drvapi", &process.kernel);
    }
    if (!process.kernel) {
      valid_ = false;
      return;
    }
  }
  // A decoder kept from an earlier call is used again. A new one comes from the shared cache and
  // must go back there through release, not be deleted.
  if (!hw_decoder_) {
    std::cout << "Creating h264 decoder" << std::endl;
    nv::install_h264_decoder();
    nv::decoder_create_info info;
    info.width = static_cast<std::uint32_t>(coded_width_);
    info.height = static_cast<std::uint32_t>(coded_height_);
    info.codec = nv::video_codec::h264;
    info.chroma = nv::chroma_format::yuv420;
    info.output_format = nv::surface_format::nv12;
    info.deinterlace = nv::deinterlace_mode::adaptive;
    info.target_width = info.width;
    info.target_height = info.height;
    info.output_surfaces = 2;
    info.lock = cuda_lock_;
    info.decode_surfaces = 20;
    // Left, top, right and bottom, not a size: a 1920 x 1080 picture at the origin gives 0, 0,
    // 1920, 1080.
    info.display_area = {display_left_, display_top_, display_left_ + width_, display_top_ + height_};
    hw_decoder_ = gl::cuvid_decoder_cache::shared().get(info);
    if (!hw_decoder_) {
      valid_ = false;
      return;
    }
  }
  // 30000 over 1001 gives about 29.97. If either number is zero or negative, frame_rate_ keeps its
  // value and no division by zero can happen.
  if (numerator > 0 && denominator > 0) frame_rate_ = static_cast<double>(numerator) / denominator;
  // An H.264 clip has one data file, number 0: the extension is cut at the last dot, so clip.vci
  // leads to clip0.vcd.
  const std::string data_path = info_path_.substr(0, info_path_.find_last_of('.')) + "0.vcd";
  h264_stream_.close();
  // Closing a stream that is not open sets its fail bit, so the state is cleared before opening.
  h264_stream_.clear();
  h264_stream_.open(data_path, std::ios::binary);
  // The record readers get this size along with each offset, as the offsets come from the info
  // file.
  h264_file_size_ = win32::get_file_size(data_path);
  if (!h264_stream_.is_open()) valid_ = false;
}

// Also fits a clip whose opening stopped halfway, because each handle is tested before it is
// released. The GL calls need the GL context current in the calling thread. Afterwards the
// counters, offsets and format are back at their empty values.
void vci_media_file_decoder::close_h264() {
  if (cuda_lock_) {
    cu::scoped_ctx_lock lock(cuda_lock_);
    if (h264_stream_.is_open()) {
      h264_stream_.close();
      std::cout << "close h264 data stream" << std::endl;
    }
    // The CUDA registration refers to the GL buffer, so it is removed before the buffer is
    // deleted.
    if (nv12_resource_) {
      cu::graphics_unregister_resource(nv12_resource_);
      nv12_resource_ = nullptr;
      std::cout << "Destroy h264 graphics resource" << std::endl;
    }
    if (nv12_pbo_) {
      glDeleteBuffers(1, &nv12_pbo_);
      nv12_pbo_ = 0;
      std::cout << "Destroy h264 pbo" << std::endl;
    }
    if (nv12_texture_) nv12_texture_->reset();
    if (alpha_texture_) alpha_texture_->reset();
    // The decoder was created with this context lock, so it goes back to the cache before the
    // context is released below.
    if (hw_decoder_) {
      gl::cuvid_decoder_cache::shared().release(hw_decoder_);
      hw_decoder_ = nullptr;
      std::cout << "Destroy h264 decoder" << std::endl;
    }
  }
  // The lock scope has ended here, so the context is not given up while locked. The manager is
  // only called if it still exists, for instance during shutdown; the handles are dropped either
  // way.
  if (cuda_context_ || cuda_lock_) {
    if (singleton<gl::cuda_manager>::exists()) singleton<gl::cuda_manager>::get_instance()->release_context();
    cuda_context_ = nullptr;
    cuda_lock_ = nullptr;
  }
  // Covers the case without a CUDA lock, in which the block above was skipped.
  h264_stream_.close();
  h264_pool_.clear();
  surface_counter_ = 0;
  last_decoded_frame_ = -1;
  frame_offsets_.clear();
  h264_format_ = {};
  coded_width_ = coded_height_ = display_left_ = display_top_ = 0;
  h264_file_size_ = 0;
}

// Runs one decode at most and files the result in the pool under frame a. If a cannot be decoded
// directly, the search below may settle on an earlier frame; display then records the frame really
// decoded. state_mutex_ has to be recursive, because h264_reader_pass calls this while holding it.
void vci_media_file_decoder::fetch_h264_frame(std::int32_t a) {
  std::lock_guard state(state_mutex_);
  if (!OXEL_ASSERT(valid_, "valid_") || !OXEL_ASSERT(a >= 0, "frame_number >= 0") ||
      !OXEL_ASSERT(a < video_length_, "frame_number < video_length_"))
    return;
  // The offset table has its own length, so the check against video_length_ alone does not protect
  // the indexing below.
  if (!hw_decoder_ || static_cast<std::size_t>(a) >= frame_offsets_.size()) return;
  // A clip of 4 frames gets 4 slots, a longer one at most 10.
  const int slots = std::min(video_length_, 10);
  if (h264_pool_.get_count() != slots) {
    std::cout << "H264 VCI buffers realloc" << std::endl;
    h264_pool_.resize(slots);
  }
  // Must come before acquire_free, or a frame already present would take up a second slot.
  if (h264_pool_.holds(a)) return;
  h264_slot* slot = h264_pool_.acquire_free();
  if (!slot) {
    std::cout << "no free buffer for frame : " << a << "\n" << std::endl;
    h264_pool_.dump();
    return;
  }
  // From here on each path has to give the slot back: through free_slot on failure, through
  // release_slot at the end.
  slot->frame = a;
  const bool alpha = kind_ == vci_kind_h264_alpha;
  h264_frame_record record;
  std::int32_t index = a;
  const auto undecodable = [&](std::int32_t which, h264_record_error error) {
    std::cout << "Cannot decode h264 frame : " << which << std::endl;
    log_warning.begin_message("vci") << "H.264 frame " << which << " of " << info_path_ << ": " << describe(error)
                                     << log_end;
    // With -1 the chain of references counts as broken: the next decode must start at an intra
    // picture or at frame 0.
    last_decoded_frame_ = -1;
    free_slot(h264_pool_, slot);
  };
  {
    monitoring::profiler_scope section("get_texture_h264_readfile");
    // Looks for a frame the decoder can take now: an intra picture, or the one right after the
    // last decoded frame. With last_decoded_frame_ 5 and a request for 8, and no intra picture in
    // between, 8 and 7 are passed over and 6 is chosen. Only record headers are read while
    // stepping back.
    for (;;) {
      const auto error = read_h264_record_header(h264_stream_, h264_file_size_,
                                                 frame_offsets_[static_cast<std::size_t>(index)], record);
      if (error != h264_record_error::none) return undecodable(index, error);
      if (record.intra_pic_flag != 0 || index - 1 == last_decoded_frame_) break;
      // During playback with read-ahead the search does not step back; the frame is given up and
      // its slot freed. Frame 0 ends the search too, as nothing lies before it.
      if ((play_speed_ != 0.0 && read_ahead_) || index == 0) {
        free_slot(h264_pool_, slot);
        return;
      }
      --index;
    }
    // Now the whole record is read, for the frame the search ended on, with the alpha plane if the
    // clip kind has one.
    const auto error =
        read_h264_record(h264_stream_, h264_file_size_, frame_offsets_[static_cast<std::size_t>(index)], alpha, record);
    if (error != h264_record_error::none) return undecodable(index, error);
  }
  // Each picture takes the next of the surfaces; its references the previous one's.
  for (std::size_t i = 0; i < nv::dpb_entries; ++i) {
    // An entry whose first word is zero or more is in use, and its four bytes are overwritten, low
    // byte first, with the surface of the previous picture. A negative word marks an empty entry
    // and stays. This must run before surface_counter_ moves on, or the picture would refer to
    // itself.
    std::uint8_t* entry = record.codec_block.data() + nv::dpb_offset + i * nv::dpb_entry_size;
    system::byte_reader reader(entry, 4);
    if (static_cast<std::int32_t>(reader.u32_le()) >= 0)
      for (int k = 0; k < 4; ++k) entry[k] = static_cast<std::uint8_t>(surface_counter_ >> (8 * k));
  }
  // After surface 9 comes 0. If the previous picture went to surface 3, the entries above now hold
  // 3 and this picture goes to 4.
  surface_counter_ = (surface_counter_ + 1) % surface_cycle;
  record.curr_pic_idx = surface_counter_;
  // params only points into the vectors of record, so record must stay alive and unchanged until
  // decode_picture returns.
  nv::picture_params params;
  params.width_in_mbs = record.width_in_mbs;
  params.height_in_mbs = record.height_in_mbs;
  params.curr_pic_idx = record.curr_pic_idx;
  params.intra = record.intra_pic_flag != 0;
  params.reference = record.ref_pic_flag != 0;
  params.bitstream = record.bitstream.data();
  params.bitstream_length = static_cast<std::uint32_t>(record.bitstream.size());
  params.slice_offsets = record.slice_offsets.data();
  params.slice_count = static_cast<std::uint32_t>(record.slice_offsets.size());
  params.codec_block = record.codec_block.data();
  // Starting from an error value makes a failed lock take the same path as a failed decode.
  cu::result decoded = cu::result::invalid_context;
  {
    monitoring::profiler_scope section("get_texture_h264_decode");
    cu::scoped_ctx_lock lock(cuda_lock_);
    if (lock.ok()) decoded = hw_decoder_->decode_picture(params);
  }
  if (decoded != cu::result::success) {
    std::cout << "Cannot decode h264 frame : " << index << std::endl;
    last_decoded_frame_ = -1;
    free_slot(h264_pool_, slot);
    return;
  }
  last_decoded_frame_ = index;
  // The slot stores no pixels, only the surface index that draw_nv12 maps later. The picture stays
  // on that surface until the counter comes round to it again, ten decodes on.
  slot->display = {surface_counter_, 1, 1, 1, index};
  if (alpha) {
    slot->alpha_width = record.alpha_width;
    slot->alpha_height = record.alpha_height;
    slot->alpha = std::move(record.alpha);
  }
  h264_pool_.release_slot(slot, false);
}

// A negative result means there is nothing to fetch, which is how h264_reader_pass reads it.
std::int32_t vci_media_file_decoder::next_h264_frame() {
  std::lock_guard state(state_mutex_);
  return h264_pool_.get_next_frame_to_fetch(current_frame_, video_length_);
}

// One step of reading ahead, with at most one frame fetched per call. Stale frames go first, so
// that their slots are free for the new one. Backwards or above double speed nothing is read
// ahead, and frames are decoded on demand in get_texture_h264.
void vci_media_file_decoder::h264_reader_pass() {
  std::lock_guard state(state_mutex_);
  h264_pool_.release_stale_frames(current_frame_, video_length_);
  if (play_speed_ >= 0.0 && play_speed_ <= 2.0) {
    const std::int32_t next = h264_pool_.get_next_frame_to_fetch(current_frame_, video_length_);
    if (next >= 0) fetch_h264_frame(next);
  }
}

// Surface index of the latest decode attempt, 0 to 9. After close_h264 it is 0, so the first
// picture then goes to surface 1.
std::int32_t vci_media_file_decoder::get_surface_counter() {
  std::lock_guard state(state_mutex_);
  return surface_counter_;
}

// -1 when nothing has been decoded since closing or when the last attempt failed.
std::int32_t vci_media_file_decoder::get_last_decoded_frame() {
  std::lock_guard state(state_mutex_);
  return last_decoded_frame_;
}

// Copies the display record while the slot is held, then releases the slot with its picture kept.
// Returns false and leaves display alone if frame f is not in the pool.
bool vci_media_file_decoder::get_h264_slot(std::int32_t f, h264_display_record& display) {
  std::lock_guard state(state_mutex_);
  h264_slot* slot = h264_pool_.acquire_frame(f);
  if (!slot) return false;
  display = slot->display;
  h264_pool_.release_slot(slot, false);
  return true;
}

// Draws from the pool if the frame is there. On a miss it decodes current_frame_ in the calling
// thread and looks for e once more; false means the texture was not touched.
bool vci_media_file_decoder::get_texture_h264(gl::texture& texture, std::int32_t e) {
  monitoring::profiler_scope section("get_texture_h264");
  h264_slot* slot = nullptr;
  {
    monitoring::profiler_scope read("get_texture_h264 - read buffer");
    slot = h264_pool_.acquire_frame(e);
    if (!slot) {
      // async_mutex_ is taken before state_mutex_, which fetch_h264_frame locks inside. Taking
      // them the other way round elsewhere could deadlock.
      std::lock_guard async(async_mutex_);
      h264_pool_.release_stale_frames(current_frame_, video_length_);
      fetch_h264_frame(current_frame_);
      slot = h264_pool_.acquire_frame(e);
    }
  }
  if (!slot) {
    if (!read_ahead_) std::cout << "Cannot decode frame cause its not a keyframe " << e << std::endl;
    return false;
  }
  // The slot stays acquired during drawing, so its alpha data cannot be reused meanwhile; release
  // must follow on every path.
  draw_nv12(texture, *slot);
  h264_pool_.release(e);
  return true;
}

void vci_media_file_decoder::draw_nv12(gl::texture& texture, const h264_slot& slot) {
  h264_process_state& process = process_state();
  if (!nv12_texture_) nv12_texture_ = std::make_unique<gl::texture_rectangle>();
  if (!alpha_texture_) alpha_texture_ = std::make_unique<gl::texture_rectangle>();
  // One byte per pixel of luma and half as much chroma: 1920 x 1088 x 3 / 2 is 3,133,440 bytes.
  const std::size_t nv12_bytes = static_cast<std::size_t>(coded_width_) * coded_height_ * 3 / 2;
  {
    monitoring::profiler_scope map("cuda map buffer");
    // Kept in a pointer so that the inner profiler scope times only the wait for the lock, while
    // the lock itself lasts for the whole copy.
    std::unique_ptr<cu::scoped_ctx_lock> lock;
    {
      monitoring::profiler_scope take("cuda map buffer - lock");
      lock = std::make_unique<cu::scoped_ctx_lock>(cuda_lock_);
    }
    if (!nv12_pbo_) glGenBuffers(1, &nv12_pbo_);
    // The buffer gets its storage before it is registered, then stays registered until close_h264.
    // Write-discard fits because the kernel writes the whole picture anew.
    if (!nv12_resource_) {
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, nv12_pbo_);
      glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(nv12_bytes), nullptr, GL_STREAM_DRAW);
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      cu::graphics_gl_register_buffer(nv12_resource_, nv12_pbo_, cu::register_flags_write_discard);
    }
    cu::device_ptr surface = 0;
    std::uint32_t pitch = 0;
    bool mapped_frame = false;
    {
      monitoring::profiler_scope frame("cuda map frame");
      mapped_frame = hw_decoder_ &&
                     hw_decoder_->map_video_frame(slot.display.picture_index, surface, pitch) == cu::result::success;
    }
    if (mapped_frame) {
      monitoring::profiler_scope copy("cuda nv12");
      // GL must not use the buffer while CUDA has it mapped, so it is unmapped again before the
      // texture upload below.
      if (cu::graphics_map_resources(1, &nv12_resource_, nullptr) != cu::result::success) {
        std::cout << "UNABLE TO MAP CUDA RESOURCE" << std::endl;
      } else {
        cu::device_ptr target = 0;
        std::size_t size = 0;
        cu::graphics_resource_get_mapped_pointer(target, size, nv12_resource_);
        // The surface rows may be padded to pitch, while the target rows are packed at
        // coded_width_. The size test keeps the kernel from writing past the end of the buffer.
        if (target != 0 && size >= nv12_bytes)
          launch_nv12_kernel(surface, static_cast<int>(pitch), target, coded_width_, coded_width_, coded_height_,
                             process.kernel, nullptr);
        if (cu::graphics_unmap_resources(1, &nv12_resource_, nullptr) != cu::result::success)
          std::cout << "UNABLE TO MAP CUDA RESOURCE" << std::endl;
      }
      // Matches each successful map_video_frame, also when the copy failed. The decoder has only
      // two output surfaces, and leaving them mapped would use them up.
      hw_decoder_->unmap_video_frame(surface);
    }
  }
  monitoring::profiler_scope convert("nv12 shader conversion");
  // With a pixel buffer bound, GL reads the null data pointer as offset 0 in that buffer.
  // Alignment 1 matches the packed rows.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, nv12_pbo_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // For a coded height of 1088 the texture has 1632 rows: 1088 of luma and 544 of chroma pairs
  // below them.
  nv12_texture_->create(coded_width_, coded_height_ * 3 / 2, nullptr, GL_RED, GL_R8, GL_UNSIGNED_BYTE, true);
  // Unbound before the alpha upload, which passes a pointer to memory; with the buffer still bound
  // GL would take that pointer for an offset.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  nv12_texture_->set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  nv12_texture_->set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  const bool alpha = kind_ == vci_kind_h264_alpha;
  // The plane must hold at least width x height bytes, or the upload would read past the vector.
  // Without a usable plane the picture is drawn opaque.
  const bool has_alpha_plane = alpha && slot.alpha_width > 0 && slot.alpha_height > 0 &&
                               slot.alpha.size() >= static_cast<std::size_t>(slot.alpha_width) * slot.alpha_height;
  if (has_alpha_plane) {
    alpha_texture_->create(slot.alpha_width, slot.alpha_height, slot.alpha.data(), GL_RED, GL_R8, GL_UNSIGNED_BYTE,
                           false);
    alpha_texture_->set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    alpha_texture_->set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  gl::cg::fragment_program& program = alpha ? process.h264_frame_alpha_program : process.h264_frame_program;
  if (!program.is_loaded())
    program.load(nv12_shader_source, alpha ? "shader_alpha_fp" : "shader_fp");
  // The converter's pass: target allocated (16-bit float with the timeline
  // option), framebuffer, viewport, depth test and blending off.
  converter().begin_pass(texture, width_, height_, alpha ? GL_RGBA : GL_RGB);
  program.bind();
  // The numbers follow the order of the uniforms in the shader source. texture_alpha exists only
  // in the alpha entry, so size is number 2 there and number 1 in the plain one.
  program.set_texture_parameter(0, nv12_texture_->get_id());
  if (alpha) {
    // Without a plane the NV12 texture merely fills the sampler: an alpha_size of 0 makes the
    // shader skip it and put out alpha 1.
    program.set_texture_parameter(1, has_alpha_plane ? alpha_texture_->get_id() : nv12_texture_->get_id());
    program.set_parameter_2f(2, static_cast<float>(coded_width_), static_cast<float>(coded_height_));
    program.set_parameter_2f(3, static_cast<float>(width_), static_cast<float>(height_));
    program.set_parameter_2f(4, has_alpha_plane ? static_cast<float>(slot.alpha_width) : 0.0f,
                             has_alpha_plane ? static_cast<float>(slot.alpha_height) : 0.0f);
  } else {
    program.set_parameter_2f(1, static_cast<float>(coded_width_), static_cast<float>(coded_height_));
  }
  // Rectangle textures are addressed in pixels, not 0 to 1. For 1920 x 1080 in a coded 1920 x 1088
  // the quad spans rows 0 to 1080, so the 8 padding rows are not shown.
  const auto left = static_cast<float>(display_left_);
  const auto top = static_cast<float>(display_top_);
  const auto right = static_cast<float>(display_left_ + width_);
  const auto bottom = static_cast<float>(display_top_ + height_);
  gl::engine* e = singleton<gl::engine>::get_instance();
  e->push_ortho(0, 1, 0, 1, -1, 1);
  glBegin(GL_QUADS);
  // The bottom row of the picture goes to y = 0 and the top row to y = 1, as the picture is stored
  // top-down and GL counts upwards.
  glTexCoord2f(left, bottom);
  glVertex2f(0, 0);
  glTexCoord2f(right, bottom);
  glVertex2f(1, 0);
  glTexCoord2f(right, top);
  glVertex2f(1, 1);
  glTexCoord2f(left, top);
  glVertex2f(0, 1);
  glEnd();
  e->pop_projection();
  e->pop_modelview();
  program.unbind();
  converter().end_pass();
  nv12_texture_->set_parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  nv12_texture_->set_parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace oxel::video

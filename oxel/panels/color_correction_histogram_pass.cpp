/*
 * Counts the preview picture's pixels into luminance, red, green and blue bins on the GPU, then
 * brings the counts and each channel's peak back to the host. The picture goes from the source
 * texture through the panel's framebuffer into a pixel buffer registered with CUDA, which the
 * kernel takes as its input. That buffer and its registration are kept from pass to pass while the
 * picture's size stays the same, whereas the device bins are replaced on each pass. The GL calls
 * need a current GL context on the calling thread.
 */
#include <GL/glew.h>

#include <algorithm>
#include <optional>
#include <cstring>

#include "kernels/cuda/color_correction_entry_point.h"
#include "kernels/cuda/device_buffers.h"
#include "oxel/gl/cuda_manager.h"
#include "oxel/log_stream.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/singleton.h"
#include "platform/cuda/context.h"
#include "platform/cuda/memory.h"

namespace oxel {
namespace {

namespace pc = platform::cuda;
constexpr std::size_t bin_bytes = color_histogram::bin_count * sizeof(std::uint32_t);

// The order must match histogram_.buffers and histogram_peaks_, which the pass indexes with the
// same k. The array holds copies of the pointers, so it has to be taken after the bins are
// allocated.
std::array<std::uint32_t*, color_histogram::channel_count> channels(cuda_kernels::color_correction_histogram& h) {
  return {h.luminance, h.red, h.green, h.blue};
}

void free_bins(cuda_kernels::color_correction_histogram& h) {
  cuda_kernels::free_device_buffer(h.luminance);
  cuda_kernels::free_device_buffer(h.red);
  cuda_kernels::free_device_buffer(h.green);
  cuda_kernels::free_device_buffer(h.blue);
}

// The window draws on the main thread with no compute context current: the
// pass takes the one the CUDA manager shares (once per process), locked for
// the pass; a thread that has one current keeps it.
class histogram_compute_context {
 public:
  histogram_compute_context() {
    if (pc::ctx_get_current() != nullptr) return;
    // The lambda runs on the first call that gets this far; its result, null included, is kept for
    // the rest of the process.
    static const pc::context_lock shared = [] {
      pc::context context = nullptr;
      pc::context_lock taken = nullptr;
      singleton<gl::cuda_manager>::get_instance()->acquire_context(context, taken);
      return taken;
    }();
    if (shared != nullptr) lock_.emplace(shared);
  }

 private:
  // Stays empty when the thread already had a context; otherwise it holds the lock until the pass
  // returns.
  std::optional<pc::scoped_ctx_lock> lock_;
};

}  // namespace

void color_correction_interface::release_histogram_resources() {
  // The registration refers to the GL buffer, so it goes before the buffer is deleted. The null
  // resource left behind makes the next pass build both again.
  if (histogram_resource_ != nullptr) pc::graphics_unregister_resource(histogram_resource_);
  histogram_resource_ = nullptr;
  if (histogram_buffer_ != 0) glDeleteBuffers(1, &histogram_buffer_);
  histogram_buffer_ = 0;
  free_bins(device_histogram_);
  device_histogram_ = {};
}

void color_correction_interface::run_histogram_pass() {
  const gl::texture* source = preview_source_;
  if (source == nullptr || !source->is_valid()) return;
  const int width = source->get_width();
  const int height = source->get_height();
  if (width <= 0 || height <= 0) return;
  const histogram_compute_context compute;
  if (histogram_resource_ == nullptr || width != device_histogram_.width || height != device_histogram_.height) {
    release_histogram_resources();
    glGenBuffers(1, &histogram_buffer_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, histogram_buffer_);
    // Four bytes per RGBA pixel: 1920 x 1080 takes 8,294,400 bytes. The cast comes first so that
    // the whole product is computed in GLsizeiptr.
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 4, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (pc::graphics_gl_register_buffer(histogram_resource_, histogram_buffer_, pc::register_flags_none) !=
        pc::result::success) {
      histogram_resource_ = nullptr;
      log_warning.begin_message("color.correction") << "cudaGraphicsGLRegisterBuffer failed generating histogram"
                                                    << log_end;
      release_histogram_resources();
      return;
    }
    // Recorded only once registration has succeeded, as the size check above compares against
    // these.
    device_histogram_.width = width;
    device_histogram_.height = height;
  }
  // The preview picture, read through the panel's framebuffer.
  framebuffer_.bind();
  framebuffer_.attach_texture(const_cast<gl::texture&>(*source), 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, histogram_buffer_);
  GLint pack_alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  // Rows must lie without padding to fit the buffer size: with an alignment of 8, a row 3 pixels
  // wide would grow from 12 to 16 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With a pack buffer bound, the last argument is an offset into that buffer, so null means its
  // start.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  framebuffer_.detach_texture(0);
  framebuffer_.unbind();
  // Fresh cleared bins for every pass: the kernel only adds.
  free_bins(device_histogram_);
  device_histogram_.luminance = static_cast<std::uint32_t*>(cuda_kernels::allocate_device_bytes(bin_bytes));
  device_histogram_.red = static_cast<std::uint32_t*>(cuda_kernels::allocate_device_bytes(bin_bytes));
  device_histogram_.green = static_cast<std::uint32_t*>(cuda_kernels::allocate_device_bytes(bin_bytes));
  device_histogram_.blue = static_cast<std::uint32_t*>(cuda_kernels::allocate_device_bytes(bin_bytes));
  const auto device = channels(device_histogram_);
  // One failed allocation gives up the pass; the host histogram and peaks still hold the previous
  // result.
  if (std::find(device.begin(), device.end(), nullptr) != device.end()) {
    free_bins(device_histogram_);
    return;
  }
  cuda_kernels::color_correction_histogram_entry_point(histogram_resource_, static_cast<std::uint32_t>(width),
                                                       static_cast<std::uint32_t>(height), device_histogram_);
  histogram_.release();
  histogram_.allocate();
  for (int k = 0; k < color_histogram::channel_count; ++k) {
    std::uint32_t* host = histogram_.buffers[static_cast<std::size_t>(k)].get();
    pc::memcpy_device_to_host(host, reinterpret_cast<pc::device_ptr>(device[static_cast<std::size_t>(k)]), bin_bytes);
    histogram_peaks_[static_cast<std::size_t>(k)] = *std::max_element(host, host + color_histogram::bin_count);
  }
}

}  // namespace oxel

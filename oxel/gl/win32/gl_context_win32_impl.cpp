/*
 * Creates, shares, activates and deletes a window's rendering context through the platform layer,
 * and keeps a process-wide map from thread id to the object current on that thread. Initialisation
 * sets a pixel format, creates the context, loads the GL entry points and applies vsync, in that
 * order; the multisample probe can run first to supply the format. Making current and releasing
 * update the map after the platform call has succeeded, under one mutex.
 */
#include "oxel/gl/win32/gl_context_win32_impl.h"

#include <GL/glew.h>

#include <cstdlib>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/cuda_manager.h"
#include "oxel/gl/win32/extension_list.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/threading/thread_id.h"

namespace oxel::gl {
namespace {

namespace pw = platform::window;

const char* const channel = "gl.context";

// The format every window asks for: RGBA with 8 alpha bits, 16 depth bits,
// double buffered, no stencil.
pw::pixel_format_request plain_request() { return {}; }

pw::pixel_format_request multisample_request(int samples) {
  pw::pixel_format_request r;
  r.colour_bits = 24;
  r.samples = samples;
  return r;
}

void log_failure(const std::string& text) {
  log_error.begin_message(channel) << text << pw::last_error() << log_end;
}

// The window system's extension names, else those of the current GL context.
bool is_extension_supported(pw::window_handle window, const char* name) {
  std::string list = pw::get_platform_extensions(window);
  if (list.empty()) {
    // glGetString returns null when the thread has no current context, so the pointer is tested
    // before it is put into the string.
    const auto* gl_list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (gl_list != nullptr) list = gl_list;
  }
  return !list.empty() && detail::has_extension(list, name);
}

}  // namespace

gl_context_win32::gl_context_win32() { ++live_count_; }

gl_context_win32::~gl_context_win32() {
  // fetch_sub returns the count before the decrement, so 1 means this is the last live object. The
  // teardown runs ahead of destroy(), while this object's context still exists.
  if (live_count_.fetch_sub(1) == 1) {
    log_info.begin_message(channel) << "Singleton - cuda_manager - destruction" << log_end;
    cuda_manager::teardown();
  }
  destroy();
  // A thread must never be handed a context that no longer exists.
  std::lock_guard lock(current_mutex_);
  // destroy() releases the context on the calling thread alone. Entries of other threads are
  // nulled, not erased, so for them get_current() gives null while has_current_entry() stays true.
  for (auto& entry : current_)
    if (entry.second == this) entry.second = nullptr;
}

// With a null window only the swap control steps run. The result is that of set_vsync(), 1 when
// the interval was set and 0 otherwise, so it does not tell whether a context was created.
int gl_context_win32::init(pw::window_handle window, bool vsync, int pixel_format,
                           bool make_current) {
  if (window != nullptr) {
    window_ = window;
    device_context_ = window;
    // A negative format asks for the plain one, so the -1 of a failed multisample search can be
    // passed straight in.
    const int format = pixel_format < 0 ? pw::choose_pixel_format(window, plain_request())
                                        : pixel_format;
    if (!pw::set_pixel_format(window, format)) log_failure("init() : SetPixelFormat failed : ");
    pw::pixel_format_request active_pfd;
    // Zeroed first, so that a description that fills nothing in fails the alpha check below.
    active_pfd.alpha_bits = 0;
    pw::describe_pixel_format(window, format, active_pfd);
    if (!OXEL_ASSERT(active_pfd.alpha_bits >= 8)) {
      log_error.begin_message(channel)
          << "init() - could find format supporting alpha - " << active_pfd.alpha_bits << log_end;
    }
    render_context_ = pw::create_context(window);
    if (render_context_ == nullptr) log_failure("init() : wglCreateContext failed : ");
    if (make_current) this->make_current();
    init_glew();
    singleton<cuda_manager>::get_instance();
  }
  resolve_swap_control();
  return set_vsync(vsync);
}

bool gl_context_win32::init_glew() {
  // The exchange lets exactly one caller through, even with several threads. The flag is cleared
  // before the attempt, so a failed load is not tried again.
  if (!glew_pending_.exchange(false)) return false;
  auto* log = singleton<log_manager>::get_instance();
  if (glewInit() == GLEW_OK) {
    log->add_message("GLEW initialized successfully", INFO, "");
    return true;
  }
  log->add_message("GLEW initialization failed", ERROR, "");
  return false;
}

void gl_context_win32::resolve_swap_control() {
  if (!pw::swap_control_available()) return;
  swap_control_resolved_ = true;
}

// Returns a multisample format for the window, or -1. A temporary context is needed because the
// extension check may have to ask GL. It is made current through the platform layer directly, so
// the map of current contexts does not change during the probe.
int gl_context_win32::find_multisample_format(pw::window_handle window) {
  device_context_ = window;
  pw::set_pixel_format(window, pw::choose_pixel_format(window, plain_request()));
  // The probe borrows this thread's current context and gives it back.
  pw::window_handle previous_window = pw::get_current_window();
  pw::context_handle previous_context = pw::get_current_context();
  render_context_ = pw::create_context(window);
  int format = -1;
  if (render_context_ != nullptr && pw::make_current(window, render_context_))
    format = search_multisample_format(window);
  pw::make_current(nullptr, nullptr);
  pw::delete_context(render_context_);
  render_context_ = nullptr;
  if (previous_context != nullptr) pw::make_current(previous_window, previous_context);
  return format;
}

int gl_context_win32::search_multisample_format(pw::window_handle window) {
  // Test runs draw through the software rasteriser, where four samples per
  // pixel double the cost of every frame: "OXEL_TEST_SINGLE_SAMPLE" set to 1
  // makes the search find nothing, as on a driver without multisampling.
  if (const char* single = std::getenv("OXEL_TEST_SINGLE_SAMPLE"); single != nullptr && std::string(single) == "1")
    return -1;
  if (!is_extension_supported(window, "GLX_ARB_multisample")) return -1;
  // Four samples are tried before two, so the first format found is the better one.
  for (const int samples : {4, 2}) {
    const int format = pw::choose_pixel_format(window, multisample_request(samples));
    if (format > 0) return format;
  }
  return -1;
}

// Puts the other object's context into this one's share group. Whatever the other context already
// holds is lost with it, so call this before creating objects there.
bool gl_context_win32::share_lists(gl_context* other) {
  auto* client = dynamic_cast<gl_context_win32*>(other);
  if (client == nullptr || client == this || render_context_ == nullptr ||
      client->render_context_ == nullptr || client->device_context_ == nullptr)
    return false;
  // Objects are shared from creation on here: the client context, still
  // empty, is replaced by one created sharing this one.
  if (client->is_current_elsewhere()) return false;
  // The new context is created before the old one is deleted, so on failure the other object keeps
  // a working context.
  pw::context_handle shared =
      pw::create_shared_context(client->device_context_, render_context_, device_context_);
  if (shared == nullptr) return false;
  // Recorded before the deletion, because afterwards the old handle can no longer be compared. The
  // map needs no update: it holds object pointers, and the object stays the same.
  const bool current_here = pw::get_current_context() == client->render_context_;
  pw::delete_context(client->render_context_);
  client->render_context_ = shared;
  if (current_here) pw::make_current(client->device_context_, shared);
  return true;
}

bool gl_context_win32::is_current_elsewhere() const {
  const std::uint32_t me = threading::get_current_thread_id();
  std::lock_guard lock(current_mutex_);
  for (const auto& entry : current_)
    if (entry.first != me && entry.second == this) return true;
  return false;
}

// Releases only when the calling thread has this context current. The handles are nulled, so a
// later call finds no context to release; the result is 0 on every path.
int gl_context_win32::destroy() {
  if (render_context_ != nullptr && get_current() == this) release_current();
  pw::delete_context(render_context_);
  render_context_ = nullptr;
  device_context_ = nullptr;
  window_ = nullptr;
  return 0;
}

bool gl_context_win32::make_current() {
  if (!pw::make_current(device_context_, render_context_)) {
    log_failure("make_current : wglMakeCurrent() failed : ");
    return false;
  }
  std::lock_guard lock(current_mutex_);
  current_[threading::get_current_thread_id()] = this;
  return true;
}

bool gl_context_win32::release_current() {
  if (!pw::make_current(nullptr, nullptr)) {
    log_failure("release_current : wglMakeCurrent( NULL , NULL ) failed : ");
    return false;
  }
  std::lock_guard lock(current_mutex_);
  // Erasing, unlike storing null, makes has_current_entry() false again for this thread.
  current_.erase(threading::get_current_thread_id());
  return true;
}

bool gl_context_win32::swap_buffers() {
  if (!pw::swap_buffers(device_context_)) {
    log_failure("swap_buffers : SwapBuffers() failed : ");
    return false;
  }
  return true;
}

bool gl_context_win32::get_vsync() {
  return swap_control_resolved_ && pw::get_swap_interval() > 0;
}

int gl_context_win32::set_vsync(bool on) {
  if (!swap_control_resolved_) return 0;
  return pw::set_swap_interval(on ? 1 : 0) ? 1 : 0;
}

// Null has two sources: the thread has no entry, or the object it had current was destroyed.
gl_context_win32* gl_context_win32::get_current() {
  std::lock_guard lock(current_mutex_);
  // A lookup only: a thread that never made a context current gets no entry.
  const auto found = current_.find(threading::get_current_thread_id());
  return found == current_.end() ? nullptr : found->second;
}

bool gl_context_win32::has_current_entry() {
  std::lock_guard lock(current_mutex_);
  return current_.count(threading::get_current_thread_id()) != 0;
}

}  // namespace oxel::gl

/*
 * Binds a shared library to an effect and passes the effect's calls on to it. Loading resolves ten
 * C functions by name, creates one instance and builds the parameter list from texts the plug-in
 * writes; a failure at the first two steps leaves the effect unbound. The instance and the
 * function pointers are the shared state: they are set by load_library, cleared by unload_library
 * and tested before use, so an unbound effect does nothing. Parameter changes go through the base
 * class first and are then sent to the plug-in as text.
 */
#include "oxel/media/fx/plugin_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/string_utils.h"

namespace oxel::media::fx {

namespace {

constexpr const char* plugin_class = "plugin_fx";

// The parameter list itself, read-only.
const std::vector<fx_parameter>& list_of(const light_fx& fx) { return fx.get_parameters(); }

// Looks up one function and casts it to its type. A name that is not found is appended to
// `missing` with a comma between names, so a library without "release" and "render" yields
// "release, render".
template <typename F>
F resolve(const system::shared_library& library, const char* name, std::string& missing) {
  void* found = library.symbol(name);
  if (found == nullptr) missing += std::string(missing.empty() ? "" : ", ") + name;
  return reinterpret_cast<F>(found);
}

}  // namespace

fx_parameter parameter_from_plugin_text(const char* text, std::uint64_t reported_size, bool& oversized) {
  // Set before the null test below, so the caller gets a defined flag on every path. A reported
  // 5000 gives true and a size of 4096.
  oversized = reported_size > plugin_parameter_text_size;
  const std::uint64_t size = std::min(reported_size, plugin_parameter_text_size);
  fx_parameter parameter("", -1, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, "");
  if (text == nullptr) return parameter;
  // The string is built from pointer and length, so the text needs no terminating zero.
  std::istringstream in(std::string(text, static_cast<std::size_t>(size)));
  fx_utils::read_parameter(parameter, in);
  return parameter;
}

// Loading uses path_ because the argument has been moved from. The result is not looked at: an
// effect that fails to load stays alive, unbound.
plugin_fx::plugin_fx(std::string path) : light_fx(plugin_class, plugin_class, 2), path_(std::move(path)) {
  load_library(path_);
}

plugin_fx::~plugin_fx() { unload_library(); }

// Replaces whatever is loaded, so it starts by unloading. It returns true only with all ten
// functions resolved and an instance made.
bool plugin_fx::load_library(const std::string& path) {
  unload_library();
  const bool loaded = library_.open(path);
  if (!report_assertion(loaded, "module_ != 0", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, nullptr)) {
    log_warning.begin_message("fx") << "Plug-in FX " << path << " cannot be loaded: " << library_.get_error()
                                    << log_end;
    // Nothing to undo here: the function pointers and the instance are still null from the
    // unloaded state.
    return false;
  }
  std::string missing;
  create_instance_ = resolve<plugin_create_instance>(library_, "create_instance", missing);
  destroy_instance_ = resolve<plugin_destroy_instance>(library_, "destroy_instance", missing);
  get_fx_param_count_ = resolve<plugin_get_fx_param_count>(library_, "get_fx_param_count", missing);
  get_fx_param_ = resolve<plugin_get_fx_param>(library_, "get_fx_param", missing);
  set_fx_param_ = resolve<plugin_set_fx_param>(library_, "set_fx_param", missing);
  on_button_param_event_ = resolve<plugin_on_button_param_event>(library_, "on_button_param_event", missing);
  initialize_ = resolve<plugin_initialize>(library_, "initialize", missing);
  release_ = resolve<plugin_release>(library_, "release", missing);
  set_tex_source_ = resolve<plugin_set_tex_source>(library_, "set_tex_source", missing);
  render_ = resolve<plugin_render>(library_, "render", missing);
  // Tested after all ten lookups so that the one warning names everything the library lacks. It
  // also guarantees that create_instance_ can be called below.
  if (!missing.empty()) {
    log_warning.begin_message("fx") << "Plug-in FX " << path << " lacks the entry points: " << missing
                                    << ". It is unloaded." << log_end;
    unload_library();
    return false;
  }
  instance_ = create_instance_();
  if (instance_ == nullptr) {
    log_warning.begin_message("fx") << "Plug-in FX " << path << " made no instance. It is unloaded." << log_end;
    unload_library();
    return false;
  }
  // The name is set before the parameters are read, because the warning in read_parameters prints
  // it.
  set_name(string_utils::get_file_name(path, false));
  read_parameters();
  return true;
}

// Returns at once when no library is open, which lets the destructor and load_library call it in
// any state.
void plugin_fx::unload_library() {
  if (!library_.is_open()) return;
  // The instance has to go before the library closes, since the code that destroys it lives there.
  if (instance_ != nullptr && destroy_instance_ != nullptr) destroy_instance_(instance_);
  library_.close();
  // After the close these pointers would lead into unloaded code. The other methods test them for
  // null, so all of them are reset.
  instance_ = nullptr;
  create_instance_ = nullptr;
  destroy_instance_ = nullptr;
  get_fx_param_count_ = nullptr;
  get_fx_param_ = nullptr;
  set_fx_param_ = nullptr;
  on_button_param_event_ = nullptr;
  initialize_ = nullptr;
  release_ = nullptr;
  set_tex_source_ = nullptr;
  render_ = nullptr;
}

void plugin_fx::read_parameters() {
  // An unbound effect counts 0 parameters, and a negative count from the plug-in also skips the
  // loop. Inside the loop get_fx_param_ therefore needs no test of its own.
  const std::int32_t count = instance_ != nullptr && get_fx_param_count_ != nullptr ? get_fx_param_count_(instance_) : 0;
  std::vector<char> buffer(plugin_parameter_text_size);
  bool reported_oversize = false;
  for (std::int32_t i = 0; i < count; ++i) {
    // Reset on each pass, because the plug-in replaces the buffer size with the length of its
    // text.
    std::uint64_t size = plugin_parameter_text_size;
    if (!get_fx_param_(instance_, i, buffer.data(), &size)) continue;
    bool oversized = false;
    add_parameter(parameter_from_plugin_text(buffer.data(), size, oversized));
    // The text cannot be longer than the buffer it was written into.
    if (oversized && !reported_oversize) {
      // Limits the warning to the first oversized text of a load; later ones are still cut,
      // without a log line.
      reported_oversize = true;
      log_warning.begin_message("fx") << "Plug-in FX " << get_name() << " reported a parameter text of " << size
                                      << " bytes; only " << plugin_parameter_text_size << " are read." << log_end;
    }
  }
}

void plugin_fx::send_parameter(std::size_t index) {
  const std::vector<fx_parameter>& list = list_of(*this);
  if (index >= list.size() || instance_ == nullptr || set_fx_param_ == nullptr) return;
  std::ostringstream out;
  fx_utils::write_parameter(list[index], out);
  const std::string text = out.str();
  // The size leaves out the terminating zero. `text` is a local, so the pointer is valid only for
  // the duration of the call.
  set_fx_param_(instance_, static_cast<std::int32_t>(index), text.c_str(), text.size());
}

void plugin_fx::init_gl() {
  if (instance_ != nullptr && initialize_ != nullptr) initialize_(instance_);
}

void plugin_fx::free_gl() {
  if (instance_ != nullptr && release_ != nullptr) release_(instance_);
}

void plugin_fx::render(int width, int height) {
  if (width <= 0 || height <= 0 || instance_ == nullptr || set_tex_source_ == nullptr || render_ == nullptr) return;
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  // Looks at no more than two inputs. Each keeps its own slot number: if input 0 is invalid and
  // input 1 is valid, the plug-in gets one call, for slot 1.
  for (std::size_t i = 0; i < std::min<std::size_t>(inputs.size(), 2); ++i) {
    const gl::texture_rectangle& input = inputs[i];
    if (!input.is_valid()) continue;
    // Lives on the stack for this pass of the loop, so the plug-in has to copy what it wants to
    // keep.
    const plugin_texture_source source{static_cast<std::int32_t>(input.get_format()),
                                       static_cast<std::int32_t>(input.get_id()), input.get_width(),
                                       input.get_height(), 1};
    set_tex_source_(instance_, static_cast<std::int32_t>(i), &source);
  }
  render_(instance_, width, height);
}

bool plugin_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  // The base class handles the event first and reports the touched parameters through `changed`,
  // which the loop below then forwards.
  const bool handled = light_fx::on_panel_event(e, changed);
  const std::vector<fx_parameter>& list = list_of(*this);
  for (const fx_parameter* p : changed) {
    if (p == nullptr) continue;
    // `changed` holds pointers while send_parameter takes a list position, so the parameter is
    // found again by id; the first match counts.
    const auto found = std::find_if(list.begin(), list.end(), [p](const fx_parameter& q) { return q.id == p->id; });
    if (found != list.end()) send_parameter(static_cast<std::size_t>(found - list.begin()));
  }
  return handled;
}

void plugin_fx::on_button(int parameter_id) {
  if (instance_ != nullptr && on_button_param_event_ != nullptr) on_button_param_event_(instance_, parameter_id);
}

void plugin_fx::set_parameter_value(int id, double value, bool apply) {
  const std::vector<fx_parameter>& list = list_of(*this);
  const auto found = std::find_if(list.begin(), list.end(), [id](const fx_parameter& p) { return p.id == id; });
  if (found == list.end()) return;
  const std::size_t index = static_cast<std::size_t>(found - list.begin());
  // The base class stores the value first, because send_parameter writes out the parameter as it
  // stands in the list. An unknown id has already returned above and reaches neither.
  light_fx::set_parameter_value(id, value, apply);
  send_parameter(index);
}

void plugin_fx::set_parameter_string(int id, const std::string& text, bool apply) {
  const std::vector<fx_parameter>& list = list_of(*this);
  // A string is accepted only for text and label parameters; for an id of another type the call
  // does nothing.
  const auto found = std::find_if(list.begin(), list.end(), [id](const fx_parameter& p) {
    return p.id == id && (p.type == fx_parameter_type::text || p.type == fx_parameter_type::label);
  });
  if (found == list.end()) return;
  const std::size_t index = static_cast<std::size_t>(found - list.begin());
  light_fx::set_parameter_string(id, text, apply);
  send_parameter(index);
}

void plugin_fx::read(std::istream& in) {
  light_fx::read(in);
  for (std::size_t i = 0; i < list_of(*this).size(); ++i) send_parameter(i);
}

}  // namespace oxel::media::fx

/*
 * Gives access to two kinds of settings: named fields, copied in or out under the object's
 * recursive mutex, and numbered options, which are atomics in one process-wide table. The option
 * functions are static and take no lock, so they work without an object and act on the same values
 * for the whole process. Each call stands alone: two getters in a row may see a change made
 * between them, unless the caller holds get_mutex() around both.
 */
#include "oxel/config_singleton.h"

#include "oxel/assert.h"
#include "oxel/config_singleton_internal.h"

namespace oxel {
namespace {

// Finds the row by position and never looks at the row's own id, so the table must stay gapless
// and in id order. Id 21 gives row 21 - 20 - 1 = 0 and id 53 gives row 32; the bounds 20 and 54
// give null.
detail::static_menu_entry* entry_of(int id) {
  if (id <= menu_cs_begin_static || id >= menu_cs_end_static) return nullptr;
  return &detail::static_menu_entries()[static_cast<std::size_t>(id - menu_cs_begin_static - 1)];
}

// Returns by value, so the copy is made while the lock is held; a reference would be read after
// its release.
template <typename T>
T locked_get(std::recursive_mutex& mutex, const T& field) {
  std::lock_guard lock(mutex);
  return field;
}

template <typename T>
void locked_set(std::recursive_mutex& mutex, T& field, T value) {
  std::lock_guard lock(mutex);
  field = value;
}

}  // namespace

bool config_singleton::get_zlib() const { return locked_get(mutex_, zlib_); }
void config_singleton::set_zlib(bool value) { locked_set(mutex_, zlib_, value); }
bool config_singleton::get_d_show_control() const { return locked_get(mutex_, d_show_control_); }
void config_singleton::set_d_show_control(bool value) { locked_set(mutex_, d_show_control_, value); }
bool config_singleton::get_d_send_message() const { return locked_get(mutex_, d_send_message_); }
void config_singleton::set_d_send_message(bool value) { locked_set(mutex_, d_send_message_, value); }
bool config_singleton::get_restart_on_thread_crash() const {
  return locked_get(mutex_, restart_on_thread_crash);
}
void config_singleton::set_restart_on_thread_crash(bool value) {
  locked_set(mutex_, restart_on_thread_crash, value);
}
double config_singleton::get_station_IDX_point_offset() const {
  return locked_get(mutex_, station_IDX_point_offset_);
}
void config_singleton::set_station_IDX_point_offset(double value) {
  locked_set(mutex_, station_IDX_point_offset_, value);
}
double config_singleton::get_update_ids_ref_point_precision() const {
  return locked_get(mutex_, update_ids_ref_point_precision_);
}
void config_singleton::set_update_ids_ref_point_precision(double value) {
  locked_set(mutex_, update_ids_ref_point_precision_, value);
}
double config_singleton::get_mipmap_level() const { return locked_get(mutex_, mipmap_level_); }
void config_singleton::set_mipmap_level(double value) { locked_set(mutex_, mipmap_level_, value); }
double config_singleton::get_gl_near_plane() const { return locked_get(mutex_, gl_near_plane_); }
void config_singleton::set_gl_near_plane(double value) { locked_set(mutex_, gl_near_plane_, value); }
double config_singleton::get_gl_far_plane() const { return locked_get(mutex_, gl_far_plane_); }
void config_singleton::set_gl_far_plane(double value) { locked_set(mutex_, gl_far_plane_, value); }
std::uint64_t config_singleton::get_log_file_expiration() const {
  return locked_get(mutex_, log_file_expiration);
}

bool config_singleton::get_static_menu_state(int id) {
  if (!OXEL_ASSERT(id > menu_cs_begin_static && id < menu_cs_end_static)) return false;
  return entry_of(id)->state.load(std::memory_order_relaxed);
}

void config_singleton::set_static_menu_state(int id, bool value) {
  if (!OXEL_ASSERT(id > menu_cs_begin_static && id < menu_cs_end_static)) return;
  // Relaxed order keeps the flag itself whole but orders nothing else: a thread that sees the new
  // state may not yet see other data written before it.
  entry_of(id)->state.store(value, std::memory_order_relaxed);
}

std::string config_singleton::get_static_menu_name(int id) {
  const detail::static_menu_entry* entry = entry_of(id);
  return entry ? entry->name : "";
}

// Only blanks change, so "Canvas splitting (WIP)" becomes "Canvas_splitting_(WIP)". The tag has to
// be free of blanks because read_xml extracts it as a single token.
std::string config_singleton::get_static_menu_tag(int id) {
  std::string tag = get_static_menu_name(id);
  for (char& c : tag)
    if (c == ' ') c = '_';
  return tag;
}

void config_singleton::reset_static_menu_states() {
  for (detail::static_menu_entry& entry : detail::static_menu_entries())
    entry.state.store(entry.default_state, std::memory_order_relaxed);
}

}  // namespace oxel

/*
 * Compiles a program, indexes its parameters and guards the setters that write to them. load makes
 * the context on first use, replaces the program and rebuilds the index list, so parameter indices
 * from an earlier load must not be reused. Setters pass through checked_parameter or
 * typed_parameter, which return null when the value must not be set. release returns the object to
 * its uninitialised state, from which load can start again.
 */
#include "oxel/gl/cg/program_core.h"

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "oxel/system/packed_text.h"

namespace oxel::gl::cg::detail {
namespace {

namespace pc = platform::cg;
using type = pc::parameter_type;

constexpr const char* channel = "gl.cg";
constexpr const char* inlined_program_file = "[inlined program code]";

}  // namespace

void program_core::initialize() {
  OXEL_ASSERT(pc::is_profile_supported(kind_.profile));
  // A live context, given at construction or kept by an earlier release, is reused and
  // owns_context_ stays as it was; ownership is taken just for a context made here.
  if (!pc::is_context(context_)) {
    context_ = pc::create_context();
    OXEL_ASSERT(context_ != 0);
    owns_context_ = true;
  }
  initialized_ = true;
}

void program_core::load(const std::string& source, const std::string& entry) {
  if (!initialized_) initialize();
  if (!OXEL_ASSERT(pc::is_context(context_) != 0)) return;

  // Cleared before compiling because the handles belong to the program about to be destroyed;
  // after a failed load the list stays empty.
  parameters_.clear();
  parameter_map_.clear();
  if (pc::is_program(program_)) pc::destroy_program(program_);
  program_ = pc::create_program(context_, source, kind_.profile, entry);
  if (program_ == nullptr) {
    // The texts the program carries are stored packed.
    const std::string unpacked = system::unpack_text(source);
    // The source is tried as plain text first, and unpacked only when that fails. An empty result
    // means there is nothing more to try, and the failure is logged below.
    if (!unpacked.empty()) program_ = pc::create_program(context_, unpacked, kind_.profile, entry);
  }
  if (program_ == nullptr) {
    log_error.begin_message(channel) << "unable to load " << kind_.name << " program:\n"
                                     << entry << "\n"
                                     << "Cg Error # :" << static_cast<int>(pc::get_error(context_)) << " : "
                                     << pc::get_error_text(context_) << "\n"
                                     << log_end;
    return;
  }
  program_file_ = inlined_program_file;
  program_name_ = entry;
  index_parameters();
}

// The accepted parameters in declaration order; structs are skipped silently,
// other types are reported and skipped.
void program_core::index_parameters() {
  for (pc::parameter_handle p : pc::get_parameters(program_)) {
    const type t = pc::get_parameter_type(p);
    const std::string name = pc::get_parameter_name(p);
    // Skipped parameters take up no index: a float4, a struct and a sampler_2d declared in that
    // order give index 0 to the float4 and 1 to the sampler.
    if (t == type::struct_type) continue;
    bool known = false;
    for (type a : kind_.accepted_types) known = known || a == t;
    if (!known) {
      log_error.begin_message(channel) << "using unsupported parameter type: " << name << log_end;
      OXEL_ASSERT(0);
      continue;
    }
    parameters_.push_back(p);
    parameter_map_[name] = p;
  }
}

// Does nothing when not initialised, so a repeated call is harmless. The program goes before the
// context it was compiled in. Without with_own_context the context and its ownership flag survive
// for the next load.
void program_core::release(bool with_own_context) {
  if (!initialized_) return;
  parameters_.clear();
  parameter_map_.clear();
  if (pc::is_program(program_)) pc::destroy_program(program_);
  program_ = nullptr;
  if (with_own_context) destroy_own_context();
  initialized_ = false;
}

void program_core::destroy_own_context() {
  if (owns_context_ && pc::is_context(context_)) {
    pc::destroy_context(context_);
    context_ = nullptr;
  }
  // Cleared even when nothing was destroyed, so a second call cannot destroy the context again.
  owns_context_ = false;
}

void program_core::bind() {
  // After a failed load the empty program replaces whatever was bound; before the first load or
  // after release there may be no context to ask, so the binding is left alone.
  if (program_ != nullptr)
    pc::bind_program(program_);
  else if (initialized_)
    pc::bind_program(pc::get_empty_program(context_, kind_.profile));
}

void program_core::unbind() { pc::unbind_profile(kind_.profile); }

pc::parameter_handle program_core::checked_parameter(int parameter_id) const {
  // Tested before the index so that setting a parameter on an unloaded program is silent and
  // raises no assertion.
  if (!is_loaded()) return nullptr;
  if (!OXEL_ASSERT(parameter_id >= 0 && parameter_id < static_cast< int >( parameters_.size() )))
    return nullptr;
  return parameters_[static_cast<std::size_t>(parameter_id)];
}

pc::parameter_handle program_core::typed_parameter(int parameter_id, std::initializer_list<type> types) const {
  pc::parameter_handle p = checked_parameter(parameter_id);
  if (p == nullptr) return nullptr;
  // One match is enough: a matrix setter lists both float4x4 and float3x3 and accepts either.
  for (type t : types)
    if (pc::get_parameter_type(p) == t) return p;
  log_error.begin_message(channel) << "unable to set " << kind_.name << "_program parameter in : " << program_name_
                                   << "\n"
                                   << log_end;
  return nullptr;
}

void program_core::set_parameter_1f(int parameter_id, float x) {
  if (auto p = typed_parameter(parameter_id, {type::float1})) pc::set_parameter_1f(p, x);
}

void program_core::set_parameter_2f(int parameter_id, float x, float y) {
  if (auto p = typed_parameter(parameter_id, {type::float2})) pc::set_parameter_2f(p, x, y);
}

void program_core::set_parameter_3f(int parameter_id, float x, float y, float z) {
  if (auto p = typed_parameter(parameter_id, {type::float3})) pc::set_parameter_3f(p, x, y, z);
}

void program_core::set_parameter_4f(int parameter_id, float x, float y, float z, float w) {
  if (auto p = typed_parameter(parameter_id, {type::float4})) pc::set_parameter_4f(p, x, y, z, w);
}

void program_core::set_state_matrix_parameter(int parameter_id, state_matrix matrix, matrix_transform transform) {
  if (auto p = typed_parameter(parameter_id, {type::float4x4, type::float3x3}))
    pc::set_state_matrix_parameter(p, matrix, transform);
}

void program_core::set_matrix_parameter(int parameter_id, const double* values) {
  if (auto p = typed_parameter(parameter_id, {type::float4x4, type::float3x3})) pc::set_matrix_parameter_dr(p, values);
}

// The array setters check neither element type nor range, so the caller must match offset, count
// and the size of values to the declared array.
void program_core::set_parameter_array_3f(int parameter_id, int offset, int count, const float* values) {
  if (auto p = checked_parameter(parameter_id)) pc::set_parameter_array_3f(p, offset, count, values);
}

void program_core::set_parameter_array_4f(int parameter_id, int offset, int count, const float* values) {
  if (auto p = checked_parameter(parameter_id)) pc::set_parameter_array_4f(p, offset, count, values);
}

void program_core::set_matrix_parameter_array(int parameter_id, int offset, int count, const double* values) {
  if (auto p = checked_parameter(parameter_id)) pc::set_matrix_parameter_array_dr(p, offset, count, values);
}

void program_core::set_texture_parameter(int parameter_id, unsigned texture_name) {
  if (auto p = typed_parameter(parameter_id, {type::sampler_2d, type::sampler_rect, type::sampler_3d})) {
    // The texture name is stored first, so that enabling acts on the new texture.
    pc::set_texture_parameter(p, texture_name);
    pc::enable_texture_parameter(p);
  }
}

}  // namespace oxel::gl::cg::detail

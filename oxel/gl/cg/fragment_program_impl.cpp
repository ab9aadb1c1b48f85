#include <initializer_list>

#include "oxel/assert.h"
#include "oxel/gl/cg/cg_parameter_index_internal.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/log_stream.h"
#include "oxel/system/packed_text.h"

namespace oxel::gl::cg {
namespace {

namespace pc = platform::cg;
using type = pc::parameter_type;

constexpr std::initializer_list<type> accepted_types = {
    type::array,    type::float1,     type::float2,     type::float3,      type::float4,
    type::float3x3, type::float4x4,   type::sampler_2d, type::sampler_3d, type::sampler_rect};

}  // namespace

fragment_program::fragment_program(pc::context_handle shared_context) : context_(shared_context) {}

fragment_program::~fragment_program() { unload(); }

void fragment_program::initialize() {
  OXEL_ASSERT(pc::is_profile_supported(fragment_profile_));
  if (pc::is_context(context_)) {
    initialized_ = true;
    return;
  }
  context_ = pc::create_context();
  OXEL_ASSERT(context_ != 0);
  initialized_ = true;
  owns_context_ = true;
}

void fragment_program::load(const std::string& source, const std::string& entry) {
  if (!initialized_) initialize();
  if (!OXEL_ASSERT(pc::is_context(context_) != 0)) return;

  parameters_.clear();
  parameter_map_.clear();
  if (pc::is_program(program_)) pc::destroy_program(program_);
  program_ = pc::create_program(context_, source, fragment_profile_, entry);
  if (program_ == nullptr) {
    // The texts the program carries are stored packed.
    const std::string unpacked = system::unpack_text(source);
    if (!unpacked.empty()) program_ = pc::create_program(context_, unpacked, fragment_profile_, entry);
  }

  if (program_ == nullptr) {
    log_error.begin_message(detail::channel)
        << "unable to load fragment program:\n"
        << entry << "\n"
        << "Cg Error # :" << static_cast<int>(pc::get_error(context_)) << " : "
        << pc::get_error_text(context_) << "\n"
        << log_end;
    return;
  }
  program_file_ = detail::inlined_program_file;
  program_name_ = entry;
  detail::index_parameters(program_, accepted_types, detail::unsupported_report::standard_output,
                           parameters_, parameter_map_);
}

bool fragment_program::is_loaded() const { return initialized_ && program_ != nullptr; }

void fragment_program::unload() {
  if (!initialized_) return;
  parameters_.clear();
  parameter_map_.clear();
  if (pc::is_program(program_)) pc::destroy_program(program_);
  program_ = nullptr;
  if (owns_context_ && pc::is_context(context_)) {
    pc::destroy_context(context_);
    context_ = nullptr;
    owns_context_ = false;
  }
  initialized_ = false;
}

void fragment_program::bind() {
  if (program_ != nullptr)
    pc::bind_program(program_);
  else if (initialized_)
    pc::bind_program(pc::get_empty_program(context_, fragment_profile_));
}

void fragment_program::unbind() { pc::unbind_profile(fragment_profile_); }

pc::parameter_handle fragment_program::checked_parameter(int parameter_id) const {
  if (!is_loaded()) return nullptr;
  if (!OXEL_ASSERT(parameter_id >= 0 && parameter_id < static_cast< int >( parameters_.size() )))
    return nullptr;
  return parameters_[static_cast<std::size_t>(parameter_id)];
}

pc::parameter_handle fragment_program::typed_parameter(int parameter_id,
                                                       std::initializer_list<type> types) const {
  pc::parameter_handle p = checked_parameter(parameter_id);
  if (p == nullptr) return nullptr;
  for (type t : types)
    if (pc::get_parameter_type(p) == t) return p;
  log_error.begin_message(detail::channel)
      << "unable to set fragment_program parameter in : " << program_name_ << "\n" << log_end;
  return nullptr;
}

void fragment_program::set_parameter_1f(int parameter_id, float x) {
  if (auto p = typed_parameter(parameter_id, {type::float1})) pc::set_parameter_1f(p, x);
}

void fragment_program::set_parameter_2f(int parameter_id, float x, float y) {
  if (auto p = typed_parameter(parameter_id, {type::float2})) pc::set_parameter_2f(p, x, y);
}

void fragment_program::set_parameter_3f(int parameter_id, float x, float y, float z) {
  if (auto p = typed_parameter(parameter_id, {type::float3})) pc::set_parameter_3f(p, x, y, z);
}

void fragment_program::set_parameter_4f(int parameter_id, float x, float y, float z, float w) {
  if (auto p = typed_parameter(parameter_id, {type::float4})) pc::set_parameter_4f(p, x, y, z, w);
}

void fragment_program::set_state_matrix_parameter(int parameter_id, state_matrix matrix,
                                                  matrix_transform transform) {
  if (auto p = typed_parameter(parameter_id, {type::float4x4, type::float3x3}))
    pc::set_state_matrix_parameter(p, matrix, transform);
}

void fragment_program::set_matrix_parameter(int parameter_id, const double* values) {
  if (auto p = typed_parameter(parameter_id, {type::float4x4, type::float3x3}))
    pc::set_matrix_parameter_dr(p, values);
}

void fragment_program::set_parameter_array_3f(int parameter_id, int offset, int count,
                                              const float* values) {
  if (auto p = checked_parameter(parameter_id)) pc::set_parameter_array_3f(p, offset, count, values);
}

void fragment_program::set_parameter_array_4f(int parameter_id, int offset, int count,
                                              const float* values) {
  if (auto p = checked_parameter(parameter_id)) pc::set_parameter_array_4f(p, offset, count, values);
}

void fragment_program::set_matrix_parameter_array(int parameter_id, int offset, int count,
                                                  const double* values) {
  if (auto p = checked_parameter(parameter_id))
    pc::set_matrix_parameter_array_dr(p, offset, count, values);
}

void fragment_program::set_texture_parameter(int parameter_id, unsigned texture_name) {
  if (auto p = typed_parameter(parameter_id, {type::sampler_2d, type::sampler_rect, type::sampler_3d})) {
    pc::set_texture_parameter(p, texture_name);
    pc::enable_texture_parameter(p);
  }
}

}  // namespace oxel::gl::cg

#include <initializer_list>

#include "oxel/assert.h"
#include "oxel/gl/cg/cg_parameter_index_internal.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/log_stream.h"

namespace oxel::gl::cg {
namespace {

namespace pc = platform::cg;
using type = pc::parameter_type;

constexpr std::initializer_list<type> accepted_types = {
    type::array,    type::float1,   type::float2,     type::float3, type::float4,
    type::float3x3, type::float4x4, type::sampler_2d, type::sampler_rect};

}  // namespace

vertex_program::vertex_program(pc::context_handle shared_context) : context_(shared_context) {}

vertex_program::~vertex_program() {
  destroy_program();
  // A context nobody else was given goes with its only user.
  if (made_context_ && pc::is_context(context_)) pc::destroy_context(context_);
}

void vertex_program::initialize() {
  vertex_profile_ = pc::profile::vertex;
  OXEL_ASSERT(pc::is_profile_supported(vertex_profile_));
  if (!pc::is_context(context_)) {
    context_ = pc::create_context();
    made_context_ = true;
    OXEL_ASSERT(context_ != 0);
  }
  initialized_ = true;
}

void vertex_program::load(const std::string& source, const std::string& entry) {
  if (!initialized_) initialize();
  if (!OXEL_ASSERT(pc::is_context(context_) != 0)) return;

  if (pc::is_program(program_)) pc::destroy_program(program_);
  parameters_.clear();
  parameter_map_.clear();
  program_ = pc::create_program(context_, source, vertex_profile_, entry);
  if (program_ == nullptr) {
    log_error.begin_message(detail::channel)
        << "unable to load vertex program: " << entry << "\n"
        << pc::get_error_text(context_) << log_end;
    OXEL_ASSERT(0);
    // The steps go on with a program that has no parameters and draws nothing.
    program_ = pc::get_empty_program(context_, vertex_profile_);
  }
  program_file_ = detail::inlined_program_file;
  program_name_ = entry;
  detail::index_parameters(program_, accepted_types, detail::unsupported_report::error_log,
                           parameters_, parameter_map_);
}

void vertex_program::destroy_program() {
  if (!initialized_) return;
  parameters_.clear();
  parameter_map_.clear();
  if (pc::is_program(program_)) pc::destroy_program(program_);
  program_ = nullptr;
  initialized_ = false;
}

void vertex_program::bind() { pc::bind_program(program_); }

void vertex_program::unbind() { pc::unbind_profile(vertex_profile_); }

pc::parameter_handle vertex_program::checked_parameter(int parameter_id) const {
  if (!OXEL_ASSERT(parameter_id >= 0 && parameter_id < static_cast< int >( parameters_.size() )))
    return nullptr;
  return parameters_[static_cast<std::size_t>(parameter_id)];
}

void vertex_program::set_parameter_1f(int parameter_id, float x) {
  if (auto p = checked_parameter(parameter_id)) pc::set_parameter_1f(p, x);
}

void vertex_program::set_parameter_2f(int parameter_id, float x, float y) {
  if (auto p = checked_parameter(parameter_id)) pc::set_parameter_2f(p, x, y);
}

void vertex_program::set_parameter_3f(int parameter_id, float x, float y, float z) {
  if (auto p = checked_parameter(parameter_id)) pc::set_parameter_3f(p, x, y, z);
}

void vertex_program::set_parameter_4f(int parameter_id, float x, float y, float z, float w) {
  if (auto p = checked_parameter(parameter_id)) pc::set_parameter_4f(p, x, y, z, w);
}

void vertex_program::set_state_matrix_parameter(int parameter_id, state_matrix matrix,
                                                matrix_transform transform) {
  if (auto p = checked_parameter(parameter_id)) pc::set_state_matrix_parameter(p, matrix, transform);
}

void vertex_program::set_matrix_parameter(int parameter_id, const double* values) {
  if (auto p = checked_parameter(parameter_id)) pc::set_matrix_parameter_dr(p, values);
}

}  // namespace oxel::gl::cg

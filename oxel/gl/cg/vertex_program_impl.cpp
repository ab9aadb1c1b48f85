#include <array>

#include "oxel/gl/cg/vertex_program.h"

namespace oxel::gl::cg {
namespace {

namespace pc = platform::cg;
using type = pc::parameter_type;

// The vertex profile samples no 3-D textures.
constexpr std::array accepted_types = {type::array,    type::float1,   type::float2,     type::float3,
                                       type::float4,   type::float3x3, type::float4x4,   type::sampler_2d,
                                       type::sampler_rect};

const detail::program_kind vertex_kind{"vertex", pc::profile::vertex, accepted_types};

}  // namespace

vertex_program::vertex_program(pc::context_handle shared_context) : program_core(vertex_kind, shared_context) {}

vertex_program::~vertex_program() {
  release(false);
  // A context nobody else was given goes with its only user.
  destroy_own_context();
}

void vertex_program::destroy_program() { release(false); }

}  // namespace oxel::gl::cg

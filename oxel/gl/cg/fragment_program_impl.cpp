/*
 * Hands the fragment profile and its accepted types, 3-D samplers included, to the shared program
 * core.
 */
#include <array>

#include "oxel/gl/cg/fragment_program.h"

namespace oxel::gl::cg {
namespace {

namespace pc = platform::cg;
using type = pc::parameter_type;

constexpr std::array accepted_types = {
    type::array,    type::float1,   type::float2,     type::float3,     type::float4,
    type::float3x3, type::float4x4, type::sampler_2d, type::sampler_3d, type::sampler_rect};

// The core keeps a reference to this, so it has static lifetime.
const detail::program_kind fragment_kind{"fragment", pc::profile::fragment, accepted_types};

}  // namespace

fragment_program::fragment_program(pc::context_handle shared_context)
    : program_core(fragment_kind, shared_context) {}

// The base destructor releases nothing, so it is done here.
fragment_program::~fragment_program() { unload(); }

void fragment_program::unload() { release(true); }

}  // namespace oxel::gl::cg

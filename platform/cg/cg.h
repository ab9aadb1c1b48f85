#pragma once

#include <string>
#include <string_view>
#include <vector>

// Shader programs compiled at run time from source texts, with parameters set
// by handle, as the GL layer's program classes need them. Sources are GLSL
// (compatibility profile): the entry is a `void name()` function, which the
// layer calls from the `main` it adds. Every program is separable and is bound
// to its stage of a program pipeline, so a fragment and a vertex program can be
// bound apart and a stage left empty keeps the fixed-function processing.
// Calls need the GL context of the calling thread to be current.
namespace platform::cg {

struct context;
struct program;
struct parameter;
using context_handle = context*;
using program_handle = program*;
using parameter_handle = parameter*;

enum class profile { vertex, fragment };

// What a parameter holds, from its declared type.
enum class parameter_type {
  struct_type,   // a struct or an interface block
  array,         // an array of any element type
  float1, float2, float3, float4,
  float3x3, float4x4,
  sampler_2d, sampler_3d, sampler_rect,
  sampler_cube,  // samplerCube, bound to a cube-map texture
  unsupported,   // every other type (integers, sampler1D, ...)
};

enum class error {
  none,
  no_gl_context,    // no current GL context or no program pipelines in it
  invalid_context,
  invalid_entry,    // the entry is not a function name
  compile_failed,
  link_failed,
};

// A context owns the programs made in it.
context_handle create_context();
bool is_context(context_handle handle);
// Destroys the context and every program it still owns.
void destroy_context(context_handle handle);
// The last failure of a call on the context and its text (with the compiler's
// or linker's message).
error get_error(context_handle handle);
std::string get_error_text(context_handle handle);

// Whether the current GL context can run programs of the profile.
bool is_profile_supported(profile which);

// A text that does not start with "#version" is compiled as GLSL 1.30 with
// rectangle textures and the Cg library's saturate, lerp, frac, fmod (sign of
// x) and noise; every text is compiled with ENTRY_<entry> defined, so a text
// holding several entries keeps each entry's uniforms and function inside
// "#ifdef ENTRY_<entry>" ... "#endif", and each entry's parameter list holds
// the shared uniforms and its own section's only.
// Compiles `source` for the profile with `entry` as its entry function; null
// on failure, the reason kept in the context.
program_handle create_program(context_handle handle, std::string_view source, profile which,
                              std::string_view entry);
// The context's program that draws nothing (every fragment discarded, or every
// vertex outside the view); it has no parameters and lives with the context.
program_handle get_empty_program(context_handle handle, profile which);
bool is_program(program_handle handle);
// Does nothing for a context's empty program.
void destroy_program(program_handle handle);

// The program's uniforms in declaration order, unused ones included.
std::vector<parameter_handle> get_parameters(program_handle handle);
std::string get_parameter_name(parameter_handle handle);
parameter_type get_parameter_type(parameter_handle handle);

// Puts the program on its stage of the current pipeline; its enabled
// textures are bound to their units.
void bind_program(program_handle handle);
// Empties the profile's stage: fixed-function processing again.
void unbind_profile(profile which);

// Value setters; a value of the wrong shape for the parameter sets nothing.
void set_parameter_1f(parameter_handle handle, float x);
void set_parameter_2f(parameter_handle handle, float x, float y);
void set_parameter_3f(parameter_handle handle, float x, float y, float z);
void set_parameter_4f(parameter_handle handle, float x, float y, float z, float w);
// Elements offset to offset + count - 1 of an array of vec3 or vec4.
void set_parameter_array_3f(parameter_handle handle, int offset, int count, const float* values);
void set_parameter_array_4f(parameter_handle handle, int offset, int count, const float* values);
// A matrix from doubles in row-major order: 16 for a mat4, the first 9 for a mat3.
void set_matrix_parameter_dr(parameter_handle handle, const double* values);
// Elements of an array of matrices, each given as above.
void set_matrix_parameter_array_dr(parameter_handle handle, int offset, int count,
                                   const double* values);

// The C++ twin of the `noise` function given to Cg-library texts: gradient
// noise (about -1 to 1, 0 on the integer lattice).
float reference_noise(float x, float y, float z);

// Matrices of the fixed-function state and what is done to them before use.
enum class state_matrix { modelview, projection, texture, modelview_projection };
enum class matrix_transform { identity, transpose, inverse, inverse_transpose };
// A mat4 (or the upper-left 3x3 of it for a mat3) from the current GL state.
void set_state_matrix_parameter(parameter_handle handle, state_matrix matrix,
                                matrix_transform transform);

// A sampler parameter's texture (a GL texture name) and its enabling: an
// enabled texture is bound to the sampler's unit now and whenever its program
// is bound.
void set_texture_parameter(parameter_handle handle, unsigned texture_name);
void enable_texture_parameter(parameter_handle handle);

}  // namespace platform::cg

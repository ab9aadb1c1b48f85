/*
 * Turns shader text into separable GL programs of one stage, keeps track of which are alive and
 * puts them on the current program pipeline. create_program assembles the text, adds a main,
 * compiles and links, and only then registers the program and lists its uniforms, because
 * locations exist only after linking. Two process-wide sets of live contexts and programs let a
 * handle be tested before it is read through. Binding makes a pipeline when none is bound, and
 * emptying its last stage deletes it, which brings back fixed-function drawing.
 */
#include <algorithm>
#include <set>

#include "platform/cg/cg_internal.h"
#include "platform/cg/uniform_declarations_internal.h"

namespace platform::cg {
namespace {

// Live contexts, so that a stale handle is recognised. Calls come from the
// thread of the GL context, as GL's own calls do.
// Never destroyed: program objects at namespace scope outlive the statics
// made after them.
std::set<context*>& live_contexts() {
  static auto* live = new std::set<context*>;
  return *live;
}

// Live programs of every context, for the check on each bind.
std::set<program*>& live_programs() {
  // Looked up by address alone, so a handle whose program has been destroyed is recognised without
  // touching freed memory.
  static auto* live = new std::set<program*>;
  return *live;
}

GLenum shader_kind(profile which) {
  return which == profile::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
}

// GL names a stage in two ways: this bit for glUseProgramStages, shader_kind for creating shaders
// and querying a pipeline.
GLbitfield stage_bit(profile which) {
  return which == profile::vertex ? GL_VERTEX_SHADER_BIT : GL_FRAGMENT_SHADER_BIT;
}

const char* stage_name(profile which) {
  return which == profile::vertex ? "vertex" : "fragment";
}

// Also called with error::none and an empty text to clear the last failure after a success.
void fail(context& c, error code, std::string text) {
  c.last_error = code;
  c.last_error_text = std::move(text);
}

std::string shader_log(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // GL's length counts the closing null and is 0 when there is no log; the minimum of 1 keeps a
  // null in the buffer for the cut below. A log "ab" reports 3 and is cut to two characters.
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
  return log;
}

std::string program_log(GLuint name) {
  GLint length = 0;
  glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(name, length, nullptr, log.data());
  log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
  return log;
}

// A linked separable program of one stage made of `text`; 0 on failure, with
// the reason kept in the context.
GLuint compile_and_link(context& c, const std::string& text, profile which) {
  const GLuint shader = glCreateShader(shader_kind(which));
  const char* pieces[] = {text.c_str()};
  glShaderSource(shader, 1, pieces, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    // The log has to be read before the shader is deleted; the link failure below follows the same
    // order.
    fail(c, error::compile_failed,
         std::string("The ") + stage_name(which) + " shader does not compile:\n" + shader_log(shader));
    glDeleteShader(shader);
    return 0;
  }
  const GLuint name = glCreateProgram();
  // Must be set before linking, or glUseProgramStages refuses the program.
  glProgramParameteri(name, GL_PROGRAM_SEPARABLE, GL_TRUE);
  glAttachShader(name, shader);
  glLinkProgram(name);
  // A shader still attached is only marked for deletion. Once detached it goes at once, and the
  // linked program keeps its own code.
  glDetachShader(name, shader);
  glDeleteShader(shader);
  GLint linked = GL_FALSE;
  glGetProgramiv(name, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    fail(c, error::link_failed,
         std::string("The ") + stage_name(which) + " program does not link:\n" + program_log(name));
    glDeleteProgram(name);
    return 0;
  }
  return name;
}

// Matches the declared spelling exactly. Other types, such as int, become `unsupported`: they are
// still listed as parameters, but no setter accepts them.
parameter_type type_of(const std::string& type_name) {
  static const std::pair<const char*, parameter_type> table[] = {
      {"float", parameter_type::float1},          {"vec2", parameter_type::float2},
      {"vec3", parameter_type::float3},           {"vec4", parameter_type::float4},
      {"mat3", parameter_type::float3x3},         {"mat3x3", parameter_type::float3x3},
      {"mat4", parameter_type::float4x4},         {"mat4x4", parameter_type::float4x4},
      {"sampler2D", parameter_type::sampler_2d},  {"sampler3D", parameter_type::sampler_3d},
      {"sampler2DRect", parameter_type::sampler_rect}, {"samplerCube", parameter_type::sampler_cube},
  };
  for (const auto& [name, type] : table)
    if (type_name == name) return type;
  return parameter_type::unsupported;
}

bool is_sampler(parameter_type type) {
  return type == parameter_type::sampler_2d || type == parameter_type::sampler_3d ||
         type == parameter_type::sampler_rect || type == parameter_type::sampler_cube;
}

// The parameters in declaration order; samplers get units 0, 1, ... in that order.
void collect_parameters(program& p, std::string_view text, std::string_view entry) {
  int next_unit = 0;
  for (const detail::uniform_declaration& d : detail::parse_uniform_declarations(text, entry)) {
    auto param = std::make_unique<parameter>();
    param->owner = &p;
    param->name = d.name;
    const parameter_type declared = d.is_struct ? parameter_type::struct_type : type_of(d.type_name);
    // An array_size of 0 or more marks an array. Its own type is then `array`, so it gets no
    // location here, and an array of samplers gets no texture unit.
    if (d.array_size >= 0) {
      param->type = parameter_type::array;
      param->element_type = declared;
    } else {
      param->type = declared;
      param->location = glGetUniformLocation(p.name, d.name.c_str());
    }
    if (is_sampler(param->type)) {
      // The unit is used up even if the sampler has no location, so numbers follow the
      // declarations: of three samplers with the second unused, the third still has unit 2.
      // Counting starts at 0 in each program.
      param->texture_unit = next_unit++;
      if (param->location >= 0) glProgramUniform1i(p.name, param->location, param->texture_unit);
    }
    p.parameters.push_back(std::move(param));
  }
}

// The returned pointer stays valid when the list grows, because the vector moves the owning
// pointers and not the programs.
program* add_program(context& c, profile which, GLuint name, bool empty) {
  auto p = std::make_unique<program>();
  p->owner = &c;
  p->stage = which;
  p->name = name;
  p->empty = empty;
  live_programs().insert(p.get());
  c.programs.push_back(std::move(p));
  return c.programs.back().get();
}

// The pipeline bound in the current GL context, made and bound when asked and missing.
GLuint current_pipeline(bool create) {
  GLint bound = 0;
  glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &bound);
  GLuint pipeline = static_cast<GLuint>(bound);
  // Callers that only inspect or clear pass false, so that asking does not leave a new empty
  // pipeline bound.
  if (pipeline == 0 && create) {
    glGenProgramPipelines(1, &pipeline);
    glBindProgramPipeline(pipeline);
  }
  return pipeline;
}

GLuint stage_program(GLuint pipeline, profile which) {
  GLint name = 0;
  glGetProgramPipelineiv(pipeline, shader_kind(which), &name);
  return static_cast<GLuint>(name);
}

// Expects the currently bound pipeline, since it may unbind it. With both stages in use, clearing
// the fragment stage keeps the pipeline for the vertex program; clearing the vertex stage next
// deletes it, and the caller's pipeline name is no longer valid.
void clear_stage(GLuint pipeline, profile which) {
  glUseProgramStages(pipeline, stage_bit(which), 0);
  if (stage_program(pipeline, profile::vertex) != 0 ||
      stage_program(pipeline, profile::fragment) != 0)
    return;
  glBindProgramPipeline(0);
  glDeleteProgramPipelines(1, &pipeline);
}

// Takes the program off the current pipeline and deletes its GL program.
void release_gl_program(const program& p) {
  // Without a usable context GL is not called, and the callers go on to drop only their own
  // records.
  if (p.name == 0 || !detail::gl_ready()) return;
  const GLuint pipeline = current_pipeline(false);
  // The stage is cleared only if this very program occupies it; another program bound since then
  // stays in place.
  if (pipeline != 0 && stage_program(pipeline, p.stage) == p.name) clear_stage(pipeline, p.stage);
  glDeleteProgram(p.name);
}

// Indexed 0 for vertex and 1 for fragment, like the context's slots. Each text names its version
// and has its own main, so it goes to the compiler without assemble_source. In the vertex text,
// 2.0 exceeds w = 1.0, so clipping removes everything.
const char* const empty_sources[] = {
    // vertex: every vertex lies outside the view volume
    "#version 120\nvoid main()\n{\n  gl_Position = vec4(2.0, 2.0, 2.0, 1.0);\n}\n",
    // fragment
    "#version 120\nvoid main()\n{\n  discard;\n}\n",
};

}  // namespace

namespace detail {

bool gl_ready() {
  // The pointers are tested before any GL call because GLEW leaves them null until it has loaded
  // them. A null version string is taken to mean that no context is current.
  return glUseProgramStages != nullptr && glCreateShader != nullptr &&
         glGetString(GL_VERSION) != nullptr;
}

}  // namespace detail

// Needs no GL context, as it only makes and registers the record.
context_handle create_context() {
  auto* c = new context;
  live_contexts().insert(c);
  return c;
}

bool is_context(context_handle handle) {
  return handle != nullptr && live_contexts().count(handle) != 0;
}

void destroy_context(context_handle handle) {
  if (!is_context(handle)) return;
  // Takes the empty programs along too, which destroy_program refuses. Deleting the context
  // afterwards frees the programs and their parameters, so those handles end here as well.
  for (const auto& p : handle->programs) {
    release_gl_program(*p);
    live_programs().erase(p.get());
  }
  live_contexts().erase(handle);
  delete handle;
}

// Reading does not clear the error; it stays until a later create_program on the context fails or
// succeeds.
error get_error(context_handle handle) {
  return is_context(handle) ? handle->last_error : error::invalid_context;
}

std::string get_error_text(context_handle handle) {
  return is_context(handle) ? handle->last_error_text : "invalid context";
}

// Both stages depend on the same pipeline support, so the answer is the same for either profile.
bool is_profile_supported(profile) { return detail::gl_ready(); }

program_handle create_program(context_handle handle, std::string_view source, profile which,
                              std::string_view entry) {
  if (!is_context(handle)) return nullptr;
  context& c = *handle;
  if (!detail::gl_ready()) {
    fail(c, error::no_gl_context, "no current GL context with program pipelines");
    return nullptr;
  }
  // Tested before use because the entry is pasted into a define and into the added main.
  if (!detail::is_identifier(entry)) {
    fail(c, error::invalid_entry, "the entry \"" + std::string(entry) + "\" is not a function name");
    return nullptr;
  }
  // For the entry "shade" the text ends with a main that calls shade(). The line break ahead of
  // that main keeps it clear of a last line that is a comment or a directive without its own line
  // end.
  std::string text = detail::assemble_source(source, entry);
  // GLSL starts at main; the entry is called from there.
  if (entry != "main") text += "\nvoid main()\n{\n  " + std::string(entry) + "();\n}\n";
  const GLuint name = compile_and_link(c, text, which);
  if (name == 0) return nullptr;
  fail(c, error::none, "");
  program* p = add_program(c, which, name, false);
  // Reads the caller's source and not the assembled text, so the added library and main are not
  // searched for parameters.
  collect_parameters(*p, source, entry);
  return p;
}

program_handle get_empty_program(context_handle handle, profile which) {
  if (!is_context(handle) || !detail::gl_ready()) return nullptr;
  // A reference into the context, so the program is made at the first request and reused later. If
  // compiling fails the slot stays null and the next request tries again.
  program*& slot = handle->empty_programs[which == profile::vertex ? 0 : 1];
  if (slot == nullptr) {
    // The failure the caller may still report stays the context's last one.
    const error kept_error = handle->last_error;
    const std::string kept_text = handle->last_error_text;
    const GLuint name =
        compile_and_link(*handle, empty_sources[which == profile::vertex ? 0 : 1], which);
    handle->last_error = kept_error;
    handle->last_error_text = kept_text;
    if (name == 0) return nullptr;
    slot = add_program(*handle, which, name, true);
  }
  return slot;
}

bool is_program(program_handle handle) {
  return handle != nullptr && live_programs().count(handle) != 0;
}

void destroy_program(program_handle handle) {
  // Refusing empty programs keeps the context's slots from pointing at freed memory.
  if (!is_program(handle) || handle->empty) return;
  release_gl_program(*handle);
  live_programs().erase(handle);
  // Erasing the list entry frees the program with its parameters, so it comes last, after the GL
  // object and the live set have been dealt with.
  auto& programs = handle->owner->programs;
  programs.erase(std::find_if(programs.begin(), programs.end(),
                              [handle](const auto& p) { return p.get() == handle; }));
}

// The pointers remain owned by the program and are valid until it is destroyed. An unknown handle
// gives an empty list.
std::vector<parameter_handle> get_parameters(program_handle handle) {
  std::vector<parameter_handle> list;
  if (!is_program(handle)) return list;
  for (const auto& p : handle->parameters) list.push_back(p.get());
  return list;
}

std::string get_parameter_name(parameter_handle handle) { return handle ? handle->name : ""; }

parameter_type get_parameter_type(parameter_handle handle) {
  return handle ? handle->type : parameter_type::unsupported;
}

void bind_program(program_handle handle) {
  if (!is_program(handle) || !detail::gl_ready()) return;
  // A program made current the plain way would hide the pipeline.
  glUseProgram(0);
  // Replaces only the program's own stage; whatever the other stage holds stays bound.
  glUseProgramStages(current_pipeline(true), stage_bit(handle->stage), handle->name);
  // Texture bindings belong to the GL context and not to the program, so another program may have
  // changed the units since the last bind.
  for (const auto& p : handle->parameters)
    if (p->texture_enabled) detail::bind_texture(*p);
}

void unbind_profile(profile which) {
  if (!detail::gl_ready()) return;
  const GLuint pipeline = current_pipeline(false);
  // With no pipeline bound there is no stage to empty, so none is made.
  if (pipeline != 0) clear_stage(pipeline, which);
}

}  // namespace platform::cg

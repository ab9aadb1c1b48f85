#pragma once

#include <initializer_list>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "platform/cg/cg.h"

namespace oxel::gl::cg::detail {

inline constexpr const char* channel = "gl.cg";
inline constexpr const char* inlined_program_file = "[inlined program code]";

// How a program reports a parameter whose type it cannot set.
enum class unsupported_report { standard_output, error_log };

// Fills the index list and the name map with the program's parameters that
// have one of the accepted types, in declaration order; structs are skipped
// silently, other types are reported and skipped.
inline void index_parameters(platform::cg::program_handle program,
                             std::initializer_list<platform::cg::parameter_type> accepted,
                             unsupported_report report,
                             std::vector<platform::cg::parameter_handle>& parameters,
                             std::map<std::string, platform::cg::parameter_handle>& parameter_map) {
  for (platform::cg::parameter_handle p : platform::cg::get_parameters(program)) {
    const platform::cg::parameter_type type = platform::cg::get_parameter_type(p);
    const std::string name = platform::cg::get_parameter_name(p);
    if (type == platform::cg::parameter_type::struct_type) continue;
    bool known = false;
    for (platform::cg::parameter_type a : accepted) known = known || a == type;
    if (!known) {
      if (report == unsupported_report::standard_output)
        std::cout << "using unsupported parameter type: " + name + "\n" << std::flush;
      else
        log_error.begin_message(channel) << "using unsupported parameter type: " << name << log_end;
      OXEL_ASSERT(0);
      continue;
    }
    parameters.push_back(p);
    parameter_map[name] = p;
  }
}

}  // namespace oxel::gl::cg::detail

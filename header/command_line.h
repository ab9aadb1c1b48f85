#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "header/startup_settings.h"

// Reads the switches of `arguments` (the program's name first), echoing each
// argument that is not a switch's value to `console` as "Arg <index> =  <text>".
// Unknown arguments are ignored; "-help" ends the reading.
startup_settings parse_command_line(const std::vector<std::string>& arguments,
                                    std::ostream& console);

// The text that "-help" prints.
std::string usage_text();

// Pins the calling thread to one processor core; false when the system refuses.
bool apply_thread_affinity(int core);

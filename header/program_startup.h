#pragma once

#include <string>
#include <vector>

// The program from its start to its end: folders, start message, command line,
// single-instance check and desktop changes, the application with its main
// window and message loop until the window closes, then the orderly end. Returns
// early after "-help" and for a refused second instance.
void win_main(const std::vector<std::string>& arguments);

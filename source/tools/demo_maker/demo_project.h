#pragma once

#include <string>

namespace demo {

// What the maker made of the stage, for the simulated devices' files.
struct made_stage {
  // The primitive id of projector 1, which the tracking camera watches.
  int first_projector_id = -1;
};

// Builds the demo show, stage, graph and cue list with the program's model
// and saves them as the project's default save in `project`/config. Needs a
// display (the effects compile their programs). False, with the reason in
// `error`, when a part could not be made or the save failed.
bool write_demo_project(const std::string& project, made_stage& stage, std::string& error);

}  // namespace demo

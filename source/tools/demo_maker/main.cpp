// Writes the demo project into the folder named on the command line (its
// content folder already holding the demo's media, see scripts/make_demo.sh).
#include <filesystem>
#include <iostream>
#include <string>

#include "oxel/log_manager.h"
#include "source/tools/demo_maker/demo_devices.h"
#include "source/tools/demo_maker/demo_project.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: demo_maker PROJECT_FOLDER\n";
    return 2;
  }
  const std::string project = argv[1];
  // The maker's log goes where the program keeps the project's logs.
  std::filesystem::create_directories(project + "/logs");
  oxel::log_manager::set_log_folder(project + "/logs");
  demo::made_stage stage;
  std::string error;
  if (!demo::write_demo_project(project, stage, error) || !demo::write_demo_devices(project, stage, error)) {
    std::cerr << "demo_maker: " << error << "\n";
    return 1;
  }
  std::cout << "demo_maker: the demo project is in " << project << "\n";
  return 0;
}

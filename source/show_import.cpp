#include <filesystem>
#include <fstream>
#include <iostream>

#include "header/varelo_project_data.h"
#include "oxel/gl/win32/file_name_dialogs.h"

namespace Varelo {

void data::import_show_data(const std::string& given_path) {
  std::string path = given_path;
  if (path.empty()) {
    static constexpr char filter[] = "Varelo Data (*.vrx)\0*.vrx\0";
    std::error_code error;
    const std::string start = std::filesystem::current_path(error).string() + "/config";
    path = oxel::win32::get_open_file_name(filter, start, nullptr);
    if (path.empty()) return;
  }
  std::ifstream file(path);
  if (!file) {
    std::cerr << "error: \nunable to find file : " << path << std::endl;
    return;
  }
  // Only the show, the cue lists and the colour corrections are taken; every
  // other token of the file is passed over. A section without its closing tag
  // is logged and leaves the current one as it was.
  std::string token;
  while (file >> token) {
    if (token == "<show_interface>") {
      show_interface.read(file);
    } else if (token == "<data_cue_interface>") {
      cue_interface.read(file);
    } else if (token == "<data_cc_interface>") {
      cc_interface.read(file);
    }
  }
}

}  // namespace Varelo

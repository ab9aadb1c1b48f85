#include <filesystem>
#include <fstream>
#include <iostream>

#include "header/varelo_project_data.h"
#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"

namespace Varelo {
namespace {

// The line (from 1) of the file on which `offset` stands.
int line_of(const std::string& path, std::streampos offset) {
  std::ifstream file(path, std::ios::binary);
  int line = 1;
  char c = 0;
  for (std::streamoff i = 0; i < static_cast<std::streamoff>(offset) && file.get(c); ++i)
    if (c == '\n') ++line;
  return line;
}

}  // namespace

void data::import_show_data(const std::string& given_path) {
  std::string path = given_path;
  if (path.empty()) {
    // The toolkit's open dialog answers later: the model imports the chosen
    // file when its event arrives.
    std::error_code error;
    const std::string start = std::filesystem::current_path(error).string() + "/config";
    oxel::oglui::run_file_dialog(oxel::varelo_model::import_show_dialog_item, {{"Varelo Data (*.vrx)", {"*.vrx"}}},
                                 start, oxel::oglui::file_dialog::open_file, "Import show data", "Import", false);
    return;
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
      imported_show_line_ = line_of(path, file.tellg());
      show_interface.read(file);
    } else if (token == "<data_cue_interface>") {
      read_cue_section(file);
    } else if (token == "<data_cc_interface>") {
      cc_interface.read(file);
    }
  }
}

}  // namespace Varelo

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "header/varelo_project_data.h"
#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"

namespace Varelo {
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
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "error: \nunable to find file : " << path << std::endl;
    return;
  }
  import_show_data(file);
}

void data::import_show_data(std::istream& file) {
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream in(all);
  // The lines are counted as the walk goes: counting each section's line
  // from the file's start would cost the whole file again for every one.
  std::size_t counted_to = 0;
  int line = 1;
  // Only the show, the cue lists and the colour corrections are taken; every
  // other token of the file is passed over. A section without its closing tag
  // is logged and leaves the current one as it was.
  std::string token;
  while (in >> token) {
    if (token == "<show_interface>") {
      const std::streampos after = in.tellg();
      const std::size_t at = after == std::streampos(-1) ? all.size() : static_cast<std::size_t>(static_cast<std::streamoff>(after));
      line += static_cast<int>(std::count(all.begin() + static_cast<std::ptrdiff_t>(counted_to),
                                          all.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
      counted_to = at;
      imported_show_line_ = line;
      show_interface.read(in);
    } else if (token == "<data_cue_interface>") {
      read_cue_section(in);
    } else if (token == "<data_cc_interface>") {
      cc_interface.read(in);
    }
  }
}

}  // namespace Varelo

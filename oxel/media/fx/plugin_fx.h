#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"
#include "oxel/string_utils.h"

namespace oxel::media::fx {

// An effect that a library in the plug-ins folder implements; it goes by the
// library's file name without its extension. The library is not loaded yet:
// the effect draws nothing and keeps its saved settings.
class plugin_fx : public fx_placeholder {
 public:
  explicit plugin_fx(std::string path) : fx_placeholder("plugin_fx", "plugin_fx", 2), path_(std::move(path)) {
    set_name(string_utils::get_file_name(path_, false));
  }
  const std::string& get_path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace oxel::media::fx

#pragma once

#include <string>

#include "oxel/font/font_manager.h"
#include "oxel/font/font_style.h"

namespace oxel::test {

// The faces of fonts-dejavu-core, where Debian installs them.
inline const std::string system_fonts_folder = "/usr/share/fonts/truetype/dejavu";
inline const std::string system_sans = system_fonts_folder + "/DejaVuSans.ttf";
inline const std::string system_mono = system_fonts_folder + "/DejaVuSansMono.ttf";

// A style of the sans-serif face, found in system_fonts_folder.
inline gl::font_style sans(int size) { return gl::font_style("DejaVuSans", size); }

// A manager whose fonts folder holds the faces of fonts-dejavu-core.
class system_fonts : public font_manager {
 public:
  system_fonts() { set_fonts_folder(system_fonts_folder); }
};

}  // namespace oxel::test

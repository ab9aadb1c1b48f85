#pragma once

#include <string>

namespace oxel::detail {

// A face file of the system's fonts that fontconfig chose for a family name.
struct system_face {
  std::string path;    // empty when fontconfig knows no face at all
  std::string family;  // the family of the face found
  // The face is none of the family's own: neither the family itself nor a
  // face that the font configuration names for it (as the metric-compatible
  // faces of the common Windows families), but a generic fallback.
  bool substitute = true;
};

// Asks fontconfig for the face of `family` (regular style).
system_face find_system_face(const std::string& family);

}  // namespace oxel::detail

/*
 * Writes the text to a sibling ".part" file, then renames that to the target after closing the
 * stream.
 */
#include "header/test_seam_file.h"

#include <cstdio>
#include <fstream>

bool replace_test_seam_file(const std::string& target, std::string_view text) {
  const std::string temporary = target + ".part";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), target.c_str()) == 0;
}

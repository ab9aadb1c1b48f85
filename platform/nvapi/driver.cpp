/*
 * Reads the GL strings of the calling thread's context and turns the version text into one number.
 * The search starts behind the first space, past the leading GL version, and falls back to the
 * whole text.
 */
#include "platform/nvapi/driver.h"

#include <GL/gl.h>

#include <cctype>

#include "platform/nvapi/driver_internal.h"

namespace platform::nvapi {
namespace {

std::string gl_string(GLenum name) {
  // glGetString gives null without a current context, and a std::string must not be built from
  // null.
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text == nullptr ? std::string() : std::string(text);
}

// The "major.minor" number at or after `from`; false when there is none.
bool find_version(const std::string& text, std::size_t from, std::uint32_t& number) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    // A digit right after a letter or digit belongs to a word such as "v2" and starts no number.
    if (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]))) continue;
    std::size_t j = i;
    std::uint32_t major = 0;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && major < 100000)
      major = major * 10 + static_cast<std::uint32_t>(text[j++] - '0');
    // A number without a dot and a digit behind it is passed over; the length test comes first to
    // keep text[j + 1] in range.
    if (j + 1 >= text.size() || text[j] != '.' || !std::isdigit(static_cast<unsigned char>(text[j + 1]))) {
      i = j;
      continue;
    }
    ++j;
    std::uint32_t minor = 0;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && minor < 100)
      minor = minor * 10 + static_cast<std::uint32_t>(text[j++] - '0');
    // 470.82 gives 470 * 100 + 82 = 47082.
    number = major * 100 + minor % 100;
    return true;
  }
  return false;
}

}  // namespace

namespace detail {

std::uint32_t driver_version_number(const std::string& gl_version) {
  std::uint32_t number = 0;
  const std::size_t after_gl_version = gl_version.find(' ');
  if (after_gl_version != std::string::npos && find_version(gl_version, after_gl_version, number))
    return number;
  return find_version(gl_version, 0, number) ? number : 0;
}

}  // namespace detail

status initialize() { return status::ok; }

status get_driver_and_branch_version(std::uint32_t& version, std::string& branch) {
  const std::string gl_version = gl_string(GL_VERSION);
  if (gl_version.empty()) return status::error;
  version = detail::driver_version_number(gl_version);
  branch = gl_string(GL_RENDERER) + " / " + gl_version;
  return status::ok;
}

}  // namespace platform::nvapi

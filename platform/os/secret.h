#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

// Secrets kept in project files (device passwords) are sealed with a random
// key that belongs to the current user: a file in the user's configuration
// folder, readable by that user only, made on first use. A protected value
// is a marker followed by Base64 text; it opens only with the key that made it.

// Whether a stored value has the protected form (anything else is plain text).
bool is_protected_secret(std::string_view stored);
// The protected form of `plain`; empty when no key could be made or read.
std::string protect_secret(std::string_view plain);
// The plain text of a protected value; none when it is not in the protected
// form, damaged, or sealed with another key.
std::optional<std::string> unprotect_secret(std::string_view stored);
// Where the user's key lives ($XDG_CONFIG_HOME or ~/.config, then the program's folder).
std::string secret_key_path();

}  // namespace platform::os

#pragma once

#include <string>

namespace oxel::oglui {

// The name a key binding shows for a Windows virtual-key code: letters and
// digits as themselves, other keys by name; empty for a key without a name.
std::string key_name(int key);

}  // namespace oxel::oglui

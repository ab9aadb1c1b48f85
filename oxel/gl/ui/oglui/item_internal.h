#pragma once

#include <functional>
#include <string>

namespace oxel::oglui::detail {

// The text cut at its end until it plus "..." fits `room` pixels; empty with
// `width` 0 when "..." alone does not fit. `width` receives the drawn width.
std::string elide_text(const std::string& text, int room, int& width,
                       const std::function<int(const std::string&)>& measure);

// Installs the Windows system cursor of that id (32512 arrow, 32513 I-beam,
// 32642 to 32645 the size arrows) for the active window.
void install_cursor(int cursor_id);

}  // namespace oxel::oglui::detail

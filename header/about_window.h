#pragma once

#include <string>

namespace oxel::oglui {
class container;
}

// The About window and the window of the libraries' copyright notices that
// its "More Copyrights" button shows and hides.
namespace menu_windows {

inline constexpr int about_window_id = 120310002;
inline constexpr int notices_window_id = 120310003;
inline constexpr int more_copyrights_id = 130005504;
inline constexpr const char* about_picture_file = "varelo_about.png";
inline constexpr int notices_max_width = 800;
inline constexpr int notices_max_height = 500;

// Builds and registers the About window once; without its picture in the
// skin folder it opens with its texts and button only.
void create_about_window();
// The texts, the button and the hidden notices window; nothing without a window.
void add_about_texts(oxel::oglui::container* about);
// The copyright lines and licence conditions of the libraries the program links.
std::string third_party_notices();
// The "More Copyrights" button: shows the hidden notices window, hides a shown one.
// False when there is no notices window.
bool toggle_notices_window();

}  // namespace menu_windows

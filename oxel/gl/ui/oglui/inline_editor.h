#pragma once

#include <functional>
#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {
class container;
class item;
struct event;
}  // namespace oxel::oglui

// The in-place text editor that sliders, renamable rows and editable titles
// open over themselves: an editable label in a pop-up owned by the item.
namespace oxel::oglui::detail {

// Where the editor goes, given the size of its label.
using editor_placement = std::function<vector2i(const vector2i& editor_size)>;

// Opens the editor holding `text` in the label's text mode `text_mode` as the
// interface's pop-up, with the label focused and all of its text selected.
// The events of the label and the pop-up go to `on_edited` while the editor exists.
std::unique_ptr<container> open_inline_editor(item& owner, const std::string& text, int text_mode,
                                              const editor_placement& place,
                                              const std::function<void(const event&)>& on_edited);
// Closes and deletes the editor; the owner takes the focus back when nothing holds it.
void close_inline_editor(std::unique_ptr<container>& editor, item& owner);

// An editor centred on the owner, never left of its left edge, lowered by `lower` pixels.
editor_placement centred_on(const item& owner, int lower = 0);

}  // namespace oxel::oglui::detail

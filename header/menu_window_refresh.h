#pragma once

namespace oxel {
class varelo_model;
}

// The refreshes of the menu object's windows, for its refresh dispatcher.
namespace menu_windows {

// Refreshes the window or panel of that item id; other ids change nothing.
void update_window(oxel::varelo_model* model, int item_id);
// Refreshes every window and panel, in the order the refresh-all pass uses.
void update_all_windows(oxel::varelo_model* model);

}  // namespace menu_windows

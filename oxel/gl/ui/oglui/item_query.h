#pragma once

namespace oxel::oglui {

// The three flags of a search for the item under the pointer.
struct item_query {
  // Only containers are results (Alt+click picks a window).
  bool containers_only = false;
  // Child containers are searched for the item inside them.
  bool descend = true;
  // Items whose `pointer_target_` is off are passed over.
  bool pointer_targets_only = true;
};

}  // namespace oxel::oglui

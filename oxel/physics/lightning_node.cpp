#include "oxel/physics/lightning_node.h"

lightning_node::~lightning_node() {
  // The first child's whole subtree goes before the second child.
  first.reset();
  second.reset();
}

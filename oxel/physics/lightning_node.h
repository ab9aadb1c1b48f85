#pragma once

#include <memory>

#include "oxel/math/vector.h"

// One node of the lightning effect's bolt tree: a point and up to two
// children, which the node owns. Destroying a node frees its first child's
// subtree, then its second child's, depth first.
struct lightning_node {
  lightning_node() = default;
  explicit lightning_node(const oxel::math::vector<3, double>& point_p) : point(point_p) {}
  lightning_node(const lightning_node&) = delete;
  lightning_node& operator=(const lightning_node&) = delete;
  ~lightning_node();

  std::unique_ptr<lightning_node> first;
  std::unique_ptr<lightning_node> second;
  oxel::math::vector<3, double> point;
};

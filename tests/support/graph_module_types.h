#pragma once

#include <gtest/gtest.h>

#include "oxel/graph/graph_base_module/graph_module_types.h"

namespace oxel::test {

// Registers the module families with the factory before the program's tests
// run, as the program does at start-up; a test file that makes modules of
// those types includes this header.
class graph_module_types_environment : public ::testing::Environment {
 public:
  void SetUp() override { graph::register_graph_module_types(); }
};

inline const bool graph_module_types_registered =
    (::testing::AddGlobalTestEnvironment(new graph_module_types_environment), true);

}  // namespace oxel::test

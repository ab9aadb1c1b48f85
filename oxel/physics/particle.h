#pragma once

#include <string>

namespace oxel::physics::particle {

// The names under which the effect graph shows the particle system's data:
// 1 "Particle Class", 2 "Particle Cluster", 3 "Booster Data", 4 "CUDA
// Texture", 5 "CUDA Primitive", "Invalid" for any other type.
std::string get_data_type_name(int type);

}  // namespace oxel::physics::particle

/*
 * Maps a data type number to its display name; 0, 6 or a negative number gives "Invalid".
 */
#include "oxel/physics/particle.h"

namespace oxel::physics::particle {

std::string get_data_type_name(int type) {
  switch (type) {
    case 1:
      return "Particle Class";
    case 2:
      return "Particle Cluster";
    case 3:
      return "Booster Data";
    case 4:
      return "CUDA Texture";
    case 5:
      return "CUDA Primitive";
    default:
      return "Invalid";
  }
}

}  // namespace oxel::physics::particle

#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::sg {

class primitive;

// A new detached primitive of that type id with the kind's creation
// defaults; null for an unknown type (nothing is logged).
std::shared_ptr<primitive> make_primitive(std::int32_t type, const std::string& name);

}  // namespace oxel::sg

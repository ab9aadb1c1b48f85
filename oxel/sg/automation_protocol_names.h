#pragma once

#include <cstdint>
#include <string>

namespace oxel::sg {

// The axis names the desks of the built-in protocols do not send.
// The COD name of axes 0 to 25; null beyond (the axis keeps its name).
const std::string* cod_axis_name(std::int32_t id);
// The QPOS name of an id; "Axis" for ids the desk leaves unnamed.
std::string qpos_axis_name(std::int32_t id);
// The MJ-One table's name of an id, null for ids it does not hold.
const std::string* mj_one_axis_name(std::int32_t id);

}  // namespace oxel::sg

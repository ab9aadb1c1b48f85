#pragma once

#include <istream>
#include <ostream>

#include "oxel/show/container_keyframe.h"
#include "oxel/show/container_state.h"
#include "oxel/show/layer_container.h"

// The text records of a clip: the clip `<lc_v4>` (also read from `<lc_v3>`,
// `<lc2>`, `<layer_container>` and `<layer_keyframe>`), its state `<cs2>`
// (also `<container_state>`), its keyframes `<ck2>` (also
// `<container_keyframe>`) and its composer `<composer>`. Each reader updates
// an existing object and leaves it, and the stream, untouched when the next
// token opens none of its forms; unknown tokens inside a record are skipped
// (a keyframe reports them).
namespace oxel::show {

std::ostream& write_keyframe(std::ostream& out, const container_keyframe& keyframe);
std::istream& read_keyframe(std::istream& in, container_keyframe& keyframe);

std::ostream& write_layer_parameters(std::ostream& out, const layer_parameters& source);
std::istream& read_layer_parameters(std::istream& in, layer_parameters& source);
std::ostream& write_composer(std::ostream& out, const composer& c);
std::istream& read_composer(std::istream& in, composer& c);

std::ostream& write_state(std::ostream& out, const container_state& state);
std::istream& read_state(std::istream& in, container_state& state);

// The clip record; see also write_container and read_container (sequence_text.h).
std::ostream& operator<<(std::ostream& out, const layer_container& clip);
std::istream& operator>>(std::istream& in, layer_container& clip);

}  // namespace oxel::show

#pragma once

#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

// Helpers that many scene editor tests use under the same names. The tests
// bring them in with using-declarations rather than defining their own copies,
// so that test files compiled together in one batch do not define a name twice.
namespace oxel::sg::editor_helpers {

// The first id of the scene editor's widgets in the tests that build them.
inline constexpr int base = 120000000;

inline undo_manager& undo() { return *singleton<undo_manager>::get_instance(); }

}  // namespace oxel::sg::editor_helpers

#pragma once

// What the media panel tests share under the same name. The tests bring it in
// with a using-declaration rather than defining their own copies, so that test
// files compiled together in one batch do not define a name twice.
namespace oxel::media::panel_helpers {

// The first id of the media manager's widgets in the tests that build them.
inline constexpr int base = 51100000;

}  // namespace oxel::media::panel_helpers

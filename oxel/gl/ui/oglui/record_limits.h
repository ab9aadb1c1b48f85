#pragma once

namespace oxel::oglui::detail {

// Largest position or size a record may give an item: the layout adds
// positions, sizes and gaps up in ints, so a file must not be able to make
// those sums overflow.
inline constexpr int max_record_coordinate = 1 << 20;

// Whether a pair read for the field <tag> lies within [low, high] (by default
// the records' limit); when not, an error naming the reader is logged and the
// caller keeps its value.
bool record_pair_in_range(const char* reader, const char* tag, int x, int y, int low = -max_record_coordinate,
                          int high = max_record_coordinate);

}  // namespace oxel::oglui::detail

#pragma once

#include <string>
#include <string_view>

// Replaces a test seam's file whole: `text` goes to `<target>.part`, which is
// renamed over `target`, so a test reading it never sees half a state. Not
// synced to disk: the file is read by a test on the same machine at once.
// Answers false when the write or the rename failed (the seam tries again
// with its next change).
bool replace_test_seam_file(const std::string& target, std::string_view text);

#pragma once

namespace oxel::gl {

// The three process-wide GL transfer counters: "GL Write:" (texture uploads),
// "GL Read:" (read-back to memory) and "GL copy:" (framebuffer to texture).
enum class transfer_kind { write, read, copy };

// Adds a transfer of `mebibytes` to the counter of `kind`; any thread.
void add_transfer(transfer_kind kind, double mebibytes);
// MiB per second over the counter's last full second (printed when it is new).
double get_transfer_rate(transfer_kind kind);
// MiB added since the process started, for statistics panels and checks.
double get_transfer_total(transfer_kind kind);

}  // namespace oxel::gl

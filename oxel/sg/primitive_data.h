#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "oxel/sg/automation.h"
#include "oxel/sg/primitive.h"

namespace oxel::sg {

// The layout of a projector array: aw x ah devices (the parent in the
// middle), spaced by awo and aho, in direction ad (0 grid vertical, 1 grid
// horizontal, 2 circle, 3 arc); on a circle or arc they aim atl ahead of
// the parent, at one point when alt is set. z_offset is not saved.
struct array_data {
  std::int32_t aw = 1;
  std::int32_t ah = 1;
  std::int32_t ad = 0;
  double awo = 1.0;
  double aho = 1.0;
  double z_offset = 1.0;
  double atl = 2.0;
  bool alt = false;
};

// The <vi> record of one vertex and its <wi> weight items.
void write_vertex_info(std::ostream& out, const vertex_info& info);
// When the next token is not "<vi>" the stream goes back and nothing is read.
void read_vertex_info(std::istream& in, vertex_info& info);
void write_weight_item(std::ostream& out, const weight_item& item);
void read_weight_item(std::istream& in, weight_item& item);
// The <da> record of a projector array.
void write_array_data(std::ostream& out, const array_data& data);
void read_array_data(std::istream& in, array_data& data);
// The <automation_data> block of one stage-automation record.
void write_automation_data(std::ostream& out, const automation_data& data);
// With `opened` the opening tag was read already.
void read_automation_data(std::istream& in, automation_data& data, bool opened = false);

namespace block {

// Shared by the scene's block readers: the source named in their checks.
// Reads the next token and checks it against the closing tag; a mismatch is
// reported and reading goes on.
void expect_close(std::istream& in, const char* close, const char* source);
// Text written on a line of its own after its opening tag: empty lines are
// skipped; the closing tag itself means an empty text (and is consumed),
// otherwise the closing tag is expected next. The end of the stream gives
// an empty text.
std::string read_text(std::istream& in, const char* close, const char* source);
// Puts the stream back where it was (clearing an end-of-file state).
void rewind(std::istream& in, std::streampos at);
void write_matrix(std::ostream& out, const matrix4& m);
void read_matrix(std::istream& in, matrix4& m);

}  // namespace block

}  // namespace oxel::sg

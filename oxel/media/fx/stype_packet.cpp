/*
 * Fills a stype_packet either from a binary datagram or from tagged text. Both readers walk the
 * same field table, fill a local packet and copy it to the caller only after is_finite accepts it,
 * so a refused input cannot leave half-written values behind.
 */
#include "oxel/media/fx/stype_packet.h"

#include <array>
#include <bit>
#include <cmath>

#include "oxel/system/byte_reader.h"
#include "oxel/xml_stream.h"

namespace oxel::media::fx {

namespace {

// Bytes 0 and 1 are the header and the command, and bytes 2 to 5 are skipped. Fifteen floats of 4
// bytes follow, ending before byte 66, within the 67 bytes that min_size demands.
constexpr std::size_t first_value_offset = 6;

// The fifteen values in packet order, with their tags in the file form.
struct value_field {
  float stype_packet::*member;
  const char* tag;
};
// The row order is the byte order of the datagram, so moving a row shifts values between fields
// there; the text form looks up tags and does not depend on it.
constexpr std::array<value_field, 15> value_fields{{
    {&stype_packet::x_value, "X_Value"},
    {&stype_packet::y_value, "Y_Value"},
    {&stype_packet::z_value, "Z_Value"},
    {&stype_packet::pan, "Pan"},
    {&stype_packet::tilt, "Tilt"},
    {&stype_packet::roll, "Roll"},
    {&stype_packet::fov_x, "FovX"},
    {&stype_packet::aspect_ratio, "Aspect_Ratio"},
    {&stype_packet::focus, "Focus"},
    {&stype_packet::zoom, "Zoom"},
    {&stype_packet::k1, "k1"},
    {&stype_packet::k2, "k2"},
    {&stype_packet::center_x, "Center-X"},
    {&stype_packet::center_y, "Center-Y"},
    {&stype_packet::pa_width, "PA_width"},
}};

}  // namespace

bool stype_packet::is_finite() const {
  for (const value_field& f : value_fields)
    if (!std::isfinite(this->*f.member)) return false;
  return true;
}

stype_read_result read_stype_packet(std::string_view bytes, stype_packet& out) {
  if (bytes.size() < stype_packet::min_size) return stype_read_result::too_short;
  system::byte_reader reader(bytes);
  stype_packet packet;
  packet.header = reader.u8();
  packet.command = reader.u8();
  reader.seek(first_value_offset);
  // The word's bits are taken over as a float, not converted as a number: 0x3F800000 becomes 1.0.
  for (const value_field& f : value_fields) packet.*f.member = std::bit_cast<float>(reader.u32_le());
  if (!packet.is_finite()) return stype_read_result::not_finite;
  out = packet;
  return stype_read_result::ok;
}

bool read_stype_values(std::istream& in, stype_packet& out) {
  const xml_stream_ptr document = xml_stream::make_shared_from_stream(in, true);
  // An empty text or one without an element is no document.
  if (!document || (document->get_tag().empty() && document->get_children().empty())) return false;
  stype_packet packet;
  packet.header = stype_packet::expected_header;
  for (const value_field& f : value_fields) {
    // Starts at 0 for each field, so that a missing tag cannot inherit the value of the field
    // before it.
    double value = 0.0;
    document->get_value(f.tag, value);
    packet.*f.member = static_cast<float>(value);
  }
  if (!packet.is_finite()) return false;
  out = packet;
  return true;
}

}  // namespace oxel::media::fx

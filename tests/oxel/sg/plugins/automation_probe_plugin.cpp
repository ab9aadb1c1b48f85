// A stage-automation plug-in built in several forms for the plug-in tests:
// AUTOMATION_PROBE_NAME is the name it reports ("" for none),
// AUTOMATION_PROBE_NAME_LENGTH, when set, the length it claims for it, and
// without AUTOMATION_PROBE_PROCESS it exports no packet entry.
//
// Its protocol: a datagram "A", then one byte n: n bytes of output, filled
// with records of axis k (name "Probe k", position k + 0.5) as far as whole
// ones fit; "N" instead of "A" gives one record whose name has no zero.
// Anything else is refused.
#include <cstdint>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) void get_name(char* name, std::uint64_t* length) {
  const std::uint64_t size = std::strlen(AUTOMATION_PROBE_NAME) + 1;
  if (size > *length) return;
  std::memcpy(name, AUTOMATION_PROBE_NAME, size);
#ifdef AUTOMATION_PROBE_NAME_LENGTH
  *length = AUTOMATION_PROBE_NAME_LENGTH;
#else
  *length = size;
#endif
}

#ifdef AUTOMATION_PROBE_PROCESS
__attribute__((visibility("default"))) bool process_packet(const std::uint8_t* data, std::uint64_t size,
                                                           std::uint8_t* output, std::uint64_t* output_length) {
  if (size < 2 || (data[0] != 'A' && data[0] != 'N')) return false;
  const std::uint64_t wanted = data[0] == 'N' ? 48 : data[1];
  if (wanted > *output_length) return false;
  std::memset(output, 0, wanted);
  for (std::uint64_t k = 0; (k + 1) * 48 <= wanted; ++k) {
    std::uint8_t* record = output + k * 48;
    const auto id = static_cast<std::int32_t>(k);
    std::memcpy(record, &id, 4);
    if (data[0] == 'N') {
      std::memset(record + 4, 'x', 36);
    } else {
      char name[36] = "Probe ";
      name[6] = static_cast<char>('0' + k % 10);
      std::memcpy(record + 4, name, sizeof name);
    }
    const double position = static_cast<double>(k) + 0.5;
    std::memcpy(record + 40, &position, 8);
  }
  *output_length = wanted;
  return true;
}
#endif
}

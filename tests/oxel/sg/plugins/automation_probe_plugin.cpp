// A stage-automation plug-in built in three forms for the plug-in registry
// tests: AUTOMATION_PROBE_NAME is the name it reports ("" for none), and
// without AUTOMATION_PROBE_PROCESS it exports no packet entry.
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) void get_name(char* name, int size) {
  std::strncpy(name, AUTOMATION_PROBE_NAME, static_cast<std::size_t>(size) - 1);
  name[size - 1] = '\0';
}

#ifdef AUTOMATION_PROBE_PROCESS
// Accepts packets that start with 'A'.
__attribute__((visibility("default"))) int process_packet(const unsigned char* data, int size) {
  return size > 0 && data[0] == 'A' ? 1 : 0;
}
#endif
}

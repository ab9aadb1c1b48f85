#include "header/single_instance_check.h"

#include <string>

#include "oxel/system/win32/single_instance.h"

bool check_single_instance(const startup_settings& settings, std::ostream& console) {
  if (!settings.check_single_instance) return true;
  if (oxel::win32::create_single_instance_mutex(single_instance_name)) return true;
  // No window can show the message yet: it goes to the console, in one write.
  if (settings.report_second_instance)
    console << std::string(second_instance_caption) + ": " + second_instance_text + "\n"
            << std::flush;
  return false;
}

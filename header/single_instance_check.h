#pragma once

#include <ostream>

#include "header/startup_settings.h"

// The name of the lock that only one running program may hold.
inline constexpr const char* single_instance_name = "{6F1C2A9E-4B7D-4E38-9A51-C0D2E7F84B36}";

inline constexpr const char* second_instance_caption = "Tavix Varelo Drevan";
inline constexpr const char* second_instance_text =
    "Another instance of Varelo Drevan is already running, please close/kill it first.";

// True when start-up may go on: the check is off, or this program now holds
// the lock. Otherwise tells the user on `console` (unless silenced) and
// returns false.
bool check_single_instance(const startup_settings& settings, std::ostream& console);

#pragma once

#include "oxel/date_time.h"

// The calendar arithmetic behind log file expiry, for the log manager and its tests.
namespace oxel::detail {

// Days of `month` (1 to 12); February has 29 in every year divisible by 4.
int days_in_month(int month, int year);

// `t` moved back by `days` whole calendar days, one day at a time; the time of day is kept.
date_time days_before(date_time t, int days);

}  // namespace oxel::detail

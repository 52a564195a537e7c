/*
 * Reads the system clock and breaks it down in the machine's time zone.
 */
#include "platform/calendar.h"

#include <ctime>

namespace veltrip::platform {

LocalTime LocalTime::Now() {
  constexpr int kFirstYear = 1900;
  constexpr int kSecondsPerHour = 3600;
  const time_t now = time(nullptr);
  tm local = {};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
  return {.year = local.tm_year + kFirstYear,
          .month = local.tm_mon + 1,
          .day = local.tm_mday,
          .hour = local.tm_hour,
          .minute = local.tm_min,
          .second = local.tm_sec,
          .zone_hours = static_cast<int>(local.tm_gmtoff / kSecondsPerHour)};
}

}  // namespace veltrip::platform

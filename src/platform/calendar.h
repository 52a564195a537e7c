// The date and time of day where the machine stands.
#pragma once

namespace veltrip::platform {

struct LocalTime {
  static LocalTime Now();

  int year = 0;
  int month = 0;  // from 1
  int day = 0;    // from 1
  int hour = 0;
  int minute = 0;
  int second = 0;
  int zone_hours = 0;  // ahead of UTC
};

}  // namespace veltrip::platform

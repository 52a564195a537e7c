// A profiler of named sections, offered to plug-ins. It is for one thread at a time.
// Times are nanoseconds, and leave out nested sections and the profiler's own work.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltrip {

struct SectionStatistics {
  int64_t entries = 0;
  int64_t total_time = 0;
  int64_t longest_time = 0;
};

// Both answer the time that they took themselves.
int64_t prof_enter(const char* name);
// Closes the sections down to the named one, or for null the innermost.
int64_t prof_exit(const char* name);

SectionStatistics StatisticsOf(std::string_view section);

}  // namespace veltrip

#include "runtime/profiler.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/process.h"
#include "runtime/error.h"
#include "runtime/str_map.h"

namespace veltrip {
namespace {

// An open section.
struct Marker {
  std::string name;
  int64_t entry_time;
  int64_t ignored_time;
};

struct Profile {
  StrMap<SectionStatistics> sections;
  std::vector<Marker> open;
};

Profile& TheProfile() {
  static Profile& profile = *new Profile;
  return profile;
}

SectionStatistics& Section(std::string_view name) {
  SectionStatistics* known = TheProfile().sections.Get(name);
  return known ? *known : TheProfile().sections.Set(name, {});
}

const Marker& Innermost() {
  const Marker* gMarker = TheProfile().open.empty() ? nullptr : &TheProfile().open.back();
  RT_ASSERT(gMarker);
  return *gMarker;
}

}  // namespace

int64_t prof_enter(const char* name) {
  const int64_t start = platform::MonotonicNanoseconds();
  ++Section(name).entries;
  Marker& marker = TheProfile().open.emplace_back(Marker{name, start, 0});
  return marker.ignored_time = platform::MonotonicNanoseconds() - start;
}

int64_t prof_exit(const char* name) {
  while (name && Innermost().name != name) {
    rt_Warningf("prof_exit %s != %s", name, Innermost().name);
    prof_exit(nullptr);
  }
  const int64_t end = platform::MonotonicNanoseconds();
  // A copy, since it is popped next. NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const Marker marker = Innermost();
  std::vector<Marker>& open = TheProfile().open;
  open.pop_back();

  const int64_t own_time = end - marker.entry_time - marker.ignored_time;
  if (own_time < 0) {
    std::fputs(Format("name %s delta %lld bmark %lld, mark %lld ignore %lld\n", name, own_time, end,
                      marker.entry_time, marker.ignored_time)
                   .c_str(),
               stdout);
  }
  SectionStatistics& section = Section(marker.name);
  section.total_time += own_time;
  section.longest_time = std::max(section.longest_time, own_time);

  const int64_t overhead = platform::MonotonicNanoseconds() - end;
  if (!open.empty()) open.back().ignored_time += overhead + marker.ignored_time + own_time;
  return overhead;
}

SectionStatistics StatisticsOf(std::string_view section) { return Section(section); }

}  // namespace veltrip

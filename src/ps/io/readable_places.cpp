/*
 * Compares paths with permitted places as strings, in two forms. Permit records a place both as
 * spelled and as resolved; Names tests a path's spelling against either form, while Contains takes
 * a location that PSFILE_Location has already resolved. Both tests end in PSFILE_IsWithin.
 */
#include "ps/io/readable_places.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "stream/search_path.h"

namespace veltrip {
namespace {

constexpr std::string_view kWorkingDirectory = ".";
constexpr std::string_view kParent = "..";

// The path from the root that a name spells, without looking at any file of it: a relative one is
// taken from the working directory, and each ".." drops the name before it.
std::string SpelledPath(const std::string& path) {
  std::vector<std::string_view> names;
  const std::string whole =
      path.starts_with('/')
          ? path
          : FFS_MakePath(platform::ResolvedPath(std::string(kWorkingDirectory)), path);
  for (size_t start = 0; start < whole.size();) {
    const size_t end = std::min(whole.find('/', start), whole.size());
    const std::string_view name = std::string_view(whole).substr(start, end - start);
    if (name == kParent) {
      // At the root there is nothing to drop: /../a becomes /a, and /x/y/../b becomes /x/b.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != kWorkingDirectory) {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string spelled;
  for (const std::string_view name : names) (spelled += '/') += name;
  return spelled.empty() ? "/" : spelled;
}

bool LiesInAny(const std::string& location, const std::vector<std::string>& places) {
  return !location.empty() && std::ranges::any_of(places, [&](const std::string& place) {
    return PSFILE_IsWithin(location, place);
  });
}

}  // namespace

void ReadablePlaces::Permit(const std::string& path) {
  std::string place = platform::ResolvedPath(path);
  if (place.empty()) return;
  // A job may use the name the host gave or the one it resolves to, for instance through a link.
  named_.push_back(SpelledPath(path));
  named_.push_back(place);
  places_.push_back(std::move(place));
}

bool ReadablePlaces::Names(const std::string& path) const {
  return !path.empty() && LiesInAny(SpelledPath(path), named_);
}

bool ReadablePlaces::Contains(const std::string& location) const {
  return LiesInAny(location, places_);
}

std::string PSFILE_Location(const std::string& path) {
  // Names move from the end of head to rest until head resolves. If only /srv/jobs exists,
  // /srv/jobs/new/a.ps gives up a.ps, then new, and both are put back behind the resolved
  // directory.
  std::string head = path;
  std::string rest;
  while (true) {
    const std::string resolved =
        platform::ResolvedPath(head.empty() ? std::string(kWorkingDirectory) : head);
    if (!resolved.empty()) return rest.empty() ? resolved : FFS_MakePath(resolved, rest);
    if (head.empty() || head == "/") return "";
    const size_t separator = head.find_last_of('/');
    const size_t name_start = separator == std::string::npos ? 0 : separator + 1;
    const std::string_view name = std::string_view(head).substr(name_start);
    // Below a part that does not exist, ".." could only be judged by the letter of the name.
    if (name == "..") return "";
    if (!name.empty() && name != kWorkingDirectory) rest = FFS_MakePath(name, rest);
    if (rest.ends_with('/')) rest.pop_back();
    // Keeps the slash of the root. A relative path that is used up leaves head empty, which the
    // next round takes as the working directory.
    head.resize(separator == 0 ? 1 : name_start == 0 ? 0 : separator);
  }
}

bool PSFILE_IsWithin(const std::string& location, const std::string& place) {
  if (place.empty() || !location.starts_with(place)) return false;
  // Keeps /srv/jobs2 from counting as part of /srv/jobs. The root already ends in the slash.
  return location.size() == place.size() || place.ends_with('/') || location[place.size()] == '/';
}

}  // namespace veltrip

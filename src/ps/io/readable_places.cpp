#include "ps/io/readable_places.h"

#include <algorithm>
#include <string_view>

#include "platform/file.h"
#include "stream/search_path.h"

namespace veltrip {
namespace {

constexpr std::string_view kWorkingDirectory = ".";

}  // namespace

void ReadablePlaces::Permit(const std::string& path) {
  if (std::string place = platform::ResolvedPath(path); !place.empty())
    places_.push_back(std::move(place));
}

bool ReadablePlaces::Contains(const std::string& location) const {
  return !location.empty() && std::ranges::any_of(places_, [&](const std::string& place) {
    return PSFILE_IsWithin(location, place);
  });
}

std::string PSFILE_Location(const std::string& path) {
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
    head.resize(separator == 0 ? 1 : name_start == 0 ? 0 : separator);
  }
}

bool PSFILE_IsWithin(const std::string& location, const std::string& place) {
  if (place.empty() || !location.starts_with(place)) return false;
  return location.size() == place.size() || place.ends_with('/') || location[place.size()] == '/';
}

}  // namespace veltrip

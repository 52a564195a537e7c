// The places where a job may read files: its own document, the library's resources and what the
// host names. A name is first judged by its letters, so that nothing of a name outside the places
// is looked at; then as the system resolves it, links, "." and ".." included, so that no name leads
// out of a place. A path is judged the same whether or not its file exists.
#pragma once

#include <string>
#include <vector>

namespace veltrip {

class ReadablePlaces {
 public:
  // A directory, with everything below it, or a single file. One that does not exist adds nothing.
  void Permit(const std::string& path);
  void Clear() { places_.clear(); }

  // Whether a path, read by its letters only, lies in one of the places as the host named it or
  // as it resolves. A path that does not is refused without a look at its files.
  bool Names(const std::string& path) const;
  // Whether a location from PSFILE_Location lies in one of the places.
  bool Contains(const std::string& location) const;

 private:
  std::vector<std::string> places_;  // resolved
  std::vector<std::string> named_;   // as named, made whole, with "." and ".." taken by letter
};

// Where a path leads: its existing part resolved, followed by the rest of its names. "" when the
// rest climbs with "..", or when nothing of it resolves.
std::string PSFILE_Location(const std::string& path);
// Whether a location is `place` itself or lies below it; both are resolved.
bool PSFILE_IsWithin(const std::string& location, const std::string& place);

}  // namespace veltrip

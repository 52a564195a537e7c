// The four Adobe character collections for Chinese, Japanese and Korean: their character sets and
// the CMaps that lead from their CIDs to Unicode and back.
#pragma once

#include <span>
#include <string_view>

namespace veltrip {

struct CidCollection {
  int charset = 0;
  std::string_view ordering;
  int supplement = 0;  // that a font of the collection can be assumed to have
  std::string_view to_unicode;
  std::string_view from_unicode;  // without the writing direction

  // All these give null when there is no such collection.
  static const CidCollection* OfCharset(int charset);
  // The ordering's last digit does not matter.
  static const CidCollection* OfOrdering(std::string_view ordering);
  // For the CMaps to and from Unicode, such as "Adobe-GB1-UCS2" and "UniGB-UTF8-V".
  static const CidCollection* OfCMap(std::string_view cmap_name);
};

}  // namespace veltrip

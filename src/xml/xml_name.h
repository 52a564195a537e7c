// Interned XML names. Each distinct element, attribute or prefix name is stored once for the
// process, so trees and tokens hold plain pointers to them.
#pragma once

#include <string_view>

#include "runtime/object.h"

namespace veltrip {

class XmlName final : public Generic {
  GCO_CLASS(XmlName, Generic);

 public:
  // The one terminated copy of `text`; it lives until the runtime ends.
  static const char* Intern(std::string_view text);

  // As Intern, but an empty text, which stands for "no prefix", gives null.
  static const char* InternPrefix(std::string_view prefix) {
    return prefix.empty() ? nullptr : Intern(prefix);
  }

  static void FactoryDone();
};

// A name or text that may be null, as a view that is then empty.
inline std::string_view ViewOrEmpty(const char* text) { return text ? text : std::string_view(); }

}  // namespace veltrip

// The font catalogue of the process: finds the file of a font by its name, and opens it.
// Any thread may call it; each keeps the faces it has opened and is handed clones of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "font/fnt.h"

namespace veltrip {

class FntFiles final : public Fnt {
  GCO_CLASS(FntFiles, Fnt);

 public:
  // An FntFT with the encoding applied; null when neither the catalogue nor a standard font knows
  // the name. Names are compared in normalised form, less a leading '/'.
  static Ref<Fnt> OpenFont(std::string_view name, const CharEnc* encoding);
  static Ref<Fnt> New(std::string_view name) { return OpenFont(name, nullptr); }
  // The stand-ins for a character set, which the catalogue names "HFONT[n]" and "VFONT[n]".
  static Ref<Fnt> DefaultHorizontalFont(int charset);
  static Ref<Fnt> DefaultVerticalFont(int charset);

  // The location or alias entered for the name.
  static std::optional<std::string> FindFile(std::string_view name);
  // True when an alias was stored.
  static bool AddEntry(std::string_view name, std::string_view location);
  static bool AddEntryResolved(std::string_view name, std::string_view location);
  // Adds the fonts installed on the system whose names are not yet known, once, and returns how
  // many are installed. The catalogue does this by itself when it first misses a name.
  static int FromRegistry();

 private:
  static constexpr SlotCounts kSlots{17, Fnt::kSlots.instance_slots};
  static void FactoryInit();
  static void FactoryDone();
  static void FillTables(MethodTables& tables);
};

}  // namespace veltrip

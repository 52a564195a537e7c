// A colorant database, installed in a colour manager, has the first chance to make each Separation
// and DeviceN space. One kind supplies known colorants; the other records those asked for.
#pragma once

#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/clr.h"

namespace veltrip {

class FFs;

// What installing a database or a set of inks from a file answers. Hosts see the numbers.
enum class ColorFileResult : int32_t { kOk = 0, kCannotOpen = 6, kMalformed = 11 };

struct Colorant {
  std::string name;
  std::vector<double> values;  // its colour at full tint
};

class ColorantDB : public Generic {
  GCO_CLASS(ColorantDB, Generic);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, COLORANT_DB_INSTANCE_SLOTS};

  // Null leaves the space to the colour manager. `alternate` and `tint` may be null.
  virtual Ref<Clr> NewDeviceN(std::span<const std::string> names, Clr* alternate,
                              Function* tint) = 0;
  virtual Ref<Clr> NewSeparation(std::string_view name, Clr* alternate, Function* tint) = 0;

 private:
  static void FillTables(MethodTables& tables);
};

// Named colorants with their colours in the output space. Names are matched without regard to case
// and white space. A colorant whose first value is negative paints nothing.
class ColorantDBi final : public ColorantDB {
  GCO_CLASS(ColorantDBi, ColorantDB);

 public:
  static constexpr SlotCounts kSlots{COLOR_INSTALL + 1, COLORANT_TABLE_INSTANCE_SLOTS};

  static Ref<ColorantDBi> New(int n_components) { return Make<ColorantDBi>(n_components); }
  explicit ColorantDBi(int n_components);

  // Loads a file into a new database, and installs that in the thread's colour manager.
  static ColorFileResult Install(int n_components, std::string_view path);

  // One colorant to a line: its values, then its name in parentheses.
  ColorFileResult LoadFile(std::string_view path);
  ColorFileResult Load(FFs& file);
  void Save(FFs& file) const;

  // Replaces a colorant of the same name. Another number of values raises RangeCheck.
  void Add(std::string_view name, std::span<const double> values);
  const Colorant* Lookup(std::string_view name) const;

  Ref<Clr> NewDeviceN(std::span<const std::string> names, Clr* alternate, Function* tint) override;
  Ref<Clr> NewSeparation(std::string_view name, Clr* alternate, Function* tint) override;

 private:
  static void FillTables(MethodTables& tables);

  int n_components_ = 0;
  std::map<std::string, Colorant> colorants_;  // by normalised name
};

// Makes no spaces, but records each colorant with its full tint in the alternate space.
class ColorantDBCapture final : public ColorantDB {
  GCO_CLASS(ColorantDBCapture, ColorantDB);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, COLORANT_CAPTURE_INSTANCE_SLOTS};

  // Hosts read and write this layout.
  struct Record {
    double n_values = 0;
    ColorValues values = {};
  };

  static Ref<ColorantDBCapture> New() { return Make<ColorantDBCapture>(); }

  // Records and names keep their addresses.
  Record* Find(std::string_view name);
  Record& Add(std::string_view name);
  // In the order first seen.
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& GetName(int index) const { return entries_[index].name; }
  const Record& Get(int index) const { return entries_[index].record; }

  Ref<Clr> NewDeviceN(std::span<const std::string> names, Clr* alternate, Function* tint) override;
  Ref<Clr> NewSeparation(std::string_view name, Clr* alternate, Function* tint) override;

 private:
  static void FillTables(MethodTables& tables);

  struct Entry {
    std::string name;
    Record record;
  };

  std::deque<Entry> entries_;
  std::map<std::string_view, Record*> by_name_;
};

}  // namespace veltrip

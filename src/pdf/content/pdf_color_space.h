// Turns the names and arrays with which PDF describes colour spaces into Clr objects, and installs
// the spaces that a content stream puts in place of the device ones.
#pragma once

#include <array>

#include "color/color_mgr.h"
#include "pdf/content/pdf_res.h"

namespace veltrip {

// Every space it answers is the caller's own. With `abbreviations` it takes the short names of
// inline images in place of "/Pattern".
class PdfColorSpaceReader {
 public:
  explicit PdfColorSpaceReader(const PdfRes* resources) : resources_(resources) {}

  // Null for a name that is neither built in nor among the resources.
  Ref<Clr> FromName(std::string_view name, bool abbreviations);
  // Never null, and never a Pattern space: those raise SyntaxError, as a malformed space does.
  Ref<Clr> Require(PdfItem* object, bool abbreviations = false);

 private:
  Ref<Clr> FromObject(PdfItem* object, bool abbreviations);
  Ref<Clr> FromArray(PdfArray& array, bool abbreviations);
  Ref<Clr> ReadFamily(PdfArray& array, bool abbreviations);
  Ref<Clr> ReadSeparation(PdfArray& array);
  Ref<Clr> ReadDeviceN(PdfArray& array);
  Ref<Clr> ReadColorants(PdfArray& array, std::span<const std::string> names, const Clr& alternate);
  Ref<Clr> ReadIndexed(PdfArray& array, bool abbreviations);
  Ref<Clr> ReadIccBased(PdfStream& stream);
  bool BlocksIcc() const;

  const PdfRes* resources_ = nullptr;
  int depth_ = 0;
};

// While it lives, /DefaultGray, /DefaultRGB and /DefaultCMYK of a resource set's own dictionary
// stand for the device spaces. Those of the sets further out stay in force.
class DefaultColorSpaces {
 public:
  explicit DefaultColorSpaces(const PdfRes& resources);
  DefaultColorSpaces(const DefaultColorSpaces&) = delete;
  ~DefaultColorSpaces();

 private:
  Ref<ColorMgr> manager_;
  std::array<std::optional<Ref<Clr>>, kDeviceModels.size()> replaced_;
};

}  // namespace veltrip

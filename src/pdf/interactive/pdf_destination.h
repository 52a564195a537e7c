// A place in a document: a page and the way to show it.
#pragma once

#include <span>

#include "geometry/rect.h"
#include "pdf/object/pdf_array.h"

namespace veltrip {

enum class PdfDestinationType { kNone, kXYZ, kFit, kFitH, kFitV, kFitR, kFitB, kFitBH, kFitBV };

struct PdfDestination {
  static constexpr double kNotGiven = -1;

  // From an array, or a name or string that stands for one. The type is kNone unless the page is
  // found.
  static PdfDestination Resolve(PdfDoc& doc, PdfItem* destination);
  // The array for a page. A parameter that is negative or missing is written as null.
  static Ref<PdfArray> MakeArray(PdfDictionary& page, PdfDestinationType type,
                                 std::span<const double> parameters);

  PdfDestinationType type = PdfDestinationType::kNone;
  int page = -1;
  GxRect rect = {kNotGiven, kNotGiven, kNotGiven, kNotGiven};  // left, bottom, right, top
  double zoom = kNotGiven;
};

}  // namespace veltrip

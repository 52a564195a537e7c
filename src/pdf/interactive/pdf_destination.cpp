/*
 * Reads and writes destinations, the arrays that name a page and how to show it. Resolve follows a
 * name or string to its array and Read turns that into a PdfDestination; MakeArray goes the other
 * way. Both directions share the two tables below, so a type's name and the order of its
 * parameters are stated once.
 */
#include "pdf/interactive/pdf_destination.h"

#include "pdf/file/pdf_doc.h"
#include "pdf/interactive/name_table.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

// Follows PdfDestinationType without kNone, so a name sits at its type's value minus one: kFitH is
// 3 and "/FitH" is at 2. kParameters has an empty entry for kNone and is indexed by the value
// itself.
constexpr std::string_view kFitNames[] = {"/XYZ",  "/Fit",  "/FitH",  "/FitV",
                                          "/FitR", "/FitB", "/FitBH", "/FitBV"};
// The parameters of each type, in their order: left, bottom, right, top, zoom.
constexpr std::string_view kParameters[] = {"", "ltz", "", "t", "l", "lbrt", "", "t", "l"};
constexpr int kFirstParameter = 2;

double& Parameter(PdfDestination& destination, char letter) {
  GxRect& rect = destination.rect;
  const std::array fields = {&rect.x0, &rect.y0, &rect.x1, &rect.y1, &destination.zoom};
  // The letter's position is the field's index, so 't' gives 3, which is y1. Other letters must
  // not be passed.
  return *fields[std::string_view("lbrtz").find(letter)];
}

PdfArray* FindArray(PdfDoc& doc, PdfItem* item) {
  if (const PdfName* name = item->AsName()) {
    PdfDictionary* named = doc.GetCatalog() ? doc.GetCatalog()->GetDictionary("/Dests") : nullptr;
    item = named ? named->Find(name->GetText()) : nullptr;
  } else if (PdfString* string = item->AsString()) {
    item = doc.FindName("/Dests", string->GetBytes());
  }
  if (!item) return nullptr;
  // The target may be the array itself or a dictionary that holds it under /D.
  return item->AsDictionary() ? item->AsDictionary()->GetArray("/D") : item->AsArray();
}

PdfDestination Read(PdfDoc& doc, PdfArray& array) {
  PdfDestination destination;
  PdfItem* page = array.GetRaw(0);
  if (!page) return destination;
  // An integer is the page index itself; anything else is looked up by object number.
  destination.page =
      page->AsInteger() ? page->AsInteger()->GetValue() : doc.FindPageByObjNum(page->GetObjNum());
  // An array with only a page keeps that page but has type kNone.
  if (destination.page < 0 || array.Count() < kFirstParameter) return destination;
  destination.type = FindInNameTable<PdfDestinationType>(kFitNames, array.GetName(1));
  for (int index = kFirstParameter;
       const char letter : kParameters[static_cast<size_t>(destination.type)]) {
    // For /FitR with 10 20 30 40 this sets x0, y0, x1 and y1 in turn. A missing zoom becomes 0, a
    // missing coordinate kNotGiven.
    Parameter(destination, letter) =
        array.GetNumberOr(index++, letter == 'z' ? 0 : PdfDestination::kNotGiven);
  }
  return destination;
}

}  // namespace

PdfDestination PdfDestination::Resolve(PdfDoc& doc, PdfItem* destination) {
  return UnlessDamaged([&] {
    PdfArray* array = destination ? FindArray(doc, destination) : nullptr;
    return array ? Read(doc, *array) : PdfDestination();
  });
}

Ref<PdfArray> PdfDestination::MakeArray(PdfDictionary& page, PdfDestinationType type,
                                        std::span<const double> parameters) {
  const auto number = static_cast<size_t>(type);
  RT_ASSERT(number >= 1 && number <= std::size(kFitNames));
  Ref<PdfArray> array = PdfArray::New(page.GetStore());
  array->Append(PdfIndirect::FromObject(page));
  array->PutName(1, kFitNames[number - 1]);
  for (size_t i = 0; i < kParameters[number].size(); ++i) {
    // For kXYZ, the parameters {-1, 700} give null, 700, null: the first is negative and the zoom
    // is missing.
    if (i < parameters.size() && parameters[i] >= 0) {
      array->PutNumber(array->Count(), parameters[i]);
    } else {
      array->PutNull(array->Count());
    }
  }
  return array;
}

}  // namespace veltrip

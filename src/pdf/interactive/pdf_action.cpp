/*
 * Holds a counted reference to an action's dictionary and works out its type once, from /S, when
 * it is constructed.
 */
#include "pdf/interactive/pdf_action.h"

#include "pdf/interactive/name_table.h"
#include "pdf/object/pdf_errors.h"

namespace veltrip {
namespace {

// Follows the order of PdfActionType: "/GoTo" at index 0 gives enumerator 1, kGoTo. A name out of
// step would shift the types after it.
constexpr std::string_view kActionNames[] = {
    "/GoTo",       "/GoToR",      "/GoToE",       "/Launch",    "/Thread",     "/URI",
    "/Sound",      "/Movie",      "/Hide",        "/Named",     "/SubmitForm", "/ResetForm",
    "/ImportData", "/JavaScript", "/SetOCGState", "/Rendition", "/Trans"};

}  // namespace

PdfAction::PdfAction(PdfDictionary& dictionary)
    : dictionary_(&dictionary),
      type_(FindInNameTable<PdfActionType>(
          kActionNames, UnlessDamaged([&] { return dictionary.GetName("/S"); }))) {}

std::optional<PdfAction> PdfAction::New(PdfDictionary* dictionary) {
  return dictionary ? std::optional(PdfAction(*dictionary)) : std::nullopt;
}

}  // namespace veltrip

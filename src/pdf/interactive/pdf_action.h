// What an annotation or an outline item does when it is activated.
#pragma once

#include <optional>

#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

enum class PdfActionType {
  kUnknown,
  kGoTo,
  kGoToR,
  kGoToE,
  kLaunch,
  kThread,
  kURI,
  kSound,
  kMovie,
  kHide,
  kNamed,
  kSubmitForm,
  kResetForm,
  kImportData,
  kJavaScript,
  kSetOCGState,
  kRendition,
  kTrans,
};

class PdfAction {
 public:
  explicit PdfAction(PdfDictionary& dictionary);
  static std::optional<PdfAction> New(PdfDictionary* dictionary);

  PdfActionType GetType() const { return type_; }
  PdfDictionary* GetDictionary() const { return dictionary_.get(); }

 private:
  Ref<PdfDictionary> dictionary_;
  PdfActionType type_ = PdfActionType::kUnknown;
};

}  // namespace veltrip

// The annotations of a page. Those that callers ask for belong to their dictionaries and live as
// long as the document; those that drawing reads live only while the page is drawn, so that a long
// document does not keep every annotation it has shown. An entry that is damaged counts as
// missing: it never fails the page.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "geometry/rect.h"
#include "pdf/interactive/pdf_action.h"
#include "pdf/object/pdf_array.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

class PdfLink;
class PdfPage;

enum class PdfAnnotType {
  kUnknown,
  kText,
  kFreeText,
  kLink,
  kLine,
  kSquare,
  kCircle,
  kHighlight,
  kUnderline,
  kSquiggly,
  kStrikeOut,
  kStamp,
  kInk,
  kPopup,
  kFileAttachment,
  kSound,
  kMovie,
  kWidget,
  kPrinterMark,
  kTrapNet,
  kWatermark,
  k3D,
};

class PdfAnnot : public Generic {
  GCO_CLASS(PdfAnnot, Generic);

 public:
  static constexpr int kInvisible = 1;
  static constexpr int kHidden = 2;
  static constexpr int kPrint = 4;
  static constexpr int kNoRotate = 16;
  static constexpr int kNoView = 32;

  PdfAnnot(int page_index, PdfDictionary& dictionary, PdfAnnotType subtype,
           std::optional<PdfAction> action);

  // Null without a /Subtype, and for one with an action when "PdfLinkAnnotations" is off.
  static PdfAnnot* FromDict(int page_index, PdfDictionary* dictionary);
  // The same, owned by the caller alone unless FromDict has already made it; the dictionary is
  // then not kept loaded.
  static Ref<PdfAnnot> Read(int page_index, PdfDictionary* dictionary);

  PdfDictionary* GetDictionary() const { return dictionary_; }
  int GetPageIndex() const { return page_index_; }
  PdfAnnotType GetSubtype() const { return subtype_; }
  const PdfAction* GetAction() const { return action_ ? &*action_ : nullptr; }
  virtual PdfLink* AsLink() { return nullptr; }

  std::optional<std::string_view> GetNM();
  PdfString* GetContents();
  PdfString* GetTitle();
  // Normalised, in the page's user space.
  std::optional<GxRect> GetRect();
  // The same on the page turned upright, unless the annotation does not rotate with it.
  std::optional<GxRect> GetPageRect();

  int GetFlags();
  bool IsPrintable();
  bool IsViewable();

  // The form to draw: generated for highlights, link borders, fields and free text where the rules
  // ask for it, else the stored normal appearance. Null when there is neither.
  Ref<PdfStream> GetAppearance();
  PdfStream* GetStoredAppearance();

 private:
  static Ref<PdfAnnot> Of(int page_index, PdfDictionary* dictionary, bool lasting);

  PdfDictionary* dictionary_ = nullptr;
  int page_index_ = 0;
  PdfAnnotType subtype_ = PdfAnnotType::kUnknown;
  std::optional<PdfAction> action_;
};

class PdfAnnots final : public Generic {
  GCO_CLASS(PdfAnnots, Generic);

 public:
  enum class Life { kDocument, kOwner };

  PdfAnnots(PdfPage& page, PdfArray& annotations, Life life);

  // Null when the page has no /Annots, or an XFA layout replaces the pages.
  static PdfAnnots* New(PdfPage& page);
  // The same for drawing the page once. The list, and the annotations that it makes, go when the
  // caller lets it go.
  static Ref<PdfAnnots> ForDrawing(PdfPage& page);

  int Count() const { return static_cast<int>(listed_.size()); }
  // Null outside the list and for an entry that is no usable annotation.
  PdfAnnot* Get(int index);
  // By /NM, ignoring case.
  PdfAnnot* FindByName(std::string_view name);
  void Purge();

 private:
  PdfPage* page_ = nullptr;
  PdfArray* annotations_ = nullptr;
  std::vector<int> listed_;  // indices into the array
  Life life_ = Life::kDocument;
  std::vector<Ref<PdfAnnot>> owned_;  // by index into listed_, for Life::kOwner
};

}  // namespace veltrip

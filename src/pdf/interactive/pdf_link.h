// An annotation that points somewhere: at a page, another file, an embedded file or a URI.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pdf/interactive/pdf_annot.h"
#include "pdf/interactive/pdf_destination.h"

namespace veltrip {

class PdfLink final : public PdfAnnot {
  GCO_CLASS(PdfLink, PdfAnnot);

 public:
  // As the annotation or its action gives them; at least one is set.
  struct Targets {
    Ref<PdfItem> destination = nullptr;
    Ref<PdfItem> file = nullptr;  // a file specification, or the URI
    Ref<PdfStream> embedded_file = nullptr;
  };

  enum class DestinationState { kPageNotFound = -1, kNone, kResolved };

  PdfLink(int page_index, PdfDictionary& dictionary, PdfAnnotType subtype,
          std::optional<PdfAction> action, Targets targets);

  // Null for an annotation that points nowhere. With `lasting`, the link belongs to its
  // dictionary, as PdfAnnot::FromDict has it; else to the caller alone.
  static Ref<PdfLink> New(int page_index, PdfDictionary& dictionary, PdfAnnotType subtype,
                          const std::optional<PdfAction>& action, bool lasting);

  PdfLink* AsLink() override { return this; }
  // The file name or URI.
  std::optional<std::string_view> GetTarget() const;

  DestinationState HasDestination();
  PdfDestinationType GetDestinationType() { return GetDestination().type; }
  // Resolved in the link's own document on first use, since drawing a link never needs it.
  const PdfDestination& GetDestination();
  // Resolves it anew, in the document that the link leads to.
  bool ResolveDestination(PdfDoc& doc);

  bool HasEmbeddedFile() const { return targets_.embedded_file != nullptr; }
  Ref<FFs> OpenEmbeddedFile();

  bool IsURI() const;
  bool IsMap() const;
  std::optional<std::string_view> GetURIBase() const;

 private:
  void ReadFileSpecification();

  Targets targets_;
  std::optional<std::string> target_;
  std::optional<PdfDestination> destination_;
};

}  // namespace veltrip

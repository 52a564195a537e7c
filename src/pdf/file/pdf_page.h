// One page: its inherited attributes, boxes, resources and content.
// A PdfPage belongs to its page dictionary and lives as long as the document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "geometry/matrix.h"
#include "geometry/rect.h"
#include "pdf/object/pdf_dictionary.h"
#include "stream/ffs.h"

namespace veltrip {

enum class PgExtType { kMediaBox, kCropBox, kBleedBox, kArtBox, kTrimBox };

// US Letter: the box of a page that gives none.
inline constexpr GxRect kPdfDefaultPageBox = {0, 0, 612, 792};

class PdfPage final : public Generic {
  GCO_CLASS(PdfPage, Generic);

 public:
  enum class Compression { kNone, kFlate };

  struct DefaultSpace {
    GxMatrix matrix;  // from user space to the upright page with its crop box at the origin
    GxRect box;       // the crop box, unrotated, moved to the origin
  };

  explicit PdfPage(PdfDictionary& dictionary);

  // The page of a page dictionary; null for null.
  static PdfPage* New(PdfDictionary* dictionary);
  // A new numbered page that is in no page tree yet.
  static PdfPage* NewBlank(PdfDoc& doc, const GxRect& media_box = kPdfDefaultPageBox);

  PdfDictionary* GetDictionary() const { return dictionary_; }
  PdfDoc* GetDoc() const { return dictionary_->GetDoc(); }
  // -1 when the page is not in the page tree.
  int GetIndex();
  PdfItem* GetInherited(std::string_view key);

  // Normalised, and multiplied by /UserUnit. Where one of media box and crop box holds the other,
  // the larger is the media box. The other three kinds fall back on the crop box.
  GxRect GetBox(PgExtType kind);
  void SetMediaBox(const GxRect& box);
  // In degrees, 0 to 359.
  int GetRotation() const { return rotation_; }
  double GetUserUnit();
  DefaultSpace GetDefaultMatrix();

  // Null when there are none; raises SyntaxError when they are no dictionary.
  PdfDictionary* GetResources();
  // See PdfDictionary::AddResource.
  std::string AddResource(std::string_view category, PdfItem& object);

  // The decoded content streams, one after the other; null when the page has none.
  Ref<FFs> OpenContents();
  // Each answers a stream to write new content to. The content stays in memory.
  Ref<FFs> ReplaceContents(Compression compression = Compression::kNone);
  Ref<FFs> AppendContents(Compression compression = Compression::kNone);
  Ref<FFs> PrependContents(Compression compression = Compression::kNone);

  // Call when the page has been drawn. A long document may then drop all companions and every
  // object that no one holds a Ref to.
  void Unload();

 private:
  std::optional<GxRect> ReadBox(PgExtType kind);
  PdfArray& EnsureContentsArray();

  PdfDictionary* dictionary_ = nullptr;
  Ref<PdfDictionary> resources_;
  int rotation_ = 0;
};

}  // namespace veltrip

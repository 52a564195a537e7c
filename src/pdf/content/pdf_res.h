// The resources of a running content stream, chained to those of the stream around it.
// What is made from a resource is kept on its PDF object, and so shared by all who reach it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "color/clr.h"
#include "font/fnt.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

class PdfPage;
class PdfPattern;
class PdfShade;

// The dictionaries and streams of one category in a resource dictionary, less the damaged ones.
std::vector<PdfDictionary*> PDF_ListResources(PdfDictionary& resources, std::string_view category);

// An XObject's stream, known to be an image or a form.
class PdfXObject {
 public:
  // Nothing for a PostScript XObject; SyntaxError for any other type.
  static std::optional<PdfXObject> Of(PdfStream& stream);

  PdfStream& GetStream() const { return stream_; }
  PdfStream* AsImage() const { return is_image_ ? &stream_ : nullptr; }
  PdfStream* AsForm() const { return is_image_ ? nullptr : &stream_; }

 private:
  PdfXObject(PdfStream& stream, bool is_image) : stream_(stream), is_image_(is_image) {}

  PdfStream& stream_;
  bool is_image_;
};

class PdfRes {
 public:
  // Both are borrowed, and may be null.
  explicit PdfRes(PdfDictionary* dictionary, const PdfRes* parent = nullptr);
  static PdfRes NewForPage(PdfPage& page);

  // The colour spaces are the caller's own. Without resources only the built-in names are known.
  // Takes the abbreviations of inline images too. Raises for anything that is no colour space.
  static Ref<Clr> ColorSpaceFromObject(const PdfRes* resources, PdfItem& object);
  // Null for an unknown name.
  static Ref<Clr> ColorSpaceByName(const PdfRes* resources, std::string_view name);
  // Null for a composite font without a descendant.
  static Ref<Fnt> FontFromDict(PdfDictionary& dictionary);

  PdfDictionary* GetDictionary() const { return dictionary_; }
  // Of a page: its crop box and rotation.
  std::optional<GxRect> GetBBox() const;
  int GetRotation() const;
  // The setting "PdfBlockICC", as it was when the outermost set was made.
  bool BlocksIcc() const { return blocks_icc_; }

  // The resource of a category such as "/Font", here or further out; null when there is none.
  PdfItem* Lookup(std::string_view category, std::string_view name) const;
  PdfDictionary* LookupDict(std::string_view category, std::string_view name) const;
  PdfStream* LookupStream(std::string_view category, std::string_view name) const;
  PdfDictionary* LookupProperties(std::string_view name) const;

  std::optional<PdfXObject> GetXObject(std::string_view name) const;
  // Helvetica stands in for a name that is not there.
  Ref<Fnt> GetFont(std::string_view name) const;
  // These raise "invalidresource" for a name that is not there, and give null for what is unusable.
  Ref<PdfPattern> GetPattern(std::string_view name) const;
  Ref<PdfShade> GetShading(std::string_view name) const;

 private:
  PdfDictionary& Require(std::string_view category, std::string_view name) const;

  PdfDictionary* dictionary_ = nullptr;
  const PdfRes* parent_ = nullptr;
  PdfPage* page_ = nullptr;
  bool blocks_icc_ = false;
  mutable Ref<PdfDictionary> stand_in_font_;  // only the outermost set has one
};

}  // namespace veltrip

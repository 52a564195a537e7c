/*
 * Turns a stream's /Filter and /DecodeParms into a stack of FFs objects. The two entries are first
 * paired by position into stages, then each stage's name is looked up in a table, whose function
 * wraps the chain built so far and hands back the new outermost layer. A function refuses by
 * returning null, which the final loop turns into SyntaxError. With [/ASCII85Decode /FlateDecode],
 * ASCII85 wraps the data and Flate wraps that, so reading undoes ASCII85 first and writing applies
 * it last.
 */
#include "pdf/object/filter_chain.h"

#include <algorithm>
#include <vector>

#include "codec/filter/ffs_85.h"
#include "codec/filter/ffs_ccitt.h"
#include "codec/filter/ffs_flate.h"
#include "codec/filter/ffs_hex.h"
#include "codec/filter/ffs_jpx.h"
#include "codec/filter/ffs_lzw.h"
#include "codec/filter/ffs_predictor.h"
#include "codec/filter/ffs_rlc.h"
#include "codec/format/ffs_jpeg.h"
#include "jbig2/ffs_jbig2.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

constexpr std::string_view kJBig2Name = "/JBIG2Decode";

// One filter of a stream.
struct Stage {
  int Int(std::string_view key, int fallback) const {
    return parameters ? parameters->GetInt(key, fallback) : fallback;
  }
  bool Bool(std::string_view key, bool fallback) const {
    return parameters ? parameters->GetBool(key, fallback) : fallback;
  }

  // These are borrowed from the stream's dictionary, so a list of stages must not outlive it or be
  // kept across a change to it.
  PdfStream* stream = nullptr;
  std::string_view name;
  // Null when the filter has no dictionary of parameters; Int and Bool then answer their fallback.
  PdfDictionary* parameters = nullptr;
};

// Only an inline image may shorten its keys.
PdfItem* FindEntry(PdfStream& stream, std::string_view key, std::string_view abbreviation) {
  PdfItem* value = stream.Find(key);
  return !value && stream.IsInline() ? stream.Find(abbreviation) : value;
}

// A single value counts as an array of one.
PdfItem* ElementOf(PdfItem* list, int index) {
  PdfArray* array = list ? list->AsArray() : nullptr;
  // The bound is tested here because Get raises RangeCheck outside the array, while the loop in
  // ListStages needs a null to stop.
  if (array) return index < array->Count() ? array->Get(index) : nullptr;
  return index == 0 ? list : nullptr;
}

// An absent /Filter, or one that is neither name nor array, gives no stages, and the data then
// passes unfiltered.
std::vector<Stage> ListStages(PdfStream& stream) {
  std::vector<Stage> stages;
  PdfItem* names = FindEntry(stream, "/Filter", "/F");
  if (!names || !(names->AsName() || names->AsArray())) return stages;
  PdfItem* all_parameters = FindEntry(stream, "/DecodeParms", "/DP");
  for (int index = 0; PdfItem* name = ElementOf(names, index); ++index) {
    // Get turns a gap in the array into a null object, so a gap ends here as an error instead of
    // cutting the list short.
    if (!name->AsName()) ERR_Raise(PdfException::SyntaxError);
    // Parameters go with a filter by index: one dictionary beside two filters belongs to the
    // first, and the second gets null.
    PdfItem* parameters = ElementOf(all_parameters, index);
    stages.push_back(
        {&stream, name->AsName()->GetText(), parameters ? parameters->AsDictionary() : nullptr});
  }
  return stages;
}

// Puts the predictor on the caller's side of the compressor, so it is undone after decompression
// and applied before compression. A null chain, from a codec that did not open, is passed on.
Ref<FFs> WithPredictor(const Stage& stage, Ref<FFs> chain, StreamMode mode) {
  const int predictor = stage.Int("/Predictor", 1);
  if (!chain || predictor <= 1) return chain;
  const PredictorLayout layout = {stage.Int("/Columns", 1), stage.Int("/Colors", 1),
                                  stage.Int("/BitsPerComponent", 8)};
  if (layout.columns < 0 || layout.colors < 0 || layout.bits_per_component < 0) return nullptr;
  return FFS_OpenPredictor(std::move(chain), predictor, layout, mode);
}

Ref<FFs> OpenHex(const Stage&, Ref<FFs> chain, StreamMode mode) {
  return FFsHex::Open(std::move(chain), mode);
}

Ref<FFs> Open85(const Stage&, Ref<FFs> chain, StreamMode mode) {
  return FFs85::Open(std::move(chain), mode);
}

Ref<FFs> OpenRunLength(const Stage&, Ref<FFs> chain, StreamMode mode) {
  return FFsRlc::Open(std::move(chain), 0, mode);
}

Ref<FFs> OpenLzw(const Stage& stage, Ref<FFs> chain, StreamMode mode) {
  const bool early_change = stage.Int("/EarlyChange", 1) != 0;
  return WithPredictor(stage, FFsLzw::Open(std::move(chain), mode, early_change), mode);
}

Ref<FFs> OpenFlate(const Stage& stage, Ref<FFs> chain, StreamMode mode) {
  return WithPredictor(stage, FFsFlate::Open(std::move(chain), mode), mode);
}

Ref<FFs> OpenFax(const Stage& stage, Ref<FFs> chain, StreamMode mode) {
  CcittParams params = {.Uncompressed = stage.Bool("/Uncompressed", false),
                        .K = stage.Int("/K", 0),
                        .EndOfLine = stage.Bool("/EndOfLine", false),
                        .EncodedByteAlign = stage.Bool("/EncodedByteAlign", false),
                        .Columns = stage.Int("/Columns", CcittParams::kDefaultColumns),
                        .Rows = stage.Int("/Rows", 0),
                        .EndOfBlock = stage.Bool("/EndOfBlock", true),
                        .BlackIs1 = stage.Bool("/BlackIs1", false)};
  // Without /Rows the image's own height serves: /Height 2200 gives 2200 rows. If that is absent
  // too, the count stays 0.
  if (params.Rows == 0) params.Rows = PDF_ToInt(FindEntry(*stage.stream, "/Height", "/H"), 0);
  return FFsCcitt::Open(std::move(chain), params, mode);
}

Ref<FFs> OpenJpeg(const Stage& stage, Ref<FFs> chain, StreamMode mode) {
  static constexpr std::pair<std::string_view, int> kComponents[] = {
      {"/DeviceGray", 1}, {"/DeviceRGB", 3}, {"/DeviceCMYK", 4}};
  // Reading passes zeros for the size and components, whereas writing takes them from the
  // dictionary, so /Width, /Height and /ColorSpace must be set before the filter is opened.
  if (mode == FFS_READ) return FFsJpeg::Open(std::move(chain), 0, 0, 0, mode);
  PdfStream& image = *stage.stream;
  for (const auto& [space, components] : kComponents) {
    if (image.GetName("/ColorSpace") != space) continue;
    return FFsJpeg::Open(std::move(chain), image.GetInt("/Width", 0), image.GetInt("/Height", 0),
                         components, mode);
  }
  return nullptr;
}

// An image is decoded once it knows its colour space, if its dictionary gives one, and the detail
// that the page needs of it.
Ref<FFs> OpenJpx(const Stage& stage, Ref<FFs> chain, StreamMode mode) {
  if (mode != FFS_READ) return nullptr;
  if (stage.stream) return FFsJpx::OpenDeferred(std::move(chain));
  return FFsJpx::Open(std::move(chain), mode);
}

// The bytes that an image reads from its data, as far as its dictionary tells.
uint64_t ImageBytes(const Stage& stage) {
  constexpr int kMaxBitsPerSample = 16;
  if (!stage.stream) return UINT64_MAX;
  const int width = PDF_ToInt(FindEntry(*stage.stream, "/Width", "/W"), 0);
  const int height = PDF_ToInt(FindEntry(*stage.stream, "/Height", "/H"), 0);
  const int bits = PDF_ToInt(FindEntry(*stage.stream, "/BitsPerComponent", "/BPC"), 1);
  if (width <= 0 || height <= 0) return UINT64_MAX;
  // Widened to 64 bits before multiplying: the largest width at 16 bits times the largest height
  // stays just below 2^63 bytes. A width of 10 at 1 bit takes (10 + 7) / 8 = 2 bytes a row, so 3
  // rows take 6.
  const uint64_t row_bits = uint64_t{static_cast<uint32_t>(width)} *
                            static_cast<uint32_t>(std::clamp(bits, 1, kMaxBitsPerSample));
  return (row_bits + 7) / 8 * static_cast<uint32_t>(height);
}

Ref<FFs> OpenJBig2(const Stage& stage, Ref<FFs> chain, StreamMode mode) {
  PdfStream* globals = stage.parameters ? stage.parameters->GetStream("/JBIG2Globals") : nullptr;
  // Globals that had globals of their own could lead in a circle.
  const auto is_jbig2 = [](const Stage& other) { return other.name == kJBig2Name; };
  // One level is enough to test: filtering a globals stream that lacks this filter cannot lead
  // back to this function.
  if (mode != FFS_READ || (globals && std::ranges::any_of(ListStages(*globals), is_jbig2))) {
    return nullptr;
  }
  // The temporary that OpenRead returns lives until the end of this statement, so the plain
  // pointer stays valid throughout the call.
  return FFsJBig2::Open(std::move(chain), globals ? globals->OpenRead().get() : nullptr,
                        ImageBytes(stage));
}

// `open` takes over the chain and answers null when it cannot serve the mode or the parameters.
struct FilterKind {
  std::string_view name;
  std::string_view abbreviation;
  Ref<FFs> (*open)(const Stage&, Ref<FFs>, StreamMode);
};

constexpr FilterKind kFilters[] = {
    {"/FlateDecode", "/Fl", OpenFlate},   {"/DCTDecode", "/DCT", OpenJpeg},
    {"/ASCIIHexDecode", "/AHx", OpenHex}, {"/ASCII85Decode", "/A85", Open85},
    {"/LZWDecode", "/LZW", OpenLzw},      {"/RunLengthDecode", "/RL", OpenRunLength},
    {"/CCITTFaxDecode", "/CCF", OpenFax}, {kJBig2Name, "", OpenJBig2},
    {"/JPXDecode", "", OpenJpx},
};

Ref<FFs> OpenFilter(const Stage& stage, Ref<FFs> chain, StreamMode mode) {
  for (const FilterKind& filter : kFilters) {
    if (stage.name == filter.name || stage.name == filter.abbreviation) {
      return filter.open(stage, std::move(chain), mode);
    }
  }
  return nullptr;
}

}  // namespace

Ref<FFs> PDF_OpenFilters(PdfStream& stream, Ref<FFs> data, StreamMode mode) {
  for (const Stage& stage : ListStages(stream)) {
    data = OpenFilter(stage, std::move(data), mode);
    if (!data) ERR_Raise(PdfException::SyntaxError);
  }
  return data;
}

}  // namespace veltrip

// `filter`: makes a file that decodes what it reads from a source, or encodes for a target.
#include <algorithm>

#include "codec/filter/ffs_85.h"
#include "codec/filter/ffs_ccitt.h"
#include "codec/filter/ffs_flate.h"
#include "codec/filter/ffs_hex.h"
#include "codec/filter/ffs_lzw.h"
#include "codec/filter/ffs_predictor.h"
#include "codec/filter/ffs_rlc.h"
#include "codec/format/ffs_jpeg.h"
#include "ps/core/context.h"
#include "ps/io/ffs_eexec.h"
#include "ps/io/ffs_proc.h"
#include "ps/io/ffs_ps_string.h"
#include "ps/io/ffs_rsd.h"
#include "ps/io/ffs_sub.h"
#include "ps/io/ps_file.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

// The upper bound for `Colors` when encoding; the lower one is 1.
constexpr int kMaxJpegComponents = 4;
constexpr int kTiffPredictor = 2;
// Predictor values from here up are accepted, as is 2; those from 3 to 9 are refused.
constexpr int kFirstPngPredictor = 10;

// All that one filter is made from.
struct FilterRequest {
  // The fallback also serves when the filter was given no dictionary at all.
  int32_t Int(std::string_view key, int32_t fallback) const {
    return parameters ? parameters->GetInt(key, fallback) : fallback;
  }
  bool Bool(std::string_view key, bool fallback) const {
    return parameters ? parameters->GetBool(key, fallback) : fallback;
  }

  Ref<FFs> file;
  StreamMode mode = FFS_READ;
  // Not owned: the dictionary has to live until `open` returns. `Filter` sees to that by leaving
  // it on the operand stack until then.
  const PsDict* parameters = nullptr;
  // Deepest first, as they lie on the stack.
  std::span<const PsObject> operands;  // those that only this filter takes
  size_t room = kReadAllLimit;         // the most that a filter may hold of its data
};

// One row of the filter table. `open` also serves as an identity, since code compares it with
// `FILTER_Reusable` to recognize that filter.
struct FilterKind {
  std::string_view name;
  StreamMode mode;
  Ref<FFs> (*open)(const FilterRequest&);  // null when the stream refuses
};

// Declared early because `FILTER_Reusable` looks up other filters in a table that itself refers to
// `FILTER_Reusable`.
const FilterKind& FILTER_Lookup(const PsObject& name);

// The one place where a null result from `open` turns into `ioerror`, so the opening functions can
// simply pass null on.
Ref<FFs> FILTER_Create(const FilterKind& kind, const FilterRequest& request) {
  Ref<FFs> filter = kind.open(request);
  if (!filter) ERR_Raise(PSE::ioerror);
  return filter;
}

// For filters that take no parameters. The mode picks the direction, so one class serves the
// decoding and the encoding entry.
template <typename Filter>
Ref<FFs> OpenPlain(const FilterRequest& request) {
  return Filter::Open(request.file, request.mode);
}

Ref<FFs> FILTER_Predictor(Ref<FFs> decoder, const FilterRequest& request) {
  // A decoder that failed to open is handed back as null for `FILTER_Create` to report. When
  // encoding, the predictor entry is ignored.
  if (!decoder || request.mode != FFS_READ) return decoder;
  const int32_t predictor = request.Int("Predictor", 1);
  // A value of 1, also the default, means no prediction, and the decoder is returned without a
  // wrapper.
  if (predictor <= 1) return decoder;
  const PredictorLayout layout{.columns = request.Int("Columns", 1),
                               .colors = request.Int("Colors", 1),
                               .bits_per_component = request.Int("BitsPerComponent", 8)};
  // The smallest of the three shows whether one of them is negative.
  if (std::min({layout.columns, layout.colors, layout.bits_per_component}) < 0 ||
      (predictor != kTiffPredictor && predictor < kFirstPngPredictor)) {
    ERR_Raise(PSE::typecheck);
  }
  return FFS_OpenPredictor(std::move(decoder), predictor, layout);
}

Ref<FFs> FILTER_Lzw(const FilterRequest& request) {
  const bool early_change = request.Int("EarlyChange", 1) != 0;
  // The predictor wraps the decoder, so it works on data that is already decompressed.
  return FILTER_Predictor(FFsLzw::Open(request.file, request.mode, early_change), request);
}

Ref<FFs> FILTER_Flate(const FilterRequest& request) {
  return FILTER_Predictor(OpenPlain<FFsFlate>(request), request);
}

Ref<FFs> FILTER_RunLength(const FilterRequest& request) {
  // Only the encoder takes a record size from the stack; the decoder has no operand and passes 0.
  const int32_t record_size = request.operands.empty() ? 0 : request.operands[0].AsInt();
  if (record_size < 0) ERR_Raise(PSE::rangecheck);
  return FFsRlc::Open(request.file, record_size, request.mode);
}

Ref<FFs> FILTER_Ccitt(const FilterRequest& request) {
  const CcittParams params{.Uncompressed = request.Bool("Uncompressed", false),
                           .K = request.Int("K", 0),
                           .EndOfLine = request.Bool("EndOfLine", false),
                           .EncodedByteAlign = request.Bool("EncodedByteAlign", false),
                           .Columns = request.Int("Columns", CcittParams::kDefaultColumns),
                           .Rows = request.Int("Rows", 0),
                           .EndOfBlock = request.Bool("EndOfBlock", true),
                           .BlackIs1 = request.Bool("BlackIs1", false)};
  if (params.Rows < 0) ERR_Raise(PSE::typecheck);
  return FFsCcitt::Open(request.file, params, request.mode);
}

Ref<FFs> FILTER_DctDecode(const FilterRequest& request) {
  // Size and color count are given as 0 when decoding, and the dictionary is not consulted.
  return FFsJpeg::Open(request.file, 0, 0, 0, FFS_READ);
}

Ref<FFs> FILTER_DctEncode(const FilterRequest& request) {
  const int32_t columns = request.Int("Columns", 0);
  const int32_t rows = request.Int("Rows", 0);
  const int32_t colors = request.Int("Colors", 0);
  // The fallback of 0 fails this test, so all three entries are required, and `Colors` must be
  // from 1 to 4.
  if (std::min({columns, rows, colors}) < 1 || colors > kMaxJpegComponents)
    ERR_Raise(PSE::typecheck);
  return FFsJpeg::Open(request.file, columns, rows, colors, FFS_WRITE);
}

Ref<FFs> FILTER_SubFile(const FilterRequest& request) {
  // The short form gives count and marker as operands; the other form reads both from the
  // dictionary.
  const bool is_short_form = !request.operands.empty();
  const int32_t count = is_short_form ? request.operands[0].AsInt() : request.Int("EODCount", -1);
  // This also covers a missing dictionary: `Int` then returns -1 and the error is raised here. The
  // line below uses `parameters` without a test, so this check has to stay ahead of it.
  if (count < 0) ERR_Raise(PSE::typecheck);
  const std::optional<ByteSpan> marker =
      is_short_form ? request.operands[1].AsString() : request.parameters->GetString("EODString");
  if (!marker) ERR_Raise(PSE::typecheck);
  return FFsSub::Open(request.file, count, AsText(*marker));
}

Ref<FFs> FILTER_Null(const FilterRequest& request) { return FFsSub::OpenWriter(request.file); }

Ref<FFs> FILTER_Encrypted(const FilterRequest& request) { return FFsEExec::Open(request.file); }

// An entry that holds either one value or an array of them.
std::span<const PsObject> ListOf(const PsDict* parameters, std::string_view key) {
  const PsObject* value = parameters ? parameters->Find(key) : nullptr;
  // A missing dictionary, a missing key and a null value all count as an empty list.
  if (!value || value->IsNull()) return {};
  // A single value is seen as a list of one. Either way the span points into the dictionary's own
  // data and holds only while that is unchanged.
  return value->IsArray() ? value->AsArray() : std::span(value, 1);
}

Ref<FFs> FILTER_Reusable(const FilterRequest& request) {
  // Copies, since opening a filter may call a procedure that changes the dictionary.
  const auto copy = [](std::span<const PsObject> list) {
    return std::vector(list.begin(), list.end());
  };
  const std::vector<PsObject> names = copy(ListOf(request.parameters, "Filter"));
  const std::vector<PsObject> parameters = copy(ListOf(request.parameters, "DecodeParms"));

  Ref<FFs> source = request.file;
  // Each filter reads from the one before it: with ASCIIHexDecode and LZWDecode in that order, the
  // hex digits are decoded first and the LZW decoder reads the result.
  for (size_t i = 0; i < names.size(); ++i) {
    const FilterKind& kind = FILTER_Lookup(names[i]);
    // Only decoders can be chained, since the chain is there to be read.
    if (kind.mode != FFS_READ) ERR_Raise(PSE::ioerror);
    if (kind.open == FILTER_Reusable) continue;  // its dictionary could be this one again
    // Parameters go with filters by index. A list that is too short, or an entry that is no
    // dictionary, leaves that filter with its defaults.
    const bool has_parameters = i < parameters.size() && parameters[i].IsDict();
    // The request carries no operands, so a SubFileDecode in the chain has to find its count and
    // marker in its dictionary.
    source =
        FILTER_Create(kind, {source, FFS_READ, has_parameters ? &parameters[i].AsDict() : nullptr});
  }
  // `room` limits how much the reusable stream may hold.
  return FFsRsd::Open(*source, request.room);
}

// Names are matched exactly. The mode is the direction in which the filter's own file is used:
// decoders are read and encoders are written.
constexpr FilterKind kFilters[] = {
    {"ASCIIHexDecode", FFS_READ, OpenPlain<FFsHex>},
    {"ASCIIHexEncode", FFS_WRITE, OpenPlain<FFsHex>},
    {"ASCII85Decode", FFS_READ, OpenPlain<FFs85>},
    {"ASCII85Encode", FFS_WRITE, OpenPlain<FFs85>},
    {"LZWDecode", FFS_READ, FILTER_Lzw},
    {"LZWEncode", FFS_WRITE, FILTER_Lzw},
    {"RunLengthDecode", FFS_READ, FILTER_RunLength},
    {"RunLengthEncode", FFS_WRITE, FILTER_RunLength},
    {"CCITTFaxDecode", FFS_READ, FILTER_Ccitt},
    {"CCITTFaxEncode", FFS_WRITE, FILTER_Ccitt},
    {"DCTDecode", FFS_READ, FILTER_DctDecode},
    {"DCTEncode", FFS_WRITE, FILTER_DctEncode},
    {"FlateDecode", FFS_READ, FILTER_Flate},
    {"FlateEncode", FFS_WRITE, FILTER_Flate},
    {"SubFileDecode", FFS_READ, FILTER_SubFile},
    {"NullEncode", FFS_WRITE, FILTER_Null},
    {"EncryptDecode", FFS_READ, FILTER_Encrypted},
    {"ReusableStreamDecode", FFS_READ, FILTER_Reusable},
};

const FilterKind& FILTER_Lookup(const PsObject& name) {
  const auto* kind = std::ranges::find(kFilters, name.AsName().text, &FilterKind::name);
  if (kind == std::end(kFilters)) ERR_Raise(PSE::undefined);
  return *kind;
}

// How many operands lie between the parameter dictionary and the name.
size_t OwnOperandCount(const FilterKind& kind, OStack& operands) {
  if (kind.name == "RunLengthEncode") return 1;
  // The name is at 0, so a string at 1 is the marker of the short form, with the count beneath it.
  return kind.name == "SubFileDecode" && operands[1].IsString() ? 2 : 0;
}

Ref<FFs> FILTER_Source(PsiContext& ctx, const PsObject& source, StreamMode mode) {
  const bool decodes = mode == FFS_READ;
  // A procedure, a string or a file can stand at the far end; what is neither of the first two is
  // treated as a file and checked for the direction needed.
  if (source.IsProcedure()) return FFsProc::New(ctx, source, mode);
  if (source.IsString())
    return decodes ? FFsPsString::NewOnce(source) : FFsPsString::NewTarget(source);
  return decodes ? &PSFILE_CheckRead(source.AsFile()) : &PSFILE_CheckWrite(source.AsFile());
}

void Filter(PsiContext& ctx) {
  OStack& operands = ctx.operands;
  const FilterKind& kind = FILTER_Lookup(operands[0]);
  const size_t own_count = OwnOperandCount(kind, operands);
  // `Top` includes the name, and `first` cuts it off. For the short SubFileDecode, `Top(3)` is
  // count, marker, name, and the filter gets count and marker.
  FilterRequest request{.mode = kind.mode,
                        .operands = operands.Top(own_count + 1).first(own_count),
                        .room = std::min(kReadAllLimit, ctx.vm.Room())};
  // Begins just beneath the filter's own operands. An optional dictionary moves it one deeper, so
  // that it ends at the source.
  size_t depth = own_count + 1;
  if (operands[depth].IsDict()) request.parameters = &operands[depth++].AsDict();
  const PsObject source = operands[depth];
  request.file = FILTER_Source(ctx, source, kind.mode);

  // A filter must not outlast what it reads or writes; a reusable stream has read it all.
  const bool is_tied = (source.Level() > 0 || source.IsArray()) && kind.open != FILTER_Reusable;
  // A tied filter is put in local memory whatever the current allocation mode; the others follow
  // that mode.
  const VmSpace space = is_tied ? VmSpace::kLocal : VmSpace::kCurrent;
  // The filter is created before anything is removed, so a failure leaves the operands in place.
  // With the short SubFileDecode and no dictionary, `depth` is 3 and four operands are replaced.
  operands.Replace(depth + 1, ctx.vm.NewFile(FILTER_Create(kind, request), space));
}

constexpr PsOperator kOperators[] = {{"filter", Filter}};

}  // namespace

PsOperatorTable OPFILTER_Operators() { return kOperators; }

}  // namespace veltrip

// The first byte picks a filter and the second its parameters. The rest is decoded as it is, and
// also encoded and decoded again, which must give it back.
#include "codec/filter/ffs_base64.h"
#include "filter_choices.h"
#include "pdf/object/pdf_objects.h"
#include "stream/ffs_buf.h"
#include "stream/services.h"
#include "support.h"
#include "support/pdf_builder.h"

namespace veltrip::fuzz {
namespace {

std::string ChooseParameters(uint8_t choice) {
  constexpr int kPredictors[] = {1, 1, 2, 12};
  const auto flag = [choice](int bit) { return choice >> bit & 1 ? "true" : "false"; };
  return Format(
      "/Predictor %d /Colors %d /BitsPerComponent %d /Columns %d /EarlyChange %d /K %d /EndOfLine "
      "%s "
      "/EncodedByteAlign %s /EndOfBlock %s /BlackIs1 %s",
      kPredictors[choice % 4], choice % 3 + 1, 1 << choice % 5, 8 * (choice % 7 + 1),
      choice / 4 % 2, choice % 5 - 2, flag(4), flag(5), flag(6), flag(7));
}

void CheckRoundTrip(PdfDoc& doc, PdfStream& model, std::string_view data) {
  const Ref<PdfStream> stream = PdfDeferredStream::New(&doc);
  for (const PdfDictionary::Entry& entry : model.Entries()) stream->Put(entry.key, entry.value);
  stream->OpenWrite()->PutString(data);
  const Buffer<uint8_t> decoded = stream->ReadAll();
  // Filters that work on rows complete or drop the last.
  const size_t common = std::min(decoded.size(), data.size());
  constexpr size_t kLongestRow = 512;
  RT_ASSERT(AsText(decoded).starts_with(data.substr(0, common)) &&
            data.size() - common < kLongestRow);
}

}  // namespace

void FuzzOne(std::string_view input) {
  if (input.size() < 2) return;
  const std::string_view filter =
      kFilterChoices[static_cast<uint8_t>(input[0]) % kFilterChoices.size()];
  const std::string_view data = input.substr(2);
  const std::string entries =
      Format("/Filter %s /DecodeParms <<%s>>", filter, ChooseParameters(input[1]));
  const Ref<PdfDoc> doc = OpenDocument(PdfOnePageText("", {PdfStreamText(entries, data)}));
  PdfStream& stream = *doc->Get(4)->AsStream();
  Attempt([&] { Drain(stream.OpenRead()); });
  Drain(FFsBase64::OpenVariant(FFsBuf::New(data), FFS_READ, true));
  CheckRoundTrip(*doc, stream, data);
}

}  // namespace veltrip::fuzz

#include "api/postscript_source.h"

#include <utility>

#include "color/color_mgr.h"
#include "ps/interpreter.h"
#include "ps/io/dsc_sniff.h"
#include "ps/io/ps_input.h"
#include "stream/ffs_mask.h"
#include "stream/services.h"

namespace veltrip {

PostScriptSource PostScriptSource::OfFile(std::string name, Ref<PsPag> index) {
  PostScriptSource source;
  source.file_name_ = std::move(name);
  source.index_ = std::move(index);
  source.ReadDocumentBox(FFS_Open(source.file_name_));
  return source;
}

PostScriptSource PostScriptSource::OfStream(Ref<FFs> stream) {
  PostScriptSource source;
  source.stream_ = std::move(stream);
  // A stream that fails will do so again when it runs, where the error can be reported.
  if (!rt_seh_filter([&] { source.index_ = PsPag::New(*source.stream_); })) {
    source.ReadDocumentBox(source.stream_);
  }
  return source;
}

// A print job's box tells where its marks lie, and its paper is where a printer puts them.
void PostScriptSource::ReadDocumentBox(const Ref<FFs>& document) {
  paper_ = PSUTIL_GetPaper(document);
  if (paper_ || (index_ && index_->DocumentBox())) return;
  document_box_ = PSUTIL_GetPageBBox(document);
}

std::optional<GxRect> PostScriptSource::PageBox(int page) const {
  if (paper_) return paper_;
  const std::optional<GxRect> box =
      index_ ? index_->PageBox(std::min(page, index_->PageCount() - 1) + 1) : std::nullopt;
  return box ? box : document_box_;
}

void PostScriptSource::InstallEmbeddedProfile() const {
  Ref<ColorProfile> profile = PSUTIL_ReadICCProfile(FFS_Open(file_name_));
  const ColorModel model =
      profile ? DeviceModelOf(profile->GetNComponents()) : ColorModel::kUnknown;
  if (model == ColorModel::kUnknown) return;
  WarnOnError(
      [&] { ColorMgr::Current().SetProfile(ColorStage::kInput, model, kAllColorModes, profile); });
}

bool PostScriptSource::IsProgram(PsiContext& ctx) const {
  constexpr size_t kStartSize = 4096;
  std::string start(kStartSize + 1, '\0');
  const auto error = rt_seh_filter([&] {
    Ref<FFs> input = !stream_ ? FFS_Open(file_name_)
                     : IsSeekable()
                         ? FFsMask::New(stream_, 0, std::max<int64_t>(stream_->Length(), 0))
                         : nullptr;
    Ref<FFs> program = input ? PSIO_OpenInput(std::move(input)) : nullptr;
    start.resize(program ? program->Read(AsWritableBytes(start)) : 0);
  });
  if (error || start.empty()) return true;  // the run will say what is wrong
  const bool whole = start.size() <= kStartSize;
  start.resize(std::min(start.size(), kStartSize));
  return PSI_IsProgram(ctx, AsBytes(start), whole);
}

Ref<FFs> PostScriptSource::OpenStream(PsiJob& job) {
  if (!stream_) return nullptr;
  stream_used_ = true;
  // The interpreter closes what it is given, so a stream that may be needed again stays behind a
  // window.
  Ref<FFs> input = stream_;
  if (IsSeekable()) {
    const int64_t length = stream_->Length();
    input = FFsMask::New(stream_, 0, length >= 0 ? length : INT64_MAX);
  }
  PsInputOptions options;
  options.on_copies = [&job](int copies) { job.copies = copies; };
  Ref<FFs> program = input ? PSIO_OpenInput(std::move(input), options) : nullptr;
  if (!program) ERR_Raise(Error::DataError);
  return program;
}

}  // namespace veltrip

#include "ps/io/ps_file.h"

#include <algorithm>

#include "platform/file.h"
#include "ps/io/ps_input.h"
#include "ps/io/ps_pag.h"
#include "runtime/settings.h"
#include "runtime/text.h"
#include "stream/ffs_std.h"
#include "stream/search_path.h"

namespace veltrip {
namespace {

struct AccessString {
  std::string_view text;
  StreamMode mode;
};

constexpr AccessString kAccessStrings[] = {
    {"r", FFS_READ},
    {"w", FFS_WRITE},
    {"a", FFS_WRITE | FFS_APPEND},
    {"r+", FFS_READ | FFS_WRITE},
    {"w+", FFS_READ | FFS_WRITE | FFS_CREATE},
    {"a+", FFS_READ | FFS_WRITE | FFS_APPEND},
};

struct SpecialFile {
  std::string_view name;
  Ref<FFs> PsiContext::*stream;  // null for a file without one
};

constexpr SpecialFile kSpecialFiles[] = {
    {"%stdin", &PsiContext::standard_input},
    {"%stdout", &PsiContext::standard_output},
    {"%stderr", &PsiContext::standard_error},
    {"%statementedit", nullptr},
    {"%lineedit", nullptr},
};

bool HasZeroByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// A directory, a device or a pipe; opening the last could block for ever.
bool IsSpecialFile(const std::string& path) {
  return platform::FileExists(path) && !platform::IsRegularFile(path);
}

// Where a job's name for a file that it changes leads: directly inside the extra directory.
std::string ConfinedPath(const PsiContext& ctx, const std::string& name) {
  const std::string& directory = ctx.options.extra_directory;
  if (directory.empty() || HasZeroByte(name)) ERR_Raise(PSE::invalidfileaccess);
  const std::optional<std::string> path = FFS_ReplaceDir(directory, name);
  if (!path) ERR_Raise(PSE::invalidfileaccess);
  return *path;
}

// A job made on another machine names directories that are not here, so the bare name is tried too.
Ref<FFs> FindHereOrByBareName(const std::string& name) {
  if (Ref<FFs> stream = PSFILE_Find(name)) return stream;
  const std::optional<std::string_view> bare_name = FFS_FileName(name);
  return bare_name ? PSFILE_Find(std::string(*bare_name)) : nullptr;
}

Ref<FFs> OpenDocument(PsiContext& ctx, PsInputOptions options) {
  const PsiDocument& document = ctx.document;
  if (document.page_index) {
    options.page = document.selected_page + 1;
    options.page_index = document.page_index.get();
  }
  return PSIO_OpenInputFile(document.name, options, ctx.options.progress,
                            ctx.options.progress_data);
}

}  // namespace

void PSFILE_InitStandardFiles(PsiContext& ctx) {
  ctx.standard_input = FFsStd::Stdin();
  ctx.standard_error = FFsStd::Stderr();
  ctx.standard_output = ctx.standard_error;
  if (ini_GetBool("PSIstdout", true)) ctx.standard_output = FFsStd::Stdout();
}

void PSFILE_CloseStandardFiles(PsiContext& ctx) {
  ctx.standard_input = ctx.standard_output = ctx.standard_error = nullptr;
}

std::string PSFILE_Name(const PsObject& string) {
  const std::string_view bytes = AsText(string.AsString());
  if (FindByteOrderMark(bytes) == ByteOrderMark::kNone) return std::string(bytes);
  return Utf16ToUtf8(DecodeMarkedUtf16(bytes));
}

Ref<FFs> PSFILE_Find(const std::string& name) {
  if (HasZeroByte(name)) return nullptr;
  const std::string path =
      platform::IsRegularFile(name) ? name : FFS_ApplySearchPath(name).value_or(name);
  return IsSpecialFile(path) ? nullptr : FFsOS::Open(path, FFS_READ);
}

PsObject PSFILE_Open(PsiContext& ctx, const std::string& name, std::string_view access) {
  const auto* how = std::ranges::find(kAccessStrings, access, &AccessString::text);
  if (how == std::end(kAccessStrings)) ERR_Raise(PSE::invalidfileaccess);
  const auto* special = std::ranges::find(kSpecialFiles, name, &SpecialFile::name);
  if (special != std::end(kSpecialFiles)) {
    return PsVm::BorrowedFile(special->stream ? (ctx.*special->stream).get() : nullptr);
  }

  Ref<FFs> stream;
  if (how->mode == FFS_READ) {
    stream = FindHereOrByBareName(name);
  } else if (const std::string path = ConfinedPath(ctx, name); !IsSpecialFile(path)) {
    stream = FFsOS::Open(path, how->mode);
  }
  if (!stream) ERR_Raise(PSE::undefinedfilename);
  return ctx.vm.NewFile(std::move(stream));
}

void PSFILE_Delete(PsiContext& ctx, const std::string& name) {
  if (!platform::RemoveFile(ConfinedPath(ctx, name))) ERR_Raise(PSE::undefinedfilename);
}

void PSFILE_Rename(PsiContext& ctx, const std::string& old_name, const std::string& new_name) {
  if (!platform::RenameFile(ConfinedPath(ctx, old_name), ConfinedPath(ctx, new_name))) {
    ERR_Raise(PSE::undefinedfilename);
  }
}

Ref<FFs> PSIO_OpenRunFile(PsiContext& ctx, const std::string& name) {
  const PsInputOptions options{.on_copies = [&job = ctx.job](int copies) { job.copies = copies; }};
  Ref<FFs> program;
  if (!name.empty() && name == ctx.document.name) {
    program = OpenDocument(ctx, options);
  } else if (Ref<FFs> file = FindHereOrByBareName(name)) {
    program = PSIO_OpenInput(std::move(file), options);
  }
  if (!program) ERR_Raise(PSE::undefinedfilename);
  return program;
}

void PSFILE_Close(PsiContext& ctx, FFs& stream) {
  if (ctx.standard_input == &stream) return;
  if (ctx.standard_output == &stream || ctx.standard_error == &stream) return stream.Flush();
  // Some streams would still deliver what they have buffered.
  const ScopeExit drop_input([&] { stream.ReadPtr = nullptr; });
  stream.Close();
}

FFs& PSFILE_CheckRead(FFs* stream) {
  if (!stream) ERR_Raise(PSE::ioerror);
  if (!stream->IsRead()) ERR_Raise(PSE::invalidfileaccess);
  return *stream;
}

FFs& PSFILE_CheckWrite(FFs* stream) {
  if (!stream || !stream->IsOpen()) ERR_Raise(PSE::ioerror);
  if (!stream->IsWrite()) ERR_Raise(PSE::invalidfileaccess);
  return *stream;
}

void PSFILE_WriteStdout(PsiContext& ctx, std::string_view text) {
  ctx.standard_output->PutString(text);
  ctx.standard_output->Flush();
}

bool PSFILE_OfferFile(PsiContext& ctx, std::string_view name) {
  if (!ctx.device.caps.run_files) return false;
  DvStringArgs args{.text = name};
  if (ctx.device.Send(DvRequest::kRunFile, args) != DvAnswer::kDone) return false;
  ++ctx.job.files_taken_by_driver;
  return true;
}

bool PSFILE_OfferExecFile(PsiContext& ctx, FFs* stream) {
  auto* file = Cast<FFsOS>(stream);
  return file && file->Tell() == 0 && PSFILE_OfferFile(ctx, file->Name());
}

}  // namespace veltrip

/*
 * Turns the file names that a job gives into streams, and decides which files it may read or
 * change. Reading by name goes through FindReadable, which asks the places set by
 * PSFILE_PermitReading, so that must run first. Other modes, deletion and renaming go through
 * ConfinedPath, which ties them to the extra directory. A Lookup keeps a refusal apart from a
 * plain miss until RequireFound turns either into its error. The standard streams belong to the
 * context, and jobs only borrow them.
 */
#include "ps/io/ps_file.h"

#include <algorithm>
#include <vector>

#include "platform/file.h"
#include "platform/process.h"
#include "ps/io/ps_input.h"
#include "ps/io/ps_pag.h"
#include "runtime/settings.h"
#include "runtime/text.h"
#include "stream/ffs_buf.h"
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
  bool input;                    // opened only for reading; otherwise only for writing
};

constexpr SpecialFile kSpecialFiles[] = {
    {"%stdin", &PsiContext::standard_input, true},
    {"%stdout", &PsiContext::standard_output, false},
    {"%stderr", &PsiContext::standard_error, false},
    {"%statementedit", nullptr, true},
    {"%lineedit", nullptr, true},
};

bool HasZeroByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// A directory, a device or a pipe; opening the last could block for ever.
bool IsSpecialFile(const std::string& path) {
  // A path where nothing exists is not special, so that writing can create a file there.
  return platform::FileExists(path) && !platform::IsRegularFile(path);
}

// Where a job's name for a file that it changes leads: directly inside the extra directory, and
// not out of it through a link.
std::string ConfinedPath(const PsiContext& ctx, const std::string& name) {
  const std::string& directory = ctx.options.extra_directory;
  // Without an extra directory every change is refused. System calls end a name at a zero byte, so
  // the name checked would not be the name used.
  if (directory.empty() || HasZeroByte(name)) ERR_Raise(PSE::invalidfileaccess);
  const std::optional<std::string> path = FFS_ReplaceDir(directory, name);
  if (!path || !PSFILE_IsWithin(PSFILE_Location(*path), platform::ResolvedPath(directory)))
    ERR_Raise(PSE::invalidfileaccess);
  return *path;
}

// The directories in which a relative name is looked for, in order: the working directory (""),
// the search path, newest first, and the library's resources.
std::vector<std::string> LookupDirectories() {
  std::vector<std::string> directories;
  for (size_t index = 0; const std::optional<std::string_view> directory = FFS_GetSearchPath(index);
       ++index) {
    directories.emplace_back(*directory);
  }
  // Put in last and then reversed: search directories A and B, oldest first, give "", B, A and
  // then the resources.
  directories.emplace_back("");
  std::ranges::reverse(directories);
  directories.push_back(platform::ResourceDirectory());
  return directories;
}

// A file that the job may read, or why there is none.
struct Lookup {
  Ref<FFs> stream;
  bool refused = false;  // the name leads out of the places where the job may read
};

Lookup OpenIfReadable(const PsiContext& ctx, const std::string& path) {
  if (!ctx.readable.Names(path)) return {.refused = true};
  const std::string location = PSFILE_Location(path);
  if (!ctx.readable.Contains(location)) return {.refused = true};
  if (!platform::IsRegularFile(location)) return {};
  // Opens the resolved location, which is what was checked, and not the name as written.
  return {.stream = FFsOS::Open(location, FFS_READ)};
}

// An absolute name is judged where it leads. A relative one is looked for in each directory where
// the job may read, and is refused only when it leads out of one of them.
Lookup FindReadable(const PsiContext& ctx, const std::string& name) {
  if (name.empty() || HasZeroByte(name)) return {};
  if (IsAbsolutePath(name)) return OpenIfReadable(ctx, name);
  Lookup result;
  for (const std::string& directory : LookupDirectories()) {
    const std::string place = directory.empty() ? "." : directory;
    // A directory that the job may not read is passed over without counting as a refusal.
    if (!ctx.readable.Names(place) || !ctx.readable.Contains(PSFILE_Location(place))) continue;
    Lookup found = OpenIfReadable(ctx, FFS_MakePath(directory, name));
    if (found.stream) return found;
    result.refused |= found.refused;
  }
  return result;
}

// A job made on another machine names directories that are not here, so the bare name is tried too.
Lookup FindHereOrByBareName(const PsiContext& ctx, const std::string& name) {
  Lookup found = FindReadable(ctx, name);
  if (found.stream) return found;
  if (const std::optional<std::string_view> bare_name = FFS_FileName(name)) {
    if (Lookup by_bare_name = FindReadable(ctx, std::string(*bare_name)); by_bare_name.stream)
      return by_bare_name;
  }
  // The first result decides the error, so a refusal of the full name is not hidden by a miss of
  // the bare one.
  return found;
}

Ref<FFs> RequireFound(Lookup found) {
  if (!found.stream) ERR_Raise(found.refused ? PSE::invalidfileaccess : PSE::undefinedfilename);
  return std::move(found.stream);
}

Ref<FFs> OpenDocument(PsiContext& ctx, PsInputOptions options) {
  const PsiDocument& document = ctx.document;
  if (document.page_index) {
    // Page numbers in the options start at 1: selected page 0 is asked for as 1.
    options.page = document.selected_page + 1;
    options.page_index = document.page_index.get();
  }
  return PSIO_OpenInputFile(document.name, options, ctx.options.progress,
                            ctx.options.progress_data);
}

}  // namespace

void PSFILE_InitStandardFiles(PsiContext& ctx) {
  // Without standard input the job gets an empty buffer, and so meets the end of the data at once.
  ctx.standard_input =
      ctx.options.standard_input ? Ref<FFs>(FFsStd::Stdin()) : Ref<FFs>(FFsBuf::New(ByteView()));
  ctx.standard_error = FFsStd::Stderr();
  ctx.standard_output = ctx.standard_error;
  if (ini_GetBool("PSIstdout", true)) ctx.standard_output = FFsStd::Stdout();
}

void PSFILE_CloseStandardFiles(PsiContext& ctx) {
  ctx.standard_input = ctx.standard_output = ctx.standard_error = nullptr;
}

// Names with a byte order mark are decoded as UTF-16 and become UTF-8; the bytes of others are
// kept unchanged.
std::string PSFILE_Name(const PsObject& string) {
  const std::string_view bytes = AsText(string.AsString());
  if (FindByteOrderMark(bytes) == ByteOrderMark::kNone) return std::string(bytes);
  return Utf16ToUtf8(DecodeMarkedUtf16(bytes));
}

void PSFILE_PermitReading(PsiContext& ctx, std::span<const std::string> host_files) {
  constexpr char kSeparator = ':';
  const PsiOptions& options = ctx.options;
  ReadablePlaces& places = ctx.readable;
  // Makes each call replace the earlier permissions instead of adding to them.
  places.Clear();
  places.Permit(platform::ResourceDirectory());
  places.Permit(ctx.document.name);
  for (const std::string& file : host_files) places.Permit(file);
  places.Permit(options.search_directories.empty() ? platform::EnvironmentVariable("PSI_PATH")
                                                   : options.search_directories);
  places.Permit(options.extra_directory);
  const std::string named = ini_GetString("PSIPermittedPaths").value_or("");
  for (size_t start = 0; start <= named.size();) {
    // "a:b" gives "a" from 0 to 1 and "b" from 2 to 3; `start` is then 4 and the loop ends. An
    // empty setting still passes on one empty name.
    const size_t end = std::min(named.find(kSeparator, start), named.size());
    places.Permit(named.substr(start, end - start));
    start = end + 1;
  }
}

Ref<FFs> PSFILE_Find(const PsiContext& ctx, const std::string& name) {
  return FindReadable(ctx, name).stream;
}

PsObject PSFILE_Open(PsiContext& ctx, const std::string& name, std::string_view access) {
  const auto* how = std::ranges::find(kAccessStrings, access, &AccessString::text);
  if (how == std::end(kAccessStrings)) ERR_Raise(PSE::invalidfileaccess);
  const auto* special = std::ranges::find(kSpecialFiles, name, &SpecialFile::name);
  if (special != std::end(kSpecialFiles)) {
    const bool reads = (how->mode & FFS_READ) != 0;
    // Input files take "r" alone; output files take the modes without reading, "w" and "a".
    if (special->input ? how->mode != FFS_READ : reads) ERR_Raise(PSE::invalidfileaccess);
    // Borrowed, since the context holds the standard streams. The two editing files come without a
    // stream.
    return PsVm::BorrowedFile(special->stream ? (ctx.*special->stream).get() : nullptr);
  }

  // Only plain "r" searches. "r+" can change the file, so it is confined like the writing modes.
  if (how->mode == FFS_READ) return ctx.vm.NewFile(RequireFound(FindHereOrByBareName(ctx, name)));
  Ref<FFs> stream;
  // A special file leaves the stream null, which raises the same error as a failed opening.
  if (const std::string path = ConfinedPath(ctx, name); !IsSpecialFile(path))
    stream = FFsOS::Open(path, how->mode);
  if (!stream) ERR_Raise(PSE::undefinedfilename);
  return ctx.vm.NewFile(std::move(stream));
}

void PSFILE_Delete(PsiContext& ctx, const std::string& name) {
  if (!platform::RemoveFile(ConfinedPath(ctx, name))) ERR_Raise(PSE::undefinedfilename);
}

void PSFILE_Rename(PsiContext& ctx, const std::string& old_name, const std::string& new_name) {
  // Either name can raise an error before anything is renamed.
  if (!platform::RenameFile(ConfinedPath(ctx, old_name), ConfinedPath(ctx, new_name))) {
    ERR_Raise(PSE::undefinedfilename);
  }
}

Ref<FFs> PSIO_OpenRunFile(PsiContext& ctx, const std::string& name) {
  // The callback holds a reference into `ctx`, so it must not be called after the context is gone.
  const PsInputOptions options{.on_copies = [&job = ctx.job](int copies) { job.copies = copies; }};
  Ref<FFs> program;
  // The empty test keeps an unnamed document from matching an empty name. A match skips the lookup
  // and brings in the selected page.
  if (!name.empty() && name == ctx.document.name) {
    program = OpenDocument(ctx, options);
  } else {
    program = PSIO_OpenInput(RequireFound(FindHereOrByBareName(ctx, name)), options);
  }
  if (!program) ERR_Raise(PSE::undefinedfilename);
  return program;
}

void PSFILE_Close(PsiContext& ctx, FFs& stream) {
  // The standard streams are shared through the context, so they stay open here; output is only
  // flushed.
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
  // The count rises only once the driver has answered that the file is done.
  if (ctx.device.Send(DvRequest::kRunFile, args) != DvAnswer::kDone) return false;
  ++ctx.job.files_taken_by_driver;
  return true;
}

bool PSFILE_OfferExecFile(PsiContext& ctx, FFs* stream) {
  auto* file = Cast<FFsOS>(stream);
  // The driver is given a name and not a position, so only a disk file still at its start is
  // offered.
  return file && file->Tell() == 0 && PSFILE_OfferFile(ctx, file->Name());
}

}  // namespace veltrip

// Opens every PDF file of the folders given and reads all it holds: the page count, each page's
// boxes, then each numbered object and the decoded data of each stream. Prints one line for each
// file and the totals; an error that a file raises is counted, and the walk goes on.
//
//   walk_documents [--quiet] FOLDER...
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/file/pdf_doc.h"
#include "pdf/file/pdf_page.h"
#include "pdf/object/pdf_stream.h"
#include "pdf/pdf.h"
#include "runtime/error.h"
#include "veltrip/veltrip.h"

namespace veltrip {
namespace {

constexpr size_t kMaxStreamBytes = 64 << 20;  // a bomb is read this far, no further
constexpr PgExtType kBoxes[] = {PgExtType::kMediaBox, PgExtType::kCropBox, PgExtType::kBleedBox,
                                PgExtType::kArtBox, PgExtType::kTrimBox};

struct Counts {
  int documents = 0;
  int opened = 0;
  int64_t pages = 0;
  int64_t boxes = 0;
  int64_t objects = 0;
  int64_t streams = 0;
  int64_t stream_bytes = 0;
  int64_t errors = 0;
  std::string first_error;  // its code and where it was raised

  // Sums the numbers but leaves first_error alone, so that line appears under a single file's
  // counts and not under a folder's.
  void Add(const Counts& other) {
    documents += other.documents;
    opened += other.opened;
    pages += other.pages;
    boxes += other.boxes;
    objects += other.objects;
    streams += other.streams;
    stream_bytes += other.stream_bytes;
    errors += other.errors;
  }
};

// Runs one step; an error raised is counted, not passed on.
template <typename Step>
bool Attempt(Counts& counts, Step step) {
  const auto error = rt_seh_filter(step);
  if (!error) return true;
  // The count is tested before it grows, so just the first error of a file leaves its text.
  if (counts.errors++ == 0)
    counts.first_error = error->code + " (" + error->file + ":" + std::to_string(error->line) + ")";
  return false;
}

void WalkPages(Pdf& pdf, Counts& counts) {
  int page_count = 0;
  // Without a page count there is nothing to loop over; the caller still goes on to the objects.
  if (!Attempt(counts, [&] { page_count = pdf.GetPageCount(); })) return;
  counts.pages += page_count;
  for (int page = 0; page < page_count; ++page) {
    for (const PgExtType kind : kBoxes) {
      // Each box is tried by itself: a page with one box that raises adds 4 to boxes and 1 to
      // errors.
      if (Attempt(counts, [&] { pdf.GetPageBox(page, kind); })) ++counts.boxes;
    }
    Attempt(counts, [&] { pdf.GetPageRotation(page); });
  }
}

void ReadStream(PdfStream& stream, Counts& counts) {
  // Both counters change after Skip has returned, so a stream that fails while it is read adds an
  // error but neither bytes nor a stream. A null reader adds nothing.
  Attempt(counts, [&] {
    const Ref<FFs> data = stream.OpenRead();
    if (!data) return;
    counts.stream_bytes += static_cast<int64_t>(data->Skip(kMaxStreamBytes));
    ++counts.streams;
  });
}

void WalkObjects(PdfDoc& doc, Counts& counts) {
  const uint32_t last = doc.GetMaxObjNum();
  for (uint32_t number = 1; number <= last; ++number) {
    // A plain pointer, which holds no reference; Unload therefore comes after the stream has been
    // read.
    PdfItem* object = nullptr;
    // A number that yields null is passed over uncounted, while one that raises adds an error.
    if (!Attempt(counts, [&] { object = doc.Get(number); }) || !object) continue;
    ++counts.objects;
    if (PdfStream* stream = object->AsStream()) ReadStream(*stream, counts);
    Attempt(counts, [&] { doc.Unload(number); });
  }
}

Counts WalkFile(const std::filesystem::path& path) {
  Counts counts;
  // Set before the file is opened, so a file that fails to open still shows as documents 1 opened
  // 0.
  counts.documents = 1;
  Ref<Pdf> pdf;
  if (!Attempt(counts, [&] { pdf = Pdf::OpenFile(path.string()); }) || !pdf) return counts;
  counts.opened = 1;
  WalkPages(*pdf, counts);
  WalkObjects(*pdf->GetDoc(), counts);
  return counts;
}

// Rules out three extensions instead of asking for one: a name without an extension passes, while
// `page.PNG` is lowered to .png and skipped.
bool IsDocument(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char
  // parameter above.
  return extension != ".png" && extension != ".md" && extension != ".txt";
}

void Print(const char* name, const Counts& counts) {
  std::printf(
      "%s: documents %d opened %d pages %lld boxes %lld objects %lld streams %lld (%lld bytes)"
      " errors %lld\n",
      name, counts.documents, counts.opened, static_cast<long long>(counts.pages),
      static_cast<long long>(counts.boxes), static_cast<long long>(counts.objects),
      static_cast<long long>(counts.streams), static_cast<long long>(counts.stream_bytes),
      static_cast<long long>(counts.errors));
  if (!counts.first_error.empty()) std::printf("  first error: %s\n", counts.first_error.c_str());
  std::fflush(stdout);
}

}  // namespace
}  // namespace veltrip

int main(int argc, char** argv) {
  using namespace veltrip;
  GCO_Init();
  ERR_SetWarningHandler([](const char*, const char*, int32_t) {});
  bool quiet = false;
  Counts total;
  for (int i = 1; i < argc; ++i) {
    // Arguments are taken in order, so --quiet affects the folders that follow it.
    if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
      continue;
    }
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(argv[i])) {
      // Takes the folder's own entries and does not descend into subfolders.
      for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
        if (entry.is_regular_file() && IsDocument(entry.path())) files.push_back(entry.path());
    } else {
      // A path that is no folder is taken whatever its extension.
      files.emplace_back(argv[i]);
    }
    // The directory iterator promises no order; sorting keeps the output of two runs comparable.
    std::sort(files.begin(), files.end());
    Counts folder;
    for (const auto& file : files) {
      // The name is flushed before the walk begins, so after a crash the output still ends with
      // the file being read.
      if (!quiet) std::printf("%s ... ", file.filename().c_str()), std::fflush(stdout);
      const Counts counts = WalkFile(file);
      if (!quiet) Print("", counts);
      folder.Add(counts);
    }
    Print(argv[i], folder);
    total.Add(folder);
  }
  // Each document was held by a local of WalkFile, which has let go of it before the runtime ends
  // here.
  GCO_Done();
  return 0;
}

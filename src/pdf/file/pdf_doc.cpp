// Opening a document, and the cache of its objects.
#include "pdf/file/pdf_doc.h"

#include "color/color_mgr.h"
#include "pdf/file/object_stream.h"
#include "pdf/file/page_tree.h"
#include "pdf/file/pdf_layers.h"
#include "pdf/file/pdf_sec.h"
#include "pdf/file/xref_loader.h"
#include "pdf/file/xref_repair.h"
#include "pdf/object/pdf_parser.h"
#include "platform/heap.h"
#include "runtime/memory.h"
#include "runtime/scope.h"
#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kHeaderReach = 1023;
constexpr int kFirstRefusedVersion = 0x200;
// More than this between a trailer and "startxref" suggests that other files follow the first.
constexpr int64_t kMaxTrailerGap = 1024;
constexpr int kMaxReferenceChain = 32;
constexpr int64_t kCacheBudget = 24 << 20;
// What the library's blocks may gain between two trims. Fonts, colour spaces and other companions
// cost far more than the objects they are made from, so the weight alone lets a long job hold much.
constexpr int64_t kHeapBudget = 8 << 20;

// A guess at the memory that an object takes, with what will be made from it. Images are decoded
// anew whenever they are drawn; other streams may be fonts or profiles, which stay in memory.
int64_t EstimateWeight(PdfItem& object) {
  constexpr int64_t kElementWeight = 128;
  constexpr int64_t kExpansion = 2;
  if (PdfArray* array = object.AsArray()) return kElementWeight * (array->Count() + 1);
  PdfDictionary* dictionary = object.AsDictionary();
  const int64_t weight = kElementWeight * (dictionary ? 2 * dictionary->Count() + 1 : 1);
  PdfStream* stream = object.AsStream();
  return stream && !stream->GetRaw("/Width") ? weight + kExpansion * stream->GetLength() : weight;
}

// The record of an error, as if it had been raised here.
ErrorRecord ErrorOf(ErrorCode code, std::string_view message,
                    SourceLocation where = SourceLocation::Here()) {
  return *rt_seh_filter([&] { ERR_RaiseMsg(code, message, where); });
}

}  // namespace

std::optional<PdfHeader> PDF_FindHeader(FFs& file) {
  if (!file.Seek(0)) ERR_RaiseMsg(Error::IOError, "Seek Failure in PdfDoc_GetVersion");
  std::array<uint8_t, kHeaderReach> bytes = {};
  const std::string_view text = AsText(ByteView(bytes).first(file.Read(bytes)));
  constexpr std::string_view kMark = "%PDF-";
  size_t start = text.find(kMark);
  size_t mark = start;
  if (start == std::string_view::npos) {
    start = text.find("%!PS-Adobe-");
    mark = text.find(" PDF-", start);
  }
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(mark + kMark.size());
  const std::optional<int> major = ParseInt(TakeUntil(rest, '.'));
  const std::optional<int> minor = ParseInt(rest);
  if (!major || !minor || *major < 0 || *minor < 0) return std::nullopt;
  return PdfHeader{SaturateCast<int>(int64_t{*major} * 256 + *minor), static_cast<int64_t>(start)};
}

bool PDF_BeginsAsPdf(FFs& file) {
  constexpr std::string_view kMark = "%PDF";
  std::array<uint8_t, kHeaderReach> bytes = {};
  const std::string_view text =
      file.Seek(0) ? AsText(ByteView(bytes).first(file.Read(bytes))) : std::string_view();
  const size_t start = text.find_first_not_of(std::string_view("\0\t\n\f\r ", 6));
  return start != std::string_view::npos && text.substr(start).starts_with(kMark);
}

PdfDoc::PdfDoc(Ref<FFs> file, PdfHeader header, const PdfServices* services)
    : file_(std::move(file)),
      header_(header),
      services_(services),
      object_streams_(std::make_unique<PdfObjStmCache>()) {}

PdfDoc::~PdfDoc() { Reset(); }

Ref<PdfDoc> PdfDoc::Open(Ref<FFs> stream, const PdfDocOptions& options) {
  if (!stream || !stream->IsRandom()) return nullptr;
  std::optional<ErrorRecord> refusal;
  const ScopeExit report([&] {
    if (options.refusal && refusal && UnlessDamaged([&] { return PDF_BeginsAsPdf(*stream); })) {
      *options.refusal = std::move(refusal);
    }
  });
  const std::optional<PdfHeader> header = UnlessDamaged([&] { return PDF_FindHeader(*stream); });
  if (!header || header->version >= kFirstRefusedVersion) {
    refusal = ErrorOf(PDE::VersionError, "this version of PDF is not supported");
    return nullptr;
  }
  Ref<PdfDoc> doc = Make<PdfDoc>(stream, *header, options.services);
  refusal = doc->Load(options.may_repair);
  return refusal ? nullptr : doc;
}

Ref<PdfDoc> PdfDoc::OpenFile(const std::string& path, const PdfDocOptions& options) {
  return Open(FFS_Open(path), options);
}

std::optional<ErrorRecord> PdfDoc::Load(const std::function<bool(FFs&)>& may_repair) {
  Reset();
  if (UnlessDamaged([&] { return LoadCrossReference(may_repair != nullptr); })) return {};
  Reset();
  if (may_repair && !may_repair(*file_)) return ErrorOf(PDE::Failure, "read as several files");
  bool repaired = false;
  std::optional<ErrorRecord> error = rt_seh_filter([&] { repaired = Repair(); });
  if (error && error->code == Error::Abort) rt_RethrowException(*error);
  if (!error && !repaired) error = ErrorOf(PdfException::SyntaxError, "no catalog with pages");
  return error;
}

bool PdfDoc::LoadCrossReference(bool distrust_gap) {
  XrefLoader::Result result = XrefLoader(*this, xref_, header_.offset).Load();
  if (distrust_gap && result.gap > kMaxTrailerGap) return false;
  trailer_ = std::move(result.trailer);
  LoadSecurity();
  // With cross-reference streams the catalog is likely to be in an enciphered object stream.
  return (trailer_->AsStream() && NeedsPassword()) || FindCatalog();
}

// A file cut short, or saved half-way, may have lost its trailers but kept its catalog.
bool PdfDoc::Repair() {
  XrefRepair repair(*this, xref_);
  trailer_ = repair.Scan(header_.offset);
  if (trailer_) LoadSecurity();
  repair.ListObjectStreams();
  if (trailer_ && (UnlessDamaged([this] { return FindCatalog(); }) || NeedsPassword())) {
    return true;
  }
  trailer_ = repair.TrailerOfCatalog();
  return trailer_ && FindCatalog();
}

void PdfDoc::LoadSecurity() {
  if (security_) return;
  security_ = PdfSec::New(*trailer_);
  if (security_) security_->Authenticate("");
}

bool PdfDoc::FindCatalog() {
  PdfDictionary* pages = trailer_->GetDictionary("/Root/Pages");
  catalog_ = pages ? trailer_->GetDictionary("/Root") : nullptr;
  if (!catalog_) return false;
  catalog_->Keep();
  pages->Keep();
  if (security_) return true;
  const auto producer = UnlessDamaged([this] { return trailer_->GetString("/Info/Producer"); });
  if (producer && producer->starts_with("Mac OS X 10.6.")) producer_flag_ = -1;
  return true;
}

// The file and the security handler, with the key it may have, stay.
void PdfDoc::Reset() {
  xfa_ = nullptr;
  ForEachContainer(&PdfSmart::DropCompanions);
  ForEachContainer(&PdfSmart::DropCompanionsAndWrappers);
  layers_ = nullptr;
  pages_ = nullptr;
  catalog_ = nullptr;
  trailer_ = nullptr;
  metadata_.reset();
  added_.clear();
  object_streams_->Clear();
  loaded_numbers_.clear();
  xref_ = {};
}

PdfItem* PdfDoc::GetLoaded(uint32_t number) {
  if (number & kPdfAddedObjectBit) {
    const size_t index = number & ~kPdfAddedObjectBit;
    return index < added_.size() ? added_[index].get() : nullptr;
  }
  const XRefEntry* entry = xref_.FindRead(number);
  return entry ? entry->object.get() : nullptr;
}

PdfItem* PdfDoc::Get(int64_t number) {
  if (number < 0 || number > INT32_MAX) ERR_Raise(PdfException::RangeCheck);
  PdfItem* object = GetStored(static_cast<uint32_t>(number));
  for (int steps = 0; object && object->AsIndirect(); ++steps) {
    object = steps < kMaxReferenceChain ? GetStored(object->GetObjNum()) : nullptr;
  }
  return object;
}

PdfItem* PdfDoc::GetStored(uint32_t number) {
  if (PdfItem* object = GetLoaded(number)) return object;
  XRefEntry* entry = number != 0 ? xref_.Find(number) : nullptr;
  if (!entry) return nullptr;
  LoadEntry(number, *entry);
  return entry->object.get();
}

void PdfDoc::LoadEntry(uint32_t number, XRefEntry& entry) {
  if (entry.Has(XRefEntry::kLoading))
    ERR_RaiseMsg(PdfException::SyntaxError, "an object is needed to load itself");
  const NestingGuard guard(Depth(), PdfParser::kMaxDepth, PdfException::SyntaxError);
  entry.Mark(XRefEntry::kLoading, true);
  const ScopeExit loaded([&entry] { entry.Mark(XRefEntry::kLoading, false); });
  if (entry.kind() == XRefEntry::Kind::kInFile) {
    entry.object = ReadFromFile(number, entry.offset());
  } else if (entry.kind() == XRefEntry::Kind::kInObjectStream) {
    PdfItem* container = GetStored(entry.object_stream());
    if (!container || !container->AsStream()) ERR_Raise(PdfException::SyntaxError);
    entry.object = object_streams_->Get(*container->AsStream()).GetObject(number, entry.offset());
  }
  if (!entry.object) return;
  loaded_numbers_.push_back(number);
  cache_weight_ += EstimateWeight(*entry.object);
}

Ref<PdfItem> PdfDoc::ReadFromFile(uint32_t number, int64_t offset) {
  if (!file_->Seek(offset)) ERR_RaiseMsg(Error::IOError, "Seek Failure in PdfDoc_Get");
  PdfParser parser(this, *file_);
  const std::optional<PdfObjectId> id = parser.ReadHead();
  if (!id || id->number != number) ERR_Raise(PdfException::SyntaxError);
  return parser.ReadBody(*id);
}

void PdfDoc::Unload(uint32_t number) {
  XRefEntry* entry = xref_.FindRead(number);
  if (entry && !entry->Has(XRefEntry::kWasUnloaded) && Release(*entry)) {
    entry->Mark(XRefEntry::kWasUnloaded, true);
  }
}

bool PdfDoc::Release(XRefEntry& entry) {
  const PdfItem* object = entry.object.get();
  if (!object || object->IsKept() || object->IsChanged() || object->RefCount() > 1) return false;
  entry.object = nullptr;
  return true;
}

PdfObjectId PdfDoc::AddObject(Ref<PdfItem> object) {
  added_.push_back(std::move(object));
  return {.number = kPdfAddedObjectBit + static_cast<uint32_t>(added_.size() - 1)};
}

void PdfDoc::SetObject(uint32_t number, Ref<PdfItem> object) {
  if (number & kPdfAddedObjectBit) {
    added_.at(number & ~kPdfAddedObjectBit) = std::move(object);
  } else {
    xref_.At(number).object = std::move(object);
    loaded_numbers_.push_back(number);
  }
}

PdfObjectId PdfDoc::Renumber(PdfItem* object, PdfObjectId id) {
  return renumberer_ ? renumberer_(*this, object, id) : id;
}

void PdfDoc::ForEachContainer(void (PdfSmart::*action)()) {
  const auto visit = [action](PdfItem* object) {
    if (PdfSmart* container = object ? object->AsSmart() : nullptr) (container->*action)();
  };
  visit(trailer_.get());
  for (const uint32_t number : loaded_numbers_) visit(GetLoaded(number));
  for (const Ref<PdfItem>& object : added_) visit(object.get());
}

void PdfDoc::TrimCache(const PdfDictionary* spared) {
  // The library's own count, not the heap's: asking the heap costs as much as the heap holds.
  const int64_t held = LiveBlockBytes();
  held_after_trim_ = std::min(held_after_trim_.value_or(held), held);
  const bool heap_spent = held > *held_after_trim_ + kHeapBudget;
  if (cache_weight_ < kCacheBudget && !heap_spent) return;
  cache_weight_ = 0;
  ForEachContainer(&PdfSmart::DropCompanions);
  // A page's wrapper keeps its dictionary, and those of the pages drawn before would add up.
  for (const uint32_t number : loaded_numbers_) {
    PdfItem* object = GetLoaded(number);
    PdfDictionary* page = object ? object->AsDictionary() : nullptr;
    if (page && page != spared && page->GetWrapper<PdfPage>() && !page->IsChanged()) {
      page->DropWrapper();
    }
  }
  object_streams_->Clear();
  // Objects that were needed twice go too: kept for good, those of a long job would add up.
  std::erase_if(loaded_numbers_, [this](uint32_t number) {
    if (XRefEntry* entry = xref_.FindRead(number)) Release(*entry);
    return !GetLoaded(number);
  });
  // The colours of the pages trimmed away are as costly, and as long forgotten.
  if (ColorMgr* colors = ColorMgr::CurrentOrNull()) colors->DropCaches();
  platform::ReturnFreeHeap();
  held_after_trim_ = LiveBlockBytes();
}

}  // namespace veltrip

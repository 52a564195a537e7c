/*
 * Turns the structuring comments of a document into a flat list of items and describes pages as
 * index ranges over that list. New collects the items, blanks out those of embedded documents,
 * splits the rest into pages and compares the result with the header. The steps need that order,
 * and a failure in the last three gives null. The queries read only the finished lists and rely on
 * there being at least one page.
 */
#include "ps/io/ps_pag.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {

// In the order of kKeywords.
enum class PsPag::Kind : uint8_t {
  kBeginBinary,
  kBeginData,
  kBeginDocument,
  kBeginResource,
  kBeginSetup,
  kBoundingBox,
  kEndBinary,
  kEndData,
  kEndDocument,
  kEndProlog,
  kEndResource,
  kEndSetup,
  kPage,
  kPageBoundingBox,
  kPageOrder,
  kPageTrailer,
  kPages,
  kStart,
  kTrailer,
  kIgnored,
};

namespace {

// CollectItems casts an index into this table to a Kind, so the two lists must change together.
// The colon in "Page:" keeps it from matching the longer names that begin alike.
constexpr std::string_view kKeywords[] = {
    "BeginBinary",  "BeginData", "BeginDocument", "BeginResource",    "BeginSetup",
    "BoundingBox:", "EndBinary", "EndData",       "EndDocument",      "EndProlog",
    "EndResource",  "EndSetup",  "Page:",         "PageBoundingBox:", "PageOrder:",
    "PageTrailer",  "Pages:",    "Start",         "Trailer"};

constexpr size_t kMaxComments = 1198;
constexpr size_t kMaxCommentLength = 254;
constexpr double kMaxCoordinate = 32256;

bool IsLineEnd(int c) { return c == '\n' || c == '\r' || c == '\f'; }

// Consumes up to and including the next "%%" at the start of a line. `last` is the byte before the
// stream's position.
bool SkipToComment(FFs& stream, int last) {
  for (ByteView bytes; !(bytes = stream.Available()).empty();) {
    const auto* percent = static_cast<const uint8_t*>(std::memchr(bytes.data(), '%', bytes.size()));
    const size_t skipped = percent ? percent - bytes.data() : bytes.size();
    // Carried from one buffer to the next, since a line end and the percent sign after it may fall
    // into different ones.
    if (skipped > 0) last = bytes[skipped - 1];
    stream.Consume(skipped);
    if (!percent) continue;
    stream.Consume(1);
    // Tests the byte before this sign and records the sign itself, so that no pair counts in a%%%.
    if (IsLineEnd(std::exchange(last, '%')) && stream.PeekC() == '%') {
      stream.Consume(1);
      return true;
    }
  }
  return false;
}

std::optional<GxRect> ParseBox(std::string_view text) {
  GxRect box;
  for (double* edge : {&box.x0, &box.y0, &box.x1, &box.y1}) {
    // A word that is no number, such as (atend), means no box at all.
    const std::optional<double> value = ParseDouble(TakeWord(text));
    if (!value || std::fabs(*value) > kMaxCoordinate) return std::nullopt;
    *edge = *value;
  }
  return box;
}

}  // namespace

Ref<PsPag> PsPag::New(FFs& stream) {
  if (!stream.IsRead() || !stream.IsRandom() || !stream.Seek(0)) return nullptr;
  if (!FFS_SkipPast(stream, "%!PS-Adobe-") || stream.GetC() != '3') return nullptr;
  Ref<PsPag> index = Make<PsPag>();
  index->CollectItems(stream);
  const bool usable =
      index->HideEmbeddedDocuments() && index->FindPages() && index->MatchesItsHeader();
  return usable ? index : nullptr;
}

void PsPag::CollectItems(FFs& stream) {
  length_ = stream.Length();
  // Item 0 stands for the bytes before the first comment, so a range from 0 includes the %! line.
  items_.push_back({0, Kind::kStart, {}});
  stream.Seek(0);
  std::string line;
  for (int last = 0; items_.size() <= kMaxComments && SkipToComment(stream, last); last = '\n') {
    const int64_t offset = stream.Tell() - 2;
    if (!FFS_ReadLine(stream, line, kMaxCommentLength)) break;
    const auto* keyword =
        std::ranges::find_if(kKeywords, [&](std::string_view k) { return line.starts_with(k); });
    if (keyword == std::end(kKeywords)) continue;
    items_.push_back(
        {offset, static_cast<Kind>(keyword - kKeywords), line.substr(keyword->size())});
  }
}

// False when one is never closed.
bool PsPag::HideEmbeddedDocuments() {
  // Embedded documents may nest, and their own Page comments must not count as pages. The closing
  // comment is blanked too, since the depth falls only after it was tested.
  int depth = 0;
  for (Item& item : items_) {
    if (item.kind == Kind::kBeginDocument) ++depth;
    if (depth == 0) continue;
    if (item.kind == Kind::kEndDocument) --depth;
    item.kind = Kind::kIgnored;
  }
  return depth == 0;
}

bool PsPag::FindPages() {
  // Pages may be marked at their start, their end or both, so the larger count is the one
  // SplitPages must reach. A Page comment behind the trailer is counted but not split off, which
  // rejects the document.
  const auto count =
      static_cast<size_t>(std::max(std::ranges::count(items_, Kind::kPage, &Item::kind),
                                   std::ranges::count(items_, Kind::kPageTrailer, &Item::kind)));
  size_t start = Find(Kind::kPage);
  if (start == items_.size()) start = Find(Kind::kEndSetup);
  if (count == 0 || start == items_.size()) return false;
  SplitPages(start);
  return pages_.size() == count;
}

void PsPag::SplitPages(size_t start) {
  bool open = true;  // otherwise `start` is a page trailer, after which no page need follow
  size_t i = start + 1;
  for (; i < items_.size() && items_[i].kind != Kind::kTrailer; ++i) {
    const Kind kind = items_[i].kind;
    // A page trailer ends a page only when no Page comment follows it. With Page, PageTrailer,
    // Page, PageTrailer and Trailer as items 2 to 6, the pages are {2, 4} and {4, 5}.
    const bool last_trailer = kind == Kind::kPageTrailer && Find(Kind::kPage, i) == items_.size();
    if (kind != Kind::kPage && !last_trailer) continue;
    pages_.push_back({std::exchange(start, i), i});
    open = kind == Kind::kPage;
  }
  if (open) pages_.push_back({start, i});
}

bool PsPag::MatchesItsHeader() const {
  const Range all = {0, items_.size()};
  const Item* resource = FindLast(Kind::kBeginResource, all);
  if (resource && Find(Kind::kEndResource, resource - items_.data()) == items_.size()) return false;
  // The last one counts, since the header may leave the number to the trailer.
  const Item* pages = FindLast(Kind::kPages, all);
  if (!pages || ParseInt(pages->argument) != PageCount()) return false;
  const size_t order = Find(Kind::kPageOrder);
  return order == items_.size() || !TrimLeft(items_[order].argument).starts_with("Special");
}

// The number of items when there is none.
size_t PsPag::Find(Kind kind, size_t from) const {
  while (from < items_.size() && items_[from].kind != kind) ++from;
  return from;
}

const PsPag::Item* PsPag::FindLast(Kind kind, Range range) const {
  for (size_t i = range.end; i > range.begin; --i) {
    if (items_[i - 1].kind == kind) return &items_[i - 1];
  }
  return nullptr;
}

std::vector<FFsMask::Segment> PsPag::Ranges(int page) const {
  std::vector<FFsMask::Segment> segments;
  if (page < 1 || page > PageCount()) return segments;
  const auto offset = [&](size_t i) { return i < items_.size() ? items_[i].offset : length_; };
  const auto add = [&](Range range) {
    if (range.begin == range.end) return;
    segments.push_back({offset(range.begin), offset(range.end) - offset(range.begin)});
  };
  // With Page at 500, a resource from 600 to 700, Page at 900, Trailer at 1300 and a length of
  // 1400, page 2 needs {0, 500}, {600, 100}, {900, 400} and {1300, 100}.
  const Range own = pages_[page - 1];
  add({0, pages_.front().begin});
  for (size_t i = pages_.front().begin; (i = Find(Kind::kBeginResource, i)) < own.begin;) {
    // A resource stops before its EndResource line, and at the latest where the wanted page
    // begins.
    const size_t end = std::min(Find(Kind::kEndResource, i), own.begin);
    add({std::exchange(i, end), end});
  }
  add(own);
  add({pages_.back().end, items_.size()});
  return segments;
}

std::optional<GxRect> PsPag::LastBox(Kind kind, Range range) const {
  const Item* item = FindLast(kind, range);
  return item ? ParseBox(item->argument) : std::nullopt;
}

// The header's first box, as for every comment of the header, where it is not left to the trailer;
// tools that rewrite a job may add theirs beside the one it had. A box among the pages belongs to a
// figure that was included without saying so.
std::optional<GxRect> PsPag::DocumentBox() const {
  if (const size_t header = Find(Kind::kBoundingBox); header < pages_.front().begin) {
    if (const auto box = ParseBox(items_[header].argument)) return box;
  }
  if (const auto box = LastBox(Kind::kBoundingBox, {pages_.back().end, items_.size()})) return box;
  return LastBox(Kind::kBoundingBox, {0, items_.size()});
}

std::optional<GxRect> PsPag::PageBox(int page) const {
  if (page < 1 || page > PageCount()) return DocumentBox();
  // The last page may have been ended at its page trailer, where its box can stand, so its search
  // runs on to the end of the items.
  const size_t end = page < PageCount() ? pages_[page].begin : items_.size();
  if (const auto box = LastBox(Kind::kPageBoundingBox, {pages_[page - 1].begin, end})) return box;
  if (const auto box = LastBox(Kind::kPageBoundingBox, {0, pages_.front().begin})) return box;
  return DocumentBox();
}

}  // namespace veltrip

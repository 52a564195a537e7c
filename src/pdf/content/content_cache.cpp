/*
 * Chooses for each stream between reading it anew and serving its decoded bytes from memory. The
 * first opening only marks the stream, the second tries to keep its data, and later ones follow
 * the outcome. Entries are found by the stream's address, which the reference inside them keeps
 * from being reused until Clear.
 */
#include "pdf/content/content_cache.h"

#include "codec/filter/ffs_ccitt.h"
#include "codec/filter/ffs_jpx.h"
#include "codec/format/ffs_jpeg.h"
#include "stream/ffs_buf.h"

namespace veltrip {
namespace {

constexpr size_t kMaxStreamBytes = size_t{1} << 20;
constexpr size_t kMaxKeptBytes = size_t{8} << 20;

bool IsReadItsOwnWay(FFs& data) {
  return Cast<FFsJpeg>(&data) || Cast<FFsCcitt>(&data) || Cast<FFsJpx>(&data);
}

}  // namespace

Ref<FFs> ContentCache::Open(PdfStream& stream) {
  Entry& entry = entries_[&stream];
  if (entry.state == State::kNew) {
    entry.stream = &stream;
    entry.state = State::kSeenOnce;
  } else if (entry.state == State::kSeenOnce) {
    entry.state = TryToKeep(entry);
  }
  if (entry.state == State::kKept) return FFsBuf::New(entry.data);
  return stream.OpenRead();
}

Ref<FFs> ContentCache::OpenImageData(PdfStream& stream) {
  if (stream.IsInline()) return stream.OpenRead();
  Entry& entry = entries_[&stream];
  // Only a first opening looks at the kind of decoder; the state that it leaves steers Open from
  // then on.
  if (entry.state != State::kNew) return Open(stream);
  Ref<FFs> data = stream.OpenRead();
  entry.stream = &stream;
  entry.state = IsReadItsOwnWay(*data) ? State::kNotKept : State::kSeenOnce;
  return data;
}

Ref<Generic> ContentCache::IdentityOf(PdfStream& stream) {
  Entry& entry = entries_[&stream];
  // The state stays kNew, so asking for an identity does not count as a reading.
  if (!entry.stream) entry.stream = &stream;
  if (!entry.identity) entry.identity = Make<StreamIdentity>();
  return entry.identity;
}

// A damaged stream is not kept either: read directly, it is drawn as far as it is sound.
ContentCache::State ContentCache::TryToKeep(Entry& entry) {
  // The room shrinks as the total fills up: with 7.5 MiB kept, a stream may take 0.5 MiB instead
  // of 1.
  const size_t room = std::min(kMaxStreamBytes, kMaxKeptBytes - kept_bytes_);
  if (rt_seh_filter([&] { entry.data = entry.stream->ReadAll(room); })) return State::kNotKept;
  kept_bytes_ += entry.data.size();
  return State::kKept;
}

void ContentCache::Clear() {
  entries_.clear();
  kept_bytes_ = 0;
}

}  // namespace veltrip

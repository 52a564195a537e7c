// The PDF stream: a dictionary and a run of bytes, read and written through the filters it names.
// Besides streams of the file there are two kinds that keep their data in memory.
#pragma once

#include <cstdint>

#include "pdf/object/pdf_dictionary.h"
#include "runtime/memory.h"
#include "stream/ffs.h"

namespace veltrip {

class FFsBuf;

struct PdfOpenOptions {
  bool raw = false;          // ciphers apply, filters do not
  bool purge = false;        // purge the stream object once it has been written
  bool keep_length = false;  // leave a direct /Length as it is when writing
};

class PdfStream : public PdfDictionary {
  GCO_CLASS(PdfStream, PdfDictionary);

 public:
  struct DataRange {
    int64_t offset = 0;
    int64_t length = 0;
  };

  // ReadAll refuses more than this, so that a small stream cannot unpack into all of memory.
  static constexpr size_t kMaxReadAll = size_t{256} << 20;

  // Takes over the entries of `contents`, when given.
  PdfStream(PdfStore* doc, Ref<FFs> source, PdfDictionary* contents = nullptr);

  // Empty streams that are to be written to the document's file.
  static Ref<PdfStream> New(PdfStore* doc);
  static Ref<PdfStream> NewNumbered(PdfStore* doc, PdfObjectId id);
  // Reads an inline image's dictionary, after "BI", up to and including "ID" and one more byte.
  // Its data is whatever follows in `content`, read through `data` when that is given.
  static Ref<PdfStream> ParseInline(PdfStore* doc, FFs& content, Ref<FFs> data = nullptr);

  // Of the data as stored.
  int64_t GetLength() const { return range_.length; }
  DataRange GetDataRange() const { return range_; }
  bool IsInline() const { return inline_; }

  // A new chain of filters each time, never null. An unknown filter, bad parameters or data in an
  // external file raise SyntaxError. What is written is complete once the chain is released.
  virtual Ref<FFs> Open(StreamMode mode, PdfOpenOptions options = {});
  Ref<FFs> OpenRead() { return Open(FFS_READ); }
  Ref<FFs> OpenWrite() { return Open(FFS_WRITE); }
  Ref<FFs> OpenReadRaw() { return Open(FFS_READ, {.raw = true}); }
  Ref<FFs> OpenWriteRaw() { return Open(FFS_WRITE, {.raw = true}); }
  // The decoded data, followed in memory by two zero bytes. Raises LimitCheck beyond `limit` bytes.
  Buffer<uint8_t> ReadAll(size_t limit = kMaxReadAll);

 private:
  friend class FFsPdfStream;
  friend class PdfParser;

  Ref<FFs> OpenStoredData(StreamMode mode, PdfOpenOptions options);
  bool IsEnciphered();

  Ref<FFs> source_;
  DataRange range_;
  bool inline_ = false;
};

// A direct stream whose data lives in memory, without filters or ciphers. Writing appends.
class PdfFakeStream final : public PdfStream {
  GCO_CLASS(PdfFakeStream, PdfStream);

 public:
  explicit PdfFakeStream(PdfStore* doc);
  static Ref<PdfFakeStream> New(PdfStore* doc) { return Make<PdfFakeStream>(doc); }

  Ref<FFs> Open(StreamMode mode, PdfOpenOptions options = {}) override;

 private:
  Ref<FFsBuf> data_;
};

// A numbered stream whose data stays in memory, encoded by its /Filter name, until the object is
// written. Opening it for writing starts the data afresh.
class PdfDeferredStream final : public PdfStream {
  GCO_CLASS(PdfDeferredStream, PdfStream);

 public:
  explicit PdfDeferredStream(PdfStore* doc);
  static Ref<PdfDeferredStream> New(PdfStore* doc);

  Ref<FFs> Open(StreamMode mode, PdfOpenOptions options = {}) override;
  // Appends the object to the document's file; `stream` is not used.
  int64_t WriteObject(FFs* stream) override;

 private:
  void PurgeAt(int depth) override;

  Ref<FFsBuf> cache_;
  PdfOpenOptions options_;
  bool filtered_ = false;  // the cache holds encoded data
};

}  // namespace veltrip

// What PDF objects need of the document that holds them: numbered objects, the ciphers, the file.
// PdfDoc is the implementation; a PdfDoc* converts to a PdfStore* wherever one is asked for.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/object.h"
#include "stream/ffs.h"

namespace veltrip {

class PdfDoc;
class PdfItem;

// The highest object number a file may use.
inline constexpr uint32_t kPdfMaxObjectNumber = 0x7FFFFF;
// Set in the numbers of objects made in memory, so that they never clash with the file's.
inline constexpr uint32_t kPdfAddedObjectBit = 0x40000000;

// Number 0 stands for a direct object.
struct PdfObjectId {
  uint32_t number = 0;
  uint16_t generation = 0;

  friend bool operator==(PdfObjectId, PdfObjectId) = default;
};

class PdfStore {
 public:
  virtual PdfDoc* AsDoc() = 0;
  virtual FFs* GetStream() = 0;

  // Loads on first use. Null for an absent or free object; the store owns the answer.
  virtual PdfItem* Get(int64_t number) = 0;
  // As Get, but never reads the file.
  virtual PdfItem* GetLoaded(uint32_t number) = 0;
  // Drops a loaded object, unless it is kept, held by someone else, or had to be loaded twice.
  virtual void Unload(uint32_t number) = 0;
  // Numbers an object made in memory and holds it. Null only reserves the number.
  virtual PdfObjectId AddObject(Ref<PdfItem> object) = 0;
  // Makes `object` what Get answers for the number.
  virtual void SetObject(uint32_t number, Ref<PdfItem> object) = 0;

  // Hooks for a document that writes files.
  virtual void OnObjectChanged(uint32_t /*number*/) {}
  virtual void OnObjectCleared(uint32_t /*number*/, int64_t /*position*/) {}
  virtual void OnObjectRegistered(uint32_t /*number*/) {}
  // The id under which an object is written; number 0 leaves it out. `object` is null when only a
  // reference is being written.
  virtual PdfObjectId Renumber(PdfItem* object, PdfObjectId id) = 0;

  // The ciphers, keyed by the numbered object that holds the data. Without a security handler they
  // change nothing.
  virtual bool IsEncrypted() const = 0;
  // False for the numbered objects whose strings are stored in the clear.
  virtual bool EncryptsStringsOf(uint32_t number) const = 0;
  virtual bool EncryptsMetadata() const = 0;
  virtual void DecryptString(PdfObjectId id, std::string& bytes) = 0;
  virtual void EncryptString(PdfObjectId id, std::string& bytes) = 0;
  virtual Ref<FFs> DecryptStream(PdfObjectId id, Ref<FFs> stream) = 0;
  virtual Ref<FFs> EncryptStream(PdfObjectId id, Ref<FFs> stream) = 0;

  // How deeply parsing, loading and the opening of streams are nested in each other.
  int& Depth() { return depth_; }

 protected:
  ~PdfStore() = default;

 private:
  int depth_ = 0;
};

}  // namespace veltrip

// One PDF file, opened for reading: its objects, loaded on demand and cached, its trailer, catalog
// and pages, its security handler, layers and XFA form. It belongs to one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/file/pdf_page.h"
#include "pdf/file/pdf_services.h"
#include "pdf/file/xref_table.h"
#include "pdf/object/pdf_dictionary.h"
#include "pdf/object/pdf_store.h"

namespace veltrip {

class PdfLayers;
class PdfObjStmCache;
class PdfPageTree;
class PdfSec;

enum class PdfXfaState {
  kUndecided = -1,  // until the pages are first asked for
  kNone,
  kDynamic,   // the form's layout replaces the pages
  kStatic,    // the document's own pages are drawn, with fields drawn by the form
  kOnDemand,  // a driver was made for rich text only
};

struct PdfHeader {
  int version = 0;     // major * 256 + minor
  int64_t offset = 0;  // of the header in the file
};

// Looks for the header in the first kilobyte.
std::optional<PdfHeader> PDF_FindHeader(FFs& file);
// Whether the file begins with "%PDF", after nothing but white space. Such a file is PDF or
// nothing: it is never taken for anything else.
bool PDF_BeginsAsPdf(FFs& file);

struct PdfDocOptions {
  const PdfServices* services = nullptr;
  // Asked before a repair; false makes the open fail. With it set, a file whose "startxref" lies
  // far beyond its trailers counts as damaged too.
  std::function<bool(FFs& file)> may_repair = nullptr;
  // When a file that begins as PDF cannot be opened, what is wrong with it.
  std::optional<ErrorRecord>* refusal = nullptr;
};

class PdfDoc final : public Generic, public PdfStore {
  GCO_CLASS(PdfDoc, Generic);

 public:
  using Renumberer = std::function<PdfObjectId(PdfDoc& doc, PdfItem* object, PdfObjectId id)>;

  PdfDoc(Ref<FFs> file, PdfHeader header, const PdfServices* services);
  ~PdfDoc() override;

  // Null for a stream that cannot seek, is no PDF before version 2, or cannot be repaired. A
  // document that needs a password may stay without pages until Authenticate succeeds.
  static Ref<PdfDoc> Open(Ref<FFs> stream, const PdfDocOptions& options = {});
  static Ref<PdfDoc> OpenFile(const std::string& path, const PdfDocOptions& options = {});

  int GetVersion() const { return header_.version; }
  const PdfServices* GetServices() const { return services_; }
  PdfDictionary* GetTrailer() const { return trailer_.get(); }
  PdfDictionary* GetCatalog() const { return catalog_; }
  // -1 for the files of one producer whose fonts need special care, else 0.
  int GetProducerFlag() const { return producer_flag_; }
  void SetProducerFlag(int flag) { producer_flag_ = flag; }

  // Objects. Get raises RangeCheck for a negative number, and SyntaxError for a damaged object.
  PdfDoc* AsDoc() override { return this; }
  FFs* GetStream() override { return file_.get(); }
  uint32_t GetMaxObjNum() const { return xref_.MaxNumber(); }
  PdfItem* Get(int64_t number) override;
  PdfItem* GetLoaded(uint32_t number) override;
  void Unload(uint32_t number) override;
  PdfObjectId AddObject(Ref<PdfItem> object) override;
  void SetObject(uint32_t number, Ref<PdfItem> object) override;
  PdfObjectId Renumber(PdfItem* object, PdfObjectId id) override;
  void SetRenumberer(Renumberer renumberer) { renumberer_ = std::move(renumberer); }
  // Once much has been loaded, or the library holds much more, drops all companions and the pages
  // but `spared`, and unloads what it can, even what Unload spares for having been needed twice.
  // Nothing else lent by a getter may be in use.
  void TrimCache(const PdfDictionary* spared = nullptr);

  // Pages. The count is what the page tree claims, so a page within it may still be null.
  int GetPageCount();
  PdfPage* GetPage(int index);
  // The page's dictionary, or null.
  PdfDictionary* GetPageDictionary(int index);
  // -1 when no page has that number.
  int FindPageByObjNum(uint32_t number);
  int FindPage(const PdfDictionary& page);

  // Security. Access values and permissions are those of PdfSec.
  PdfSec* GetSecurity() const { return security_.get(); }
  bool IsEncrypted() const override { return security_ != nullptr; }
  // Encrypted, and no password given so far opens it.
  bool NeedsPassword() const;
  bool UsesAesV2() const;
  bool CheckUserPassword(std::string_view password);
  bool CheckOwnerPassword(std::string_view password);
  int32_t GetPermissions() const;
  // Answers the access granted, 0 for a wrong password.
  int32_t Authenticate(std::string_view password);
  int32_t GetAuthResult() const;
  // For a document about to be written; see PdfSec::NewForWriting.
  void SetSecurity(std::unique_ptr<PdfSec> security);
  bool EncryptsStringsOf(uint32_t number) const override;
  bool EncryptsMetadata() const override;
  void DecryptString(PdfObjectId id, std::string& bytes) override;
  void EncryptString(PdfObjectId id, std::string& bytes) override;
  Ref<FFs> DecryptStream(PdfObjectId id, Ref<FFs> stream) override;
  Ref<FFs> EncryptStream(PdfObjectId id, Ref<FFs> stream) override;

  PdfLayers& GetLayers();
  // Looks a key up in one of the catalog's name trees, such as "/Dests".
  PdfItem* FindName(std::string_view tree, std::string_view key);

  PdfXfaState GetXfaState() const { return xfa_state_; }
  PdfXfaDriver* GetXfa() const { return xfa_.get(); }
  // Makes a driver for rich text. Null without a script engine, which is sought only once.
  PdfXfaDriver* NewXfa();

  // What applications have stored under /PieceInfo.
  PdfDictionary* GetDocPrivateData(std::string_view key);
  PdfDictionary* GetPagePrivateData(int page, std::string_view key);
  Ref<PdfDiterator> NewDocPieceInfoIterator();
  Ref<PdfDiterator> NewPagePieceInfoIterator(int page);
  // The decoded data; null when the object is no stream.
  static Ref<FFs> OpenItemStream(PdfItem* item);

  // The XMP packet, or null.
  const std::string* GetMetadata();
  // The text of the first element whose tag holds `name`; empty when there is none.
  std::string_view GetMetadataValue(std::string_view name);
  // Whether "dc:format" says PDF; absent when it says nothing.
  std::optional<bool> IsPdfMetadata();

 private:
  // The error that stopped both the reading of the cross-reference and the repair, if any.
  std::optional<ErrorRecord> Load(const std::function<bool(FFs&)>& may_repair);
  bool LoadCrossReference(bool distrust_gap);
  bool Repair();
  void LoadSecurity();
  bool FindCatalog();
  void Reset();

  PdfItem* GetStored(uint32_t number);
  void LoadEntry(uint32_t number, XRefEntry& entry);
  Ref<PdfItem> ReadFromFile(uint32_t number, int64_t offset);
  // Drops the object unless something holds it or it must stay; answers whether it went.
  static bool Release(XRefEntry& entry);
  void ForEachContainer(void (PdfSmart::*action)());

  PdfPageTree* Pages();
  void SetUpXfa();
  PdfDictionary* GetPagePieceInfo(int page);

  Ref<FFs> file_;
  PdfHeader header_;
  const PdfServices* services_ = nullptr;

  XRefTable xref_;
  std::vector<uint32_t> loaded_numbers_;    // may list an object twice, or one since unloaded
  int64_t cache_weight_ = 0;                // estimated bytes loaded since the last trim
  std::optional<int64_t> held_after_trim_;  // the least that tracked blocks have held since then
  std::unique_ptr<PdfObjStmCache> object_streams_;
  std::vector<Ref<PdfItem>> added_;
  Renumberer renumberer_;

  Ref<PdfDictionary> trailer_;
  PdfDictionary* catalog_ = nullptr;  // null while a password is awaited
  int producer_flag_ = 0;
  std::unique_ptr<PdfSec> security_;
  std::unique_ptr<PdfPageTree> pages_;
  std::unique_ptr<PdfLayers> layers_;
  std::optional<std::string> metadata_;
  Ref<PdfXfaDriver> xfa_;
  PdfXfaState xfa_state_ = PdfXfaState::kUndecided;
  bool xfa_sought_ = false;  // by NewXfa
};

}  // namespace veltrip

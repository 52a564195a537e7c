// The one door into a PDF document: open it, ask about its pages, draw them onto a device.
// Page indices start at 0. A Pdf and all that it leads to belong to one thread at a time.
#pragma once

#include <optional>
#include <string_view>

#include "geometry/rect.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/file/pdf_page.h"
#include "runtime/object.h"
#include "stream/ffs.h"

namespace veltrip {

class Dv;
class PdfAnnots;
class PdfAttachments;
class PdfDraw;
class PdfOutline;

enum class PdfInfoKey {
  kAuthor,
  kCreationDate,
  kModDate,
  kCreator,
  kProducer,
  kTitle,
  kSubject,
  kKeywords,
  kTrapped,
};

enum class PdfSecurityQuery { kIsEncrypted, kUserPassword, kOwnerPassword, kPermissions };

class Pdf : public Generic {
  GCO_CLASS(Pdf, Generic);

 public:
  static constexpr SlotCounts kSlots{12, 145};

  struct LayerName {
    std::optional<std::string_view> text;  // in the form of PdfLayer::GetName
    bool is_label = true;
  };

  explicit Pdf(Ref<PdfDoc> doc);
  ~Pdf() override;

  // Null for what is no PDF, cannot seek or cannot be repaired. The stream's position is undefined
  // afterwards. When a file that begins as PDF is refused, `refusal` is given the reason.
  static Ref<Pdf> Open(Ref<FFs> stream, std::optional<ErrorRecord>* refusal = nullptr);
  static Ref<Pdf> OpenFile(const std::string& path, std::optional<ErrorRecord>* refusal = nullptr);
  static Ref<Pdf> NewFromDoc(Ref<PdfDoc> doc);
  static bool IsPdfFile(const std::string& path);
  static std::optional<GxRect> GetFilePageBox(const std::string& path, int page, PgExtType kind);
  // Whether files that follow each other in one stream open as one document. This overrides the
  // setting "PdfMultiFile" for the whole process; nullopt gives the choice back to it.
  static void SetMultiFile(std::optional<bool> enabled);

  PdfDoc* GetDoc() const { return doc_.get(); }
  // No page can be drawn until Authenticate succeeds.
  bool NeedsPassword() const { return doc_->NeedsPassword(); }
  int GetVersion() const { return doc_->GetVersion(); }
  std::optional<std::string_view> GetInfo(PdfInfoKey key);

  // The first of these calls reads the page tree, and raises if that is damaged.
  virtual int GetPageCount();
  virtual PdfPage* GetPage(int page);
  // A page that does not exist is unrotated and of Letter size.
  int GetPageRotation(int page);
  GxRect GetUnrotatedPageBox(int page, PgExtType kind);
  // The box as it shows after the page's rotation.
  GxRect GetPageBox(int page, PgExtType kind);
  PdfAnnots* GetAnnots(int page);

  // Called with the percentage of a page's content read; a nonzero answer raises Abort.
  void SetProgressCallback(FFS_ProgressProc callback, void* user_data);
  // Draws content and annotations; starting and showing the page are up to the caller. Errors are
  // raised, PasswordRequired for every page while a password is needed. A page that does not
  // exist draws nothing.
  virtual void DrawPage(int page, Dv& device);

  // Answers the access granted, 0 for a wrong password.
  int32_t Authenticate(std::string_view password) { return doc_->Authenticate(password); }
  // 1 or 0, or the permission bits.
  virtual int32_t SecurityQuery(PdfSecurityQuery query, std::string_view password = {});
  // Whether the document is encrypted and the password, if the query is for one, is wrong.
  bool PasswordFails(PdfSecurityQuery query, std::string_view password = {});

  // Layers and labels, in the document's order.
  int GetLayerCount();
  LayerName GetLayerName(int index);
  PdfOutline* GetOutline();
  PdfAttachments* GetAttachments();

 protected:
  // What the documents of this class are opened with.
  static const PdfServices& Services();
  void DropInterpreter();

 private:
  static void FillTables(MethodTables& tables);
  static Ref<Pdf> OpenOneOrMany(const Ref<FFs>& stream);

  Ref<PdfDoc> doc_;
  Ref<PdfDraw> draw_;  // made for the first page drawn
  FFS_ProgressProc progress_ = nullptr;
  void* progress_data_ = nullptr;
};

}  // namespace veltrip

// The method tables of Pdf and PdfMulti, for hosts that find the classes by name.
// The slots that are not listed here stay empty.
#include "graphics/dv.h"
#include "pdf/interactive/pdf_annot.h"
#include "pdf/interactive/pdf_attachments.h"
#include "pdf/interactive/pdf_outline.h"
#include "pdf/pdf_multi.h"
#include "runtime/method_tables.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

// Makes no copy: the pointer lasts only as long as the text behind the view, and its length is
// lost, so that text must end in a zero byte. Null tells the host that there is no text.
const char* ToHostText(std::optional<std::string_view> text) {
  return text ? text->data() : nullptr;
}

void SetMultiFileSlot(int32_t flag) {
  // A negative flag gives the choice back to the setting, 0 turns the feature off and any other
  // value turns it on.
  Pdf::SetMultiFile(flag < 0 ? std::nullopt : std::optional(flag != 0));
}
bool IsPdfFileSlot(const char* path) { return Pdf::IsPdfFile(NarrowPath(path)); }
Ref<Pdf> NewFromDocSlot(Transferred<PdfDoc> doc) { return Pdf::NewFromDoc(std::move(doc.object)); }

bool GetFilePageBoxSlot(const char* path, int page, GxRect& box, PgExtType kind) {
  const std::optional<GxRect> found = Pdf::GetFilePageBox(NarrowPath(path), page, kind);
  // When the file does not open, the host's box keeps its old contents.
  if (found) box = *found;
  return found.has_value();
}

// Serves Pdf and PdfMulti alike. For Pdf it also hides the optional `refusal` parameter, which has
// no place in the slot's signature.
template <typename Class>
Ref<Pdf> OpenSlot(Transferred<FFs> stream) {
  return Class::Open(std::move(stream.object));
}

template <typename Class>
Ref<Pdf> OpenFileSlot(const char* path) {
  return Class::OpenFile(NarrowPath(path));
}

// The work is in the parameter: it takes over the host's reference and lets go of it on return.
void Close(Transferred<Pdf> /*self*/) {}
const char* GetInfoSlot(Pdf& pdf, PdfInfoKey key) { return ToHostText(pdf.GetInfo(key)); }
void GetPageBoxSlot(Pdf& pdf, int page, GxRect& box, PgExtType kind) {
  box = pdf.GetPageBox(page, kind);
}

// Takes `kind` before `box`, the reverse of GetPageBoxSlot. Hosts pass arguments by position, so
// the two orders must stay as they are.
void GetUnrotatedPageBoxSlot(Pdf& pdf, int page, PgExtType kind, GxRect& box) {
  box = pdf.GetUnrotatedPageBox(page, kind);
}

// The argument of a security query is a password, a place for the permissions, or nothing.
std::string_view PasswordIn(PdfSecurityQuery query, const void* argument) {
  const bool is_password =
      query == PdfSecurityQuery::kUserPassword || query == PdfSecurityQuery::kOwnerPassword;
  // For other queries the argument may point to an integer, which must not be read as text.
  return is_password && argument ? static_cast<const char*>(argument) : "";
}

bool PasswordFailsSlot(Pdf& pdf, PdfSecurityQuery query, void* argument) {
  const bool fails = pdf.PasswordFails(query, PasswordIn(query, argument));
  // For this query "fails" just means that the document is encrypted, and only then is the
  // argument written. It must then point to an int32_t.
  if (fails && query == PdfSecurityQuery::kPermissions)
    *static_cast<int32_t*>(argument) = pdf.GetDoc()->GetPermissions();
  return fails;
}

// Answers permissions as its result and never writes to the argument, unlike PasswordFailsSlot.
int32_t SecurityQuerySlot(Pdf& pdf, PdfSecurityQuery query, void* argument) {
  return pdf.SecurityQuery(query, PasswordIn(query, argument));
}

PdfDictionary* GetDocPrivateData(Pdf& pdf, std::string_view key) {
  return pdf.GetDoc()->GetDocPrivateData(key);
}

PdfDictionary* GetPagePrivateData(Pdf& pdf, int page, std::string_view key) {
  return pdf.GetDoc()->GetPagePrivateData(page, key);
}

Ref<FFs> OpenItemStream(Pdf& /*pdf*/, PdfItem* item) { return PdfDoc::OpenItemStream(item); }
Ref<PdfDiterator> NewDocPieceInfoIterator(Pdf& pdf) {
  return pdf.GetDoc()->NewDocPieceInfoIterator();
}

Ref<PdfDiterator> NewPagePieceInfoIterator(Pdf& pdf, int page) {
  return pdf.GetDoc()->NewPagePieceInfoIterator(page);
}

int32_t IsPdfMetadata(Pdf& pdf, char* format, int32_t size) {
  const std::optional<bool> is_pdf = pdf.GetDoc()->IsPdfMetadata();
  if (!is_pdf) return 0;
  // The copy stops at size - 1 bytes and its count is where the terminator goes: with a size of 4,
  // "application/pdf" becomes "app" and a zero byte at index 3. The buffer is left alone when the
  // answer is 0.
  if (format && size > 0)
    format[pdf.GetDoc()->GetMetadataValue("dc:format").copy(format, size - 1)] = '\0';
  return *is_pdf ? 1 : -1;
}

const char* GetLayerNameSlot(Pdf& pdf, int index, int32_t* is_label) {
  const Pdf::LayerName name = pdf.GetLayerName(index);
  if (is_label) *is_label = name.is_label;
  return ToHostText(name.text);
}

// What the reserved slots do.
int32_t ClassReserved() { return 1; }
int32_t AnswerZero(Pdf& /*pdf*/) { return 0; }
// Apart from AnswerZero because the result type belongs to the slot's signature, and a double is
// not returned as an int32_t is.
double AnswerRealZero(Pdf& /*pdf*/) { return 0; }
void DoNothing(Pdf& /*pdf*/) {}

}  // namespace

void Pdf::FillTables(MethodTables& tables) {
  // The number at the end is the slot of the first function and the rest follow on, here 5 to 11.
  // Hosts call by number, so inserting or moving an entry shifts all those after it in its list.
  tables.ClassSlots<&SetMultiFileSlot, &ClassReserved, &IsPdfFileSlot, &GetFilePageBoxSlot,
                    &NewFromDocSlot, &OpenSlot<Pdf>, &OpenFileSlot<Pdf>>(5);
  // Fills 4 to 19, with Authenticate in both 18 and 19. Pointers to virtual methods such as
  // GetPage reach the override of the object they are called on, so they serve PdfMulti too.
  tables.InstanceSlots<&Close, &Pdf::GetVersion, &GetInfoSlot, &Pdf::SetProgressCallback,
                       &Pdf::GetPageCount, &Pdf::GetPage, &GetPageBoxSlot, &Pdf::GetAnnots,
                       &Pdf::GetDoc, &GetUnrotatedPageBoxSlot, &Pdf::GetPageRotation,
                       &Pdf::DrawPage, &PasswordFailsSlot, &SecurityQuerySlot, &Pdf::Authenticate,
                       &Pdf::Authenticate>(4);
  tables.InstanceSlots<&GetDocPrivateData, &GetPagePrivateData, &OpenItemStream,
                       &NewDocPieceInfoIterator, &NewPagePieceInfoIterator, &IsPdfMetadata>(22);
  tables.InstanceSlots<&Pdf::GetOutline>(124);
  // Ends at 144, the last of the 145 instance slots that kSlots declares.
  tables.InstanceSlots<&Pdf::GetLayerCount, &GetLayerNameSlot, &Pdf::GetAttachments>(142);

  tables.InstanceSlots<&AnswerRealZero>(83);
  for (const int slot :
       {32, 116, 120, 121, 123, 125, 126, 127, 128, 129, 130, 133, 136, 137, 138, 139}) {
    tables.InstanceSlots<&AnswerZero>(slot);
  }
  for (const int slot : {117, 118, 119, 122, 140, 141}) tables.InstanceSlots<&DoNothing>(slot);
}

void PdfMulti::FillTables(MethodTables& tables) {
  // The same numbers that Pdf gives to its own Open and OpenFile, so a host opens either class in
  // the same way.
  tables.ClassSlots<&OpenSlot<PdfMulti>, &OpenFileSlot<PdfMulti>>(10);
}

}  // namespace veltrip

// A document's passwords and ciphers, which are its security handler's if it has one.
#include "pdf/file/pdf_doc.h"
#include "pdf/file/pdf_sec.h"

namespace veltrip {

bool PdfDoc::UsesAesV2() const { return security_ && security_->Uses(PdfCryptMethod::kAes128); }

bool PdfDoc::CheckUserPassword(std::string_view password) {
  return security_ && security_->CheckUserPassword(password);
}

bool PdfDoc::CheckOwnerPassword(std::string_view password) {
  return security_ && security_->CheckOwnerPassword(password);
}

int32_t PdfDoc::GetPermissions() const {
  return security_ ? security_->GetPermissions() : kPdfAllPermissions;
}

int32_t PdfDoc::GetAuthResult() const {
  return security_ ? security_->GetAccess() : kPdfAllPermissions;
}

bool PdfDoc::NeedsPassword() const { return security_ && !security_->IsAuthenticated(); }

int32_t PdfDoc::Authenticate(std::string_view password) {
  if (security_) security_->Authenticate(password);
  if (!catalog_ && !NeedsPassword() && Load(nullptr)) return 0;
  return GetAuthResult();
}

void PdfDoc::SetSecurity(std::unique_ptr<PdfSec> security) { security_ = std::move(security); }

bool PdfDoc::EncryptsStringsOf(uint32_t number) const {
  return security_ && number != security_->GetDictionary().GetObjNum() &&
         !(trailer_ && number == trailer_->GetObjNum());
}

bool PdfDoc::EncryptsMetadata() const { return security_ && security_->EncryptsMetadata(); }

void PdfDoc::DecryptString(PdfObjectId id, std::string& bytes) {
  if (security_) security_->DecryptString(id, bytes);
}

void PdfDoc::EncryptString(PdfObjectId id, std::string& bytes) {
  if (security_) security_->EncryptString(id, bytes);
}

Ref<FFs> PdfDoc::DecryptStream(PdfObjectId id, Ref<FFs> stream) {
  return security_ ? security_->DecryptStream(id, std::move(stream)) : stream;
}

Ref<FFs> PdfDoc::EncryptStream(PdfObjectId id, Ref<FFs> stream) {
  return security_ ? security_->EncryptStream(id, std::move(stream)) : stream;
}

}  // namespace veltrip

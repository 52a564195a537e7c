// The standard security handler, revisions 2 to 5: it checks passwords, derives the file key, and
// deciphers or enciphers strings and streams with the key of the object that holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/file/password_scheme.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

// The permission bits of an owner, and of a document that is not encrypted.
inline constexpr int32_t kPdfAllPermissions = -4;

enum class PdfCryptMethod { kNone, kRc4, kAes128, kAes256 };

class PdfSec {
 public:
  // Raises VersionError for a scheme that is not supported, invalidobject for a malformed one.
  PdfSec(PdfDictionary& encrypt, std::string_view file_id);

  // From the trailer's /Encrypt; null when there is none.
  static std::unique_ptr<PdfSec> New(PdfDictionary& trailer);
  // Adds an /Encrypt dictionary to the document, with the strongest scheme of a PDF version
  // (major * 256 + minor, at most 1.6; 0 picks 1.3 or 1.4). The trailer must have an /ID.
  static std::unique_ptr<PdfSec> NewForWriting(PdfDoc& doc, int version,
                                               std::string_view owner_password,
                                               std::string_view user_password, int32_t permissions);

  bool CheckUserPassword(std::string_view password) const;
  bool CheckOwnerPassword(std::string_view password) const;
  // Installs the key of a right password. Answers GetAccess.
  int32_t Authenticate(std::string_view password);
  bool IsAuthenticated() const { return user_ok_ || owner_ok_; }
  // All permissions for the owner, the document's for a user, else 0.
  int32_t GetAccess() const;
  int32_t GetPermissions() const { return scheme_.permissions; }
  void SetPermissions(int32_t permissions);

  PdfDictionary& GetDictionary() const { return *encrypt_; }
  bool EncryptsMetadata() const { return scheme_.encrypt_metadata; }
  bool Uses(PdfCryptMethod method) const {
    return string_method_ == method || stream_method_ == method;
  }

  // Without a right password these raise PasswordRequired.
  void DecryptString(PdfObjectId id, std::string& bytes);
  void EncryptString(PdfObjectId id, std::string& bytes);
  Ref<FFs> DecryptStream(PdfObjectId id, Ref<FFs> stream);
  Ref<FFs> EncryptStream(PdfObjectId id, Ref<FFs> stream);

 private:
  std::string ObjectKey(PdfObjectId id, PdfCryptMethod method);
  void CryptString(PdfObjectId id, std::string& bytes, std::string (*aes)(ByteView, ByteView));
  Ref<FFs> OpenCipher(PdfObjectId id, Ref<FFs> stream, StreamMode mode);

  Ref<PdfDictionary> encrypt_;
  PasswordScheme scheme_;
  PdfCryptMethod string_method_ = PdfCryptMethod::kRc4;
  PdfCryptMethod stream_method_ = PdfCryptMethod::kRc4;
  std::string file_key_;
  bool user_ok_ = false;
  bool owner_ok_ = false;
};

}  // namespace veltrip

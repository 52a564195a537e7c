#include "pdf/file/pdf_sec.h"

#include <algorithm>

#include "codec/crypto/digest.h"
#include "codec/crypto/ffs_cipher.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

// The values of /V from which a document names crypt filters.
constexpr int kCryptFilterVersion = 4;
constexpr int kAes256Version = 5;

constexpr int kMinKeyBits = 40;
constexpr int kMaxRc4KeyBits = 128;
constexpr int kAes256KeyBits = 256;
constexpr size_t kMaxEntrySize = 128;

struct WritingScheme {
  int pdf_version;
  int revision;
  int version;
  int key_bits;
  std::string_view crypt_filter;
};

constexpr WritingScheme kWritingSchemes[] = {
    {0x103, 2, 1, kMinKeyBits, ""},
    {0x104, 3, 2, kMaxRc4KeyBits, ""},
    {0x105, 4, kCryptFilterVersion, kMaxRc4KeyBits, "/V2"},
    {0x106, 4, kCryptFilterVersion, kMaxRc4KeyBits, "/AESV2"},
};

const WritingScheme& ChooseScheme(int requested, int document_version) {
  if (requested == 0) requested = std::min(document_version, kWritingSchemes[1].pdf_version);
  for (const WritingScheme& scheme : kWritingSchemes) {
    if (requested <= document_version && requested <= scheme.pdf_version) return scheme;
  }
  ERR_Raise(PDE::VersionError);
}

std::string_view ReadFileId(PdfDictionary& trailer) {
  PdfArray* ids = trailer.GetArray("/ID");
  PdfString* first = ids && ids->Count() > 0 ? ids->Get(0)->AsString() : nullptr;
  return first ? first->GetBytes() : std::string_view();
}

std::string ReadEntry(PdfDictionary& encrypt, std::string_view key, size_t min_size,
                      size_t max_size) {
  PdfString* string = encrypt.GetStringObject(key);
  const std::string_view bytes = string ? string->GetBytes() : std::string_view();
  if (bytes.size() < min_size || bytes.size() > max_size) ERR_Raise(PDE::invalidobject);
  return std::string(bytes);
}

size_t ReadKeySize(PdfDictionary& encrypt, int version, int revision) {
  const int usual = version == kAes256Version        ? kAes256KeyBits
                    : version == kCryptFilterVersion ? kMaxRc4KeyBits
                                                     : kMinKeyBits;
  const int bits = encrypt.GetInt("/Length", usual);
  const bool aes256 = revision == PasswordScheme::kAes256Revision;
  if (bits < kMinKeyBits || bits > (aes256 ? kAes256KeyBits : kMaxRc4KeyBits) || bits % 8 != 0 ||
      (aes256 && version != 1 && bits != kAes256KeyBits)) {
    ERR_Raise(PDE::VersionError);
  }
  return bits / 8;
}

PasswordScheme ReadScheme(PdfDictionary& encrypt, int version) {
  PasswordScheme scheme;
  scheme.revision = encrypt.GetInt("/R", 1);
  if (version < 1 || version == 3 || version > kAes256Version || scheme.revision < 2 ||
      scheme.revision > PasswordScheme::kAes256Revision) {
    ERR_RaiseMsg(PDE::VersionError, Format("encryption of version %d, revision %d is not supported",
                                           version, scheme.revision));
  }
  scheme.key_size = ReadKeySize(encrypt, version, scheme.revision);
  scheme.permissions = static_cast<int32_t>(encrypt.GetInt64("/P", kPdfAllPermissions));
  scheme.encrypt_metadata = encrypt.GetBool("/EncryptMetadata", true);
  const bool salted = scheme.revision == PasswordScheme::kAes256Revision;
  const size_t hash_size = salted ? PasswordScheme::kSaltedHashSize : PasswordScheme::kHashSize;
  scheme.owner_entry = ReadEntry(encrypt, "/O", hash_size, kMaxEntrySize);
  scheme.user_entry = ReadEntry(encrypt, "/U", hash_size, kMaxEntrySize);
  if (salted) {
    scheme.owner_key_entry = ReadEntry(encrypt, "/OE", kAes256KeyBits / 8, kAes256KeyBits / 8);
    scheme.user_key_entry = ReadEntry(encrypt, "/UE", kAes256KeyBits / 8, kAes256KeyBits / 8);
    scheme.permissions_entry = ReadEntry(encrypt, "/Perms", kAesBlockSize, kAesBlockSize);
  }
  return scheme;
}

// `key` is /StrF or /StmF.
PdfCryptMethod ReadMethod(PdfDictionary& encrypt, int version, std::string_view key) {
  static constexpr std::pair<std::string_view, PdfCryptMethod> kMethods[] = {
      {"/V2", PdfCryptMethod::kRc4},
      {"/AESV2", PdfCryptMethod::kAes128},
      {"/AESV3", PdfCryptMethod::kAes256}};
  if (version < kCryptFilterVersion) return PdfCryptMethod::kRc4;
  const std::string_view name = encrypt.GetName(key);
  if (name == "/Identity") return PdfCryptMethod::kNone;
  if (version == kAes256Version) return PdfCryptMethod::kAes256;
  if (name.empty()) return PdfCryptMethod::kNone;
  const std::string_view method_name = encrypt.GetName(Format("/CF%s/CFM", name));
  for (const auto& [known_name, method] : kMethods) {
    if (method_name == known_name) return method;
  }
  ERR_Raise(PDE::invalidobject);
}

Ref<PdfDictionary> MakeDictionary(PdfDoc& doc, const WritingScheme& kind,
                                  const PasswordScheme& scheme) {
  Ref<PdfDictionary> encrypt = PdfDictionary::New(&doc);
  encrypt->PutName("/Filter", "/Standard");
  encrypt->PutInt("/V", kind.version);
  encrypt->PutInt("/R", kind.revision);
  encrypt->PutInt("/P", scheme.permissions);
  if (kind.version > 1) encrypt->PutInt("/Length", kind.key_bits);
  encrypt->Put("/O", Make<PdfHexString>(&doc, scheme.owner_entry));
  encrypt->Put("/U", Make<PdfHexString>(&doc, scheme.user_entry));
  if (kind.version == kCryptFilterVersion) {
    encrypt->PutName("/StrF", "/StdCF");
    encrypt->PutName("/StmF", "/StdCF");
    PdfDictionary* filter = encrypt->EnsureDictionary("/CF")->EnsureDictionary("/StdCF");
    filter->PutInt("/Length", kind.key_bits / 8);
    filter->PutName("/AuthEvent", "/DocOpen");
    filter->PutName("/CFM", kind.crypt_filter);
  }
  return encrypt;
}

}  // namespace

PdfSec::PdfSec(PdfDictionary& encrypt, std::string_view file_id) : encrypt_(&encrypt) {
  const int version = encrypt.GetInt("/V", 1);
  scheme_ = ReadScheme(encrypt, version);
  scheme_.file_id = file_id;
  string_method_ = ReadMethod(encrypt, version, "/StrF");
  stream_method_ = ReadMethod(encrypt, version, "/StmF");
  // Only revision 5 yields a key that long.
  if (Uses(PdfCryptMethod::kAes256) && scheme_.revision != PasswordScheme::kAes256Revision) {
    ERR_Raise(PDE::VersionError);
  }
}

std::unique_ptr<PdfSec> PdfSec::New(PdfDictionary& trailer) {
  PdfDictionary* encrypt = trailer.GetDictionary("/Encrypt");
  return encrypt ? std::make_unique<PdfSec>(*encrypt, ReadFileId(trailer)) : nullptr;
}

std::unique_ptr<PdfSec> PdfSec::NewForWriting(PdfDoc& doc, int version,
                                              std::string_view owner_password,
                                              std::string_view user_password, int32_t permissions) {
  const WritingScheme& kind = ChooseScheme(version, doc.GetVersion());
  PasswordScheme scheme;
  scheme.revision = kind.revision;
  scheme.key_size = kind.key_bits / 8;
  scheme.permissions = permissions;
  scheme.file_id = ReadFileId(*doc.GetTrailer());
  if (scheme.file_id.empty()) ERR_Raise(PDE::Failure);
  scheme.SetPasswords(owner_password, user_password);
  doc.GetTrailer()->PutRef("/Encrypt", *MakeDictionary(doc, kind, scheme));
  std::unique_ptr<PdfSec> handler = New(*doc.GetTrailer());
  handler->Authenticate(owner_password.empty() ? user_password : owner_password);
  return handler;
}

bool PdfSec::CheckUserPassword(std::string_view password) const {
  return scheme_.KeyForUser(password).has_value();
}

bool PdfSec::CheckOwnerPassword(std::string_view password) const {
  return scheme_.KeyForOwner(password).has_value();
}

int32_t PdfSec::Authenticate(std::string_view password) {
  user_ok_ = owner_ok_ = false;
  const std::optional<std::string> user_key = scheme_.KeyForUser(password);
  // An empty owner password does not open a document that has a user password.
  if (password.empty() && !user_key) return 0;
  const std::optional<std::string> owner_key = scheme_.KeyForOwner(password);
  if (!user_key && !owner_key) return 0;
  file_key_ = owner_key ? *owner_key : *user_key;
  if (!scheme_.ConfirmsPermissions(file_key_)) ERR_Raise(PDE::invalidobject);
  user_ok_ = user_key.has_value();
  owner_ok_ = owner_key || (!password.empty() && CheckOwnerPassword(""));
  return GetAccess();
}

int32_t PdfSec::GetAccess() const {
  if (owner_ok_) return kPdfAllPermissions;
  return user_ok_ ? scheme_.permissions : 0;
}

void PdfSec::SetPermissions(int32_t permissions) {
  scheme_.permissions = permissions;
  encrypt_->PutInt("/P", permissions);
}

std::string PdfSec::ObjectKey(PdfObjectId id, PdfCryptMethod method) {
  if (!IsAuthenticated()) Authenticate("");
  if (!IsAuthenticated()) ERR_Raise(PDE::PasswordRequired);
  if (method == PdfCryptMethod::kAes256) return file_key_;
  std::array<uint8_t, 5> id_bytes = {};  // three of the number, two of the generation
  StoreLittleEndian<uint32_t>(&id_bytes[0], id.number);
  StoreLittleEndian<uint16_t>(&id_bytes[3], id.generation);
  const std::string base = file_key_.substr(0, scheme_.key_size).append(AsText(id_bytes));
  if (method == PdfCryptMethod::kAes128) return DigestOf<Md5Context>({base, "sAlT"});
  return DigestOf<Md5Context>({base}).substr(0, base.size());
}

void PdfSec::CryptString(PdfObjectId id, std::string& bytes,
                         std::string (*aes)(ByteView, ByteView)) {
  if (string_method_ == PdfCryptMethod::kNone || id.number == 0) return;
  const std::string key = ObjectKey(id, string_method_);
  if (string_method_ == PdfCryptMethod::kRc4)
    return Rc4State(AsBytes(key)).Crypt(AsWritableBytes(bytes));
  bytes = aes(AsBytes(key), AsBytes(bytes));
}

void PdfSec::DecryptString(PdfObjectId id, std::string& bytes) {
  CryptString(id, bytes, AES_CbcDecrypt);
}
void PdfSec::EncryptString(PdfObjectId id, std::string& bytes) {
  CryptString(id, bytes, AES_CbcEncrypt);
}

Ref<FFs> PdfSec::OpenCipher(PdfObjectId id, Ref<FFs> stream, StreamMode mode) {
  if (stream_method_ == PdfCryptMethod::kNone) return stream;
  const std::string key = ObjectKey(id, stream_method_);
  if (stream_method_ == PdfCryptMethod::kRc4)
    return FFsRC4::Open(std::move(stream), Rc4State(AsBytes(key)), mode);
  return FFsAES::Open(std::move(stream), AsBytes(key), mode);
}

Ref<FFs> PdfSec::DecryptStream(PdfObjectId id, Ref<FFs> stream) {
  return OpenCipher(id, std::move(stream), FFS_READ);
}

Ref<FFs> PdfSec::EncryptStream(PdfObjectId id, Ref<FFs> stream) {
  return OpenCipher(id, std::move(stream), FFS_WRITE);
}

}  // namespace veltrip

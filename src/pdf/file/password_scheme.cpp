#include "pdf/file/password_scheme.h"

#include "codec/crypto/aes.h"
#include "codec/crypto/digest.h"
#include "codec/crypto/rc4.h"

namespace veltrip {
namespace {

constexpr std::string_view kPasswordPad = {
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    PasswordScheme::kHashSize};
constexpr size_t kMaxAes256Password = 127;
// From revision 3 on, digests and ciphers are repeated to make guessing slower.
constexpr int kExtraDigests = 50;
constexpr int kCipherPasses = 20;

std::string Pad(std::string_view password) {
  return std::string(password).append(kPasswordPad).substr(0, kPasswordPad.size());
}

std::string PermissionBytes(const PasswordScheme& scheme) {
  std::string bytes(sizeof(int32_t), '\0');
  StoreLittleEndian<int32_t>(AsWritableBytes(bytes).data(), scheme.permissions);
  return bytes;
}

std::string DigestToKey(const PasswordScheme& scheme, std::string digest) {
  for (int i = 0; scheme.revision >= 3 && i < kExtraDigests; ++i) {
    digest = DigestOf<Md5Context>({digest.substr(0, scheme.key_size)});
  }
  return digest.substr(0, scheme.key_size);
}

// Each pass adds a key stream, so their order does not matter and this also deciphers.
std::string Encipher(const PasswordScheme& scheme, std::string_view key, std::string bytes) {
  for (int pass = 0; pass < (scheme.revision >= 3 ? kCipherPasses : 1); ++pass) {
    std::string pass_key(key);
    for (char& byte : pass_key) byte = static_cast<char>(byte ^ pass);
    Rc4State(AsBytes(pass_key)).Crypt(AsWritableBytes(bytes));
  }
  return bytes;
}

std::string FileKey(const PasswordScheme& scheme, std::string_view user_password) {
  const bool clear_metadata = scheme.revision >= 4 && !scheme.encrypt_metadata;
  return DigestToKey(
      scheme,
      DigestOf<Md5Context>(
          {Pad(user_password), scheme.owner_entry.substr(0, PasswordScheme::kHashSize),
           PermissionBytes(scheme), scheme.file_id, clear_metadata ? "\xFF\xFF\xFF\xFF" : ""}));
}

// As much of /U as counts.
std::string UserHash(const PasswordScheme& scheme, std::string_view file_key) {
  return Encipher(scheme, file_key,
                  scheme.revision >= 3 ? DigestOf<Md5Context>({kPasswordPad, scheme.file_id})
                                       : std::string(kPasswordPad));
}

// /O is the padded user password, enciphered with this.
std::string OwnerKey(const PasswordScheme& scheme, std::string_view owner_password) {
  return DigestToKey(scheme, DigestOf<Md5Context>({Pad(owner_password)}));
}

// Revision 5, for either password. `extra` is what the hashes take in after the salt.
std::optional<std::string> UnwrapKey(std::string_view password, std::string_view entry,
                                     std::string_view extra, std::string_view wrapped_key) {
  const auto hash_with_salt = [&](size_t position) {
    return DigestOf<Sha256Context>({password.substr(0, kMaxAes256Password),
                                    entry.substr(position, PasswordScheme::kSaltSize), extra});
  };
  if (!entry.starts_with(hash_with_salt(PasswordScheme::kHashSize))) return std::nullopt;
  const std::string key = hash_with_salt(PasswordScheme::kHashSize + PasswordScheme::kSaltSize);
  return AES_CbcDecryptZeroIV(AsBytes(key), AsBytes(wrapped_key));
}

}  // namespace

std::optional<std::string> PasswordScheme::KeyForUser(std::string_view password) const {
  if (revision == kAes256Revision) return UnwrapKey(password, user_entry, "", user_key_entry);
  std::string key = FileKey(*this, password);
  if (!user_entry.starts_with(UserHash(*this, key))) return std::nullopt;
  return key;
}

std::optional<std::string> PasswordScheme::KeyForOwner(std::string_view password) const {
  if (revision == kAes256Revision) {
    return UnwrapKey(password, owner_entry, user_entry.substr(0, kSaltedHashSize), owner_key_entry);
  }
  return KeyForUser(Encipher(*this, OwnerKey(*this, password), owner_entry.substr(0, kHashSize)));
}

bool PasswordScheme::ConfirmsPermissions(std::string_view file_key) const {
  constexpr size_t kMarkPosition = 9;
  if (revision != kAes256Revision) return true;
  const std::string plain = AES_CbcDecryptZeroIV(AsBytes(file_key), AsBytes(permissions_entry));
  return plain.starts_with(PermissionBytes(*this)) &&
         plain.substr(kMarkPosition).starts_with("adb");
}

void PasswordScheme::SetPasswords(std::string_view owner_password, std::string_view user_password) {
  const std::string key = OwnerKey(*this, owner_password.empty() ? user_password : owner_password);
  owner_entry = Encipher(*this, key, Pad(user_password));
  user_entry = UserHash(*this, FileKey(*this, user_password));
  user_entry.resize(kHashSize);
}

}  // namespace veltrip

// The password algorithms of the standard security handler (ISO 32000-1, 7.6.3, and its AES-256
// extension), over the values of an /Encrypt dictionary. Keys and digests are byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrip {

struct PasswordScheme {
  static constexpr int kAes256Revision = 5;
  static constexpr size_t kHashSize = 32;
  // From revision 5 on, /O and /U hold a validation salt and a key salt after the hash.
  static constexpr size_t kSaltSize = 8;
  static constexpr size_t kSaltedHashSize = kHashSize + 2 * kSaltSize;

  // The file key, when the password is right.
  std::optional<std::string> KeyForUser(std::string_view password) const;
  std::optional<std::string> KeyForOwner(std::string_view password) const;
  // Whether /Perms, which only revision 5 has, confirms the permissions.
  bool ConfirmsPermissions(std::string_view file_key) const;
  // Computes `owner_entry` and `user_entry` from the other fields; up to revision 4.
  void SetPasswords(std::string_view owner_password, std::string_view user_password);

  int revision = 0;
  size_t key_size = 0;
  int32_t permissions = 0;
  bool encrypt_metadata = true;
  std::string file_id;
  std::string owner_entry;        // /O
  std::string user_entry;         // /U
  std::string owner_key_entry;    // /OE
  std::string user_key_entry;     // /UE
  std::string permissions_entry;  // /Perms
};

}  // namespace veltrip

/*
 * Checks the digests, RC4 and AES-CBC against published answers, and AES messages against their
 * own plain text, since their vector is new each time. Inputs and answers are written in hex, and
 * the ciphers change a string in place through a writable view. The tests share no state, so each
 * can run alone.
 */
#include <gtest/gtest.h>

#include "codec/crypto/aes.h"
#include "codec/crypto/digest.h"
#include "codec/crypto/rc4.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

TEST(Digests, MatchTheirStandards) {
  const std::string_view digits = "1234567890123456789012345678901234567890";
  EXPECT_EQ(DigestOf<Md5Context>({}), BytesFromHex("d41d8cd98f00b204e9800998ecf8427e"));
  // The pieces count as one message of 80 bytes, so the first 64-byte block ends 24 bytes into the
  // second piece.
  EXPECT_EQ(DigestOf<Md5Context>({digits, digits}),
            BytesFromHex("57edf4a22be3c955ac49da2e2107b67a"));
  EXPECT_EQ(DigestOf<Sha256Context>({"a", "bc"}),
            BytesFromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  // At 56 bytes the message leaves no room in its block for the padding byte and the 8-byte
  // length, which forces a second block.
  EXPECT_EQ(DigestOf<Sha256Context>({"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"}),
            BytesFromHex("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
}

// RFC 6229: the key stream at offsets 0 and 16, and the same bytes when cut into uneven calls.
TEST(Rc4, MatchesItsStandardKeyStreams) {
  for (const auto& [key, stream] :
       {std::pair{"0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
        {"0102030405060708090a0b0c0d0e0f10",
         "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"}}) {
    for (const size_t first : {size_t{32}, size_t{1}, size_t{17}}) {
      Rc4State state(AsBytes(BytesFromHex(key)));
      // RC4 XORs its key stream into the data, so zeros come out as the key stream itself.
      std::string bytes(32, '\0');
      state.Crypt(AsWritableBytes(bytes).first(first));
      state.Crypt(AsWritableBytes(bytes).subspan(first));
      EXPECT_EQ(bytes, BytesFromHex(stream)) << key << ' ' << first;
    }
  }
}

TEST(Aes, MatchesItsStandardForEveryKeySize) {
  const std::string keys =
      BytesFromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string plain = BytesFromHex("00112233445566778899aabbccddeeff");
  for (const auto& [size, hex] : {std::pair{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                  {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                  {32, "8ea2b7ca516745bfeafc49904b496089"}}) {
    const ByteView key = AsBytes(keys).first(size);
    std::string block = plain;
    AesCbc(key, {}, AesCbc::Direction::kEncrypt).Crypt(AsWritableBytes(block));
    EXPECT_EQ(block, BytesFromHex(hex));
    EXPECT_EQ(AES_CbcDecryptZeroIV(key, AsBytes(block)), plain);
  }
}

TEST(Aes, ChainsBlocksAndKeepsWhatIsNoPadding) {  // NIST SP 800-38A, F.2.2
  const std::string key = BytesFromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string message = BytesFromHex(
      "000102030405060708090a0b0c0d0e0f7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a9176"
      "78b2");
  // The first 16 bytes are the vector, the other 32 the data. The last plain byte is 0x51, or 81,
  // too large for a padding count, so both blocks stay whole.
  EXPECT_EQ(AES_CbcDecrypt(AsBytes(key), AsBytes(message)),
            BytesFromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"));
  // After the vector only 15 bytes are left, less than a block: the result is empty and nothing is
  // raised.
  EXPECT_EQ(AES_CbcDecrypt(AsBytes(key), AsBytes(message).first(31)), "");
}

TEST(Aes, MessagesHaveAFreshVectorAndPadding) {
  const ByteView key = AsBytes("0123456789abcdef");
  for (const std::string_view plain : {"", "sixteen  letters"}) {
    const std::string message = AES_CbcEncrypt(key, AsBytes(plain));
    // The 32 bytes are 16 of vector and 16 of padding: plain texts of 0 and 16 bytes both end on a
    // block, and padding then adds a whole one.
    EXPECT_EQ(message.size(), plain.size() + 32);
    EXPECT_NE(message, AES_CbcEncrypt(key, AsBytes(plain)));
    EXPECT_EQ(AES_CbcDecrypt(key, AsBytes(message)), plain);
  }
}

}  // namespace
}  // namespace veltrip

/*
 * Checks encrypted documents from opening through authentication to decrypted strings and streams.
 * Most files come from EncryptedPdfText with a chosen version and two passwords, and in them
 * object 4 is a string and object 5 a stream. Revision 5 is read from fixed values instead. A
 * document opens without its password, but its encrypted data can be read only after Authenticate
 * succeeds, unless the user password is empty.
 */
#include "pdf/document_test_support.h"

namespace veltrip {
namespace {

// Negative, as the flags are a signed 32-bit number. As an unsigned one, the same bits read
// 4294967252, which is 2 to the power of 32 less 44.
constexpr int32_t kPermissions = -44;
// The id is part of what the key is made from, so an added trailer has to repeat it.
constexpr std::string_view kFileId = "/ID [(id)]";

std::string EncryptedFile(int version, std::string_view owner, std::string_view user) {
  return EncryptedPdfText(version, owner, user, kPermissions);
}

TEST(PdfSecurity, ReadsWhatItWritesOnceAPasswordIsGiven) {
  for (const int version : {0x103, 0x104, 0x105, 0x106}) {
    const std::string file = EncryptedFile(version, "owner", "user");
    // Neither the string nor the stream may appear as plain text in the file.
    EXPECT_EQ(file.find("secret"), std::string::npos);
    const Ref<PdfDoc> doc = DocOf(file);
    EXPECT_EQ(doc->GetPageCount(), 1);
    EXPECT_EQ(doc->UsesAesV2(), version == 0x106);
    EXPECT_EQ(doc->Authenticate("wrong"), 0);
    EXPECT_EQ(RaisedBy([&] { DataOf(doc->Get(5)); }), "PasswordRequired");
    // The owner gets every permission. Authenticating again as the user, below, replaces that with
    // the permissions in the file.
    EXPECT_EQ(doc->Authenticate("owner"), kPdfAllPermissions);
    EXPECT_EQ(doc->Get(4)->AsString()->GetBytes(), "secret");
    EXPECT_EQ(doc->Authenticate("user"), kPermissions);
    EXPECT_EQ(DataOf(doc->Get(5)), "secret");

    using Query = PdfSecurityQuery;
    const Ref<Pdf> pdf = Pdf::Open(StreamOf(file));
    EXPECT_EQ(pdf->SecurityQuery(Query::kIsEncrypted, ""), 1);
    EXPECT_EQ(pdf->SecurityQuery(Query::kUserPassword, "user"), 1);
    // The two roles are kept apart: the owner's password does not pass as the user's.
    EXPECT_EQ(pdf->SecurityQuery(Query::kUserPassword, "owner"), 0);
    EXPECT_EQ(pdf->SecurityQuery(Query::kOwnerPassword, "owner"), 1);
    EXPECT_EQ(pdf->SecurityQuery(Query::kPermissions, ""), kPermissions);
    EXPECT_TRUE(pdf->PasswordFails(Query::kOwnerPassword, "user"));
    EXPECT_FALSE(pdf->PasswordFails(Query::kUserPassword, "user"));
  }
}

TEST(PdfSecurity, AnEmptyUserPasswordNeedsNoAsking) {
  const std::string file = EncryptedFile(0x106, "owner", "");
  // The permissions may be written unsigned, and a missing key length must not matter. No variant
  // calls Authenticate.
  for (const std::string& variant :
       {file, Replaced(file, "/P -44", "/P 4294967252"), Replaced(file, "/Length 128", "")}) {
    EXPECT_EQ(DataOf(DocOf(variant)->Get(5)), "secret");
  }
  // A revision or cipher that does not go with the rest of the dictionary keeps the file from
  // opening at all.
  EXPECT_FALSE(DocOf(Replaced(file, "/R 4", "/R 6")));
  EXPECT_FALSE(DocOf(Replaced(file, "/AESV2", "/AESV3")));
  EXPECT_EQ(RaisedBy([] { EncryptedFile(0x107, "", ""); }), "VersionError");
}

TEST(PdfSecurity, ReadsRevision5) {
  // The hashes, wrapped keys and /Perms belong together, so none of them can be changed alone.
  // /StmF /Identity leaves streams unencrypted, which is why object 5 is plain.
  const std::string file = PdfOnePageText(
      "",
      {"<00000000000000000000000000000000b7cbea5b7ab7bb8082f6ac52e8b52ed9>",
       PdfStreamText("", "plain")},
      "",
      "/Encrypt <</V 5 /R 5 /P -44 /StmF /Identity /Perms <821e172e09d8c1b000d3af3927145614>"
      "/U <7a5cde04c63060ae4ace021f6c0953b1cc40ae2f5e9fd91df4a012078910dc39 6161616161616161 "
      "6262626262626262>"
      "/O <01a0f636400b72b16ee9026ec0a14334bdd425d92f6113356f20bd32fc05d1f8 6363636363636363 "
      "6464646464646464>"
      "/UE <62c9d547c397ab74f3d07b874fbe8d4cdc2ad220e6428e3b7120b2c89348a54d>"
      "/OE <be7d1b6dc6726b2188d3add6c3f521940338dcfec5a382a9b47f96cebb60981e>>>");
  // Either password unwraps the same file key, the user's from /UE and the owner's from /OE.
  for (const std::string_view password : {"user", "owner"}) {
    const Ref<PdfDoc> doc = DocOf(file);
    EXPECT_EQ(RaisedBy([&] { doc->Get(4)->AsString()->GetBytes(); }), "PasswordRequired");
    EXPECT_NE(doc->Authenticate(password), 0);
    EXPECT_EQ(doc->Get(4)->AsString()->GetBytes(), "secret");
    EXPECT_EQ(DataOf(doc->Get(5)), "plain");
  }
  // /Perms holds an encrypted copy of the permissions, so -48 no longer agrees with it and is
  // rejected.
  EXPECT_EQ(RaisedBy([&] { DocOf(Replaced(file, "-44", "-48"))->Authenticate("user"); }),
            "invalidobject");
}

TEST(PdfSecurity, AFileWithACrossReferenceStreamWaitsForItsPassword) {
  std::string file = EncryptedFile(0x104, "owner", "user");
  const std::string entries =
      Format("/Type /XRef /Size 1 /W [1 1 1] /Root 1 0 R /Encrypt 6 0 R %s /Prev %d", kFileId,
             static_cast<int>(file.rfind("xref\n0")));
  // The size is taken before anything is appended, so startxref points at "7 0 obj".
  file += "7 0 obj" + PdfStreamText(entries, "") +
          Format("\nstartxref\n%d\n%%%%EOF", static_cast<int>(file.size()));
  const Ref<PdfDoc> doc = DocOf(file);
  // With this kind of trailer the pages stay out of reach until the password is given.
  EXPECT_EQ(doc->GetPageCount(), 0);
  EXPECT_EQ(doc->Authenticate("user"), kPermissions);
  EXPECT_EQ(doc->GetPageCount(), 1);
  EXPECT_EQ(doc->GetTrailer()->GetString("/ID/0"), "id");
}

}  // namespace
}  // namespace veltrip

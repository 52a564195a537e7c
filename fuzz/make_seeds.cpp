// make_seeds FOLDER FILE...
// Sorts files, and the parts of PDF files, into one subfolder of FOLDER for each fuzz target.
#include <filesystem>
#include <fstream>
#include <map>

#include "filter_choices.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"
#include "stream/ffs_buf.h"
#include "stream/services.h"
#include "support.h"

namespace veltrip::fuzz {
namespace {

// Fuzzing is far more thorough on small inputs.
constexpr size_t kMaxSeedSize = 48 << 10;
constexpr size_t kMaxContentSize = 2 << 10;
constexpr int kMaxSeedsOfAKindPerFile = 3;

std::string Contents(const Ref<FFs>& stream, size_t limit = kMaxSeedSize + 1) {
  std::string bytes(limit, '\0');
  bytes.resize(stream ? stream->Read(AsWritableBytes(bytes)) : 0);
  return bytes;
}

class SeedMaker {
 public:
  explicit SeedMaker(std::filesystem::path folder) : folder_(std::move(folder)) {}

  void AddFile(const std::filesystem::path& path) {
    static constexpr std::pair<std::string_view, std::string_view> kTargets[] = {
        {".pdf", "pdf"},
        {".ps .eps", "postscript"},
        {".bmp .tif .tiff .gif .png .zip", "images"},
        {".ttf .otf .pfb .t1 .cff", "fonts"},
        {".xml .xdp", "xml"}};
    counts_.clear();
    for (const auto& [extensions, target] : kTargets) {
      const std::vector<std::string_view> words = SplitWords(extensions);
      if (std::ranges::count(words, ToLower(path.extension().string())))
        Add(target, Contents(FFS_Open(path)));
    }
    const Ref<PdfDoc> doc = PdfDoc::OpenFile(path);
    if (!doc) return;
    for (uint32_t number = 1; number <= doc->GetMaxObjNum(); ++number) {
      Attempt([&] { AddObject(doc->Get(number)); });
    }
    if (PdfPage* page = doc->GetPage(0))
      Add("content", Contents(page->OpenContents(), kMaxContentSize));
  }

 private:
  void Add(std::string_view target, std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxSeedSize || ++counts_[target] > kMaxSeedsOfAKindPerFile)
      return;
    std::filesystem::create_directories(folder_ / target);
    const std::string name = std::to_string(std::hash<std::string_view>()(bytes));
    std::ofstream(folder_ / target / name, std::ios::binary) << bytes;
  }

  void AddObject(PdfItem* object) {
    PdfDictionary* dictionary = object ? object->AsDictionary() : nullptr;
    if (!dictionary) return;
    if (dictionary->Find("/FunctionType")) AddFunction(*dictionary);
    for (const std::string_view key :
         {"/FontFile", "/FontFile2", "/FontFile3", "/ToUnicode", "/Encoding"}) {
      Add("fonts", Contents(PdfDoc::OpenItemStream(dictionary->Find(key))));
    }
    if (PdfStream* stream = dictionary->AsStream()) AddStream(*stream);
  }

  void AddFunction(PdfDictionary& function) {
    const Ref<FFsBuf> text = FFsBuf::NewOwnedWriter();
    function.WriteBody(*text);
    std::string_view entries = Trim(AsText(text->GetBuffer()));
    entries = entries.substr(2, entries.size() - 4);  // without the brackets
    Add("functions",
        std::string(entries) + "/Filter 0" + '\0' + Contents(PdfDoc::OpenItemStream(&function)));
  }

  void AddStream(PdfStream& stream) {
    const std::string_view filter = stream.GetName("/Filter");
    const std::string stored = Contents(stream.OpenReadRaw());
    const auto choice = std::ranges::find(kFilterChoices, filter);
    if (choice != kFilterChoices.end() &&
        (filter != "/FlateDecode" || stream.Find("/DecodeParms"))) {
      Add("filters",
          std::string{static_cast<char>(choice - kFilterChoices.begin()), '\0'} + stored);
    }
    if (filter == "/JBIG2Decode") {
      const std::string globals =
          Contents(PdfDoc::OpenItemStream(stream.Get("/DecodeParms/JBIG2Globals")));
      Add("jbig2",
          std::string{static_cast<char>(globals.size() >> 8), static_cast<char>(globals.size())} +
              globals + stored);
    } else if (!stream.Find("/Width")) {
      const std::string text = Contents(stream.OpenRead());
      if (Contains(text, "xmlns") && !Contains(text, "xpacket")) Add("xml", text);
    }
  }

  std::filesystem::path folder_;
  std::map<std::string_view, int> counts_;  // of the seeds taken from the present file
};

}  // namespace
}  // namespace veltrip::fuzz

int main(int argc, char** argv) {
  using namespace veltrip::fuzz;
  if (argc < 2) return 2;
  StartOnce();
  SeedMaker maker(argv[1]);
  for (int i = 2; i < argc; ++i) Attempt([&] { maker.AddFile(argv[i]); });
}

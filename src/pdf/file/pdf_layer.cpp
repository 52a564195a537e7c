#include "pdf/file/pdf_layer.h"

#include <algorithm>

#include "pdf/file/pdf_page.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr size_t kMaxJoinedNameLength = 255;
constexpr std::string_view kNamePadding = {"\0\0", 2};

std::string_view NameAt(PdfDictionary& dictionary, std::string_view path) {
  return UnlessDamaged([&] { return dictionary.GetName(path); });
}

bool IsOnByDefault(PdfDictionary& group, std::string_view path) {
  const std::string_view state = NameAt(group, path);
  return state.empty() || state == "/ON";
}

// Illustration programs write these as booleans or as numbers.
int ReadSwitch(PdfDictionary& dictionary, std::string_view key, int fallback) {
  PdfItem* value = dictionary.Find(key);
  return value && value->AsBoolean() ? value->AsBoolean()->GetValue() : PDF_ToInt(value, fallback);
}

// Only groups can be members, so memberships cannot lead in a circle.
PdfLayer* MemberLayer(PdfItem* member) {
  PdfDictionary* group = member->AsDictionary();
  return group && NameAt(*group, "/Type") == "/OCG" ? PdfLayer::New(group) : nullptr;
}

// UTF-8 beyond ASCII becomes marked UTF-16; anything else stays as it is.
std::string WidenTitle(std::string_view title) {
  const std::u16string units = Utf8ToUtf16(title);
  if (units.size() == title.size() || Utf16ToUtf8(units) != title) return std::string(title);
  const std::u16string marked = u'\xFEFF' + units;
  return {reinterpret_cast<const char*>(marked.data()), marked.size() * sizeof(char16_t)};
}

std::string NarrowName(const PdfLayer& layer) {
  const std::string_view name = layer.GetName().value_or("");
  if (FindByteOrderMark(name) == ByteOrderMark::kNone) return std::string(name);
  return Utf16ToUtf8(DecodeMarkedUtf16(name));
}

}  // namespace

PdfLayer::PdfLayer(PdfDictionary& dictionary)
    : dictionary_(&dictionary),
      print_(IsOnByDefault(dictionary, "/Usage/Print/PrintState")),
      export_(IsOnByDefault(dictionary, "/Usage/Export/ExportState")) {
  if (const auto name = UnlessDamaged([&] { return dictionary.GetString("/Name"); }))
    SetName(*name);
}

PdfLayer* PdfLayer::New(PdfDictionary* dictionary) {
  if (!dictionary) return nullptr;
  const std::string_view type = NameAt(*dictionary, "/Type");
  if (type == "/OCG") return dictionary->GetOrMakeWrapper<PdfLayer>(*dictionary);
  if (type == "/OCMD") return dictionary->GetOrMakeWrapper<PdfOCMD>(*dictionary);
  return dictionary->GetWrapper<PdfLayer>();
}

uint32_t PdfLayer::GetFlags() const {
  return (IsVisible() ? kPdfLayerVisible : 0) | (print_ ? kPdfLayerPrint : 0) |
         (export_ ? kPdfLayerExport : 0) | (order_index_ >= 0 ? kPdfLayerListed : 0);
}

void PdfLayer::SetName(std::string_view name) { padded_name_.assign(name).append(kNamePadding); }

std::optional<std::string_view> PdfLayer::GetName() const {
  if (padded_name_.empty()) return std::nullopt;
  return std::string_view(padded_name_.data(), padded_name_.size() - kNamePadding.size());
}

void PdfLayer::EmitBegin(PdfPage& page, PdfMarkedContentSink& sink) {
  sink.BeginMarkedContent("/OC", page.AddResource("/Properties", *dictionary_));
}

void PdfLayer::EmitEnd(PdfMarkedContentSink& sink) { sink.EndMarkedContent(); }

PdfOCMD::PdfOCMD(PdfDictionary& dictionary) : PdfLayer(dictionary) {
  const std::string_view policy = NameAt(dictionary, "/P");
  any_ = policy != "/AllOn" && policy != "/AllOff";
  target_ = policy != "/AnyOff" && policy != "/AllOff";
  PdfItem* groups = UnlessDamaged([&] { return dictionary.Find("/OCGs"); });
  PdfArray* array = groups ? groups->AsArray() : nullptr;
  listed_ = array != nullptr;
  if (groups && groups->AsDictionary()) members_.push_back(MemberLayer(groups));
  for (int i = 0; array && i < array->Count(); ++i) {
    members_.push_back(UnlessDamaged([&] { return MemberLayer(array->Get(i)); }));
  }
  SetName(JoinMemberNames().substr(0, kMaxJoinedNameLength));
}

std::string PdfOCMD::JoinMemberNames() const {
  std::string joined;
  for (size_t i = 0; i < members_.size() && joined.size() < kMaxJoinedNameLength; ++i) {
    if (!members_[i]) continue;
    if (i > 0) joined += any_ == target_ ? '|' : '&';
    joined += NarrowName(*members_[i]);
  }
  if (joined.empty()) joined = "UNNAMED";
  return target_ ? joined : "~(" + joined + ")";
}

bool PdfOCMD::IsVisible() const {
  const auto matches = [this](const PdfLayer* member) {
    return (!member || member->IsVisible()) == target_;
  };
  // Under an Any policy, an empty array has no member that could show the content.
  return (members_.empty() && !listed_) ||
         (any_ ? std::ranges::any_of(members_, matches) : std::ranges::all_of(members_, matches));
}

PdfLayer* PdfOCMD::GetMember() {
  return target_ && members_.size() == 1 && members_[0] ? members_[0] : this;
}

PdfAILayer::PdfAILayer(PdfDictionary& dictionary)
    : PdfLayer(dictionary), editable_(ReadSwitch(dictionary, "/Editable", 1) != 0) {
  SetVisible(ReadSwitch(dictionary, "/Visible", 1) != 0);
  SetName(WidenTitle(dictionary.GetString("/Title").value_or("")));
}

PdfAILayer* PdfAILayer::New(PdfDictionary& dictionary) {
  if (!dictionary.GetString("/Title") || ReadSwitch(dictionary, "/Visible", -1) < 0) return nullptr;
  return dictionary.GetOrMakeWrapper<PdfAILayer>(dictionary);
}

void PdfAILayer::EmitBegin(PdfPage&, PdfMarkedContentSink&) { ERR_Raise(Error::Unimplemented); }
void PdfAILayer::EmitEnd(PdfMarkedContentSink&) { ERR_Raise(Error::Unimplemented); }

}  // namespace veltrip

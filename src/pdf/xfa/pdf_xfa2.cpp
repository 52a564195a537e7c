/*
 * Feeds a script machine through its standard input and lets it draw through output_. Open chains
 * New, which starts the machine, and LoadAndLayOut, which hands over the packets and learns the
 * layout's kind and page count; Render then draws a form that is not static. Fields and rich text
 * go through RunOnField, with a description of the field in the input. Drawing runs end by
 * resetting output_, and what the scripts print gathers in console_ until the destructor writes it
 * out.
 */
#include "pdf/xfa/pdf_xfa2.h"

#include <unordered_set>

#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_geometry.h"
#include "pdf/object/pdf_objects.h"
#include "pdf/xfa/xfa_packets.h"
#include "runtime/scope.h"
#include "runtime/settings.h"
#include "runtime/text.h"
#include "stream/ffs_std.h"
#include "xml/xml_text.h"

namespace veltrip {
namespace {

constexpr size_t kMaxFieldNameLength = 511;
constexpr const char* kFieldFormat =
    "<draw name=\"%s\" pageN0=\"%d\" x=\"%dpt\" y=\"%dpt\" w=\"%dpt\" h=\"%dpt\" rotate=\"%d\">"
    "<margin leftInset=\"%dpt\" rightInset=\"%dpt\" topInset=\"%dpt\" bottomInset=\"%dpt\" />"
    "</draw>";

// Climbs from the field through /Parent and puts each outer name in front, so that "city" below
// "address" gives "address.city". The set of visited dictionaries ends the climb when /Parent
// forms a loop.
std::string FullFieldName(PdfDictionary& field) {
  std::string name;
  std::unordered_set<const PdfDictionary*> seen;
  for (PdfDictionary* level = &field; level && seen.insert(level).second;
       level = level->GetDictionary("/Parent")) {
    PdfString* part = level->GetStringObject("/T");
    if (!part) part = level->GetStringObject("/NM");
    if (!part || name.size() >= kMaxFieldNameLength) break;
    name = part->ToUtf8() + (name.empty() ? "" : ".") + name;
  }
  // The length is tested before a part is added, so the last part can overshoot the limit. The cut
  // keeps the outermost names.
  return name.substr(0, kMaxFieldNameLength);
}

GxPoint FieldSize(PdfDictionary& field) {
  const GxRect rect = PDF_ReadBox(field, "/Rect").value_or(GxRect());
  std::array<double, 4> insets = {};
  field.TryGetNumberArray("/RD", insets);
  // Insets 0 and 2 narrow the width, 1 and 3 the height: a /Rect of 100 by 30 with /RD [1 2 3 4]
  // gives 96 by 24.
  return {rect.Width() - insets[0] - insets[2], rect.Height() - insets[1] - insets[3]};
}

// The box whose top left corner a field of that size is turned about.
XfaRect TurnedBox(GxPoint size, int degrees) {
  // Quarter turns swap width and height: a field of 100 by 20 turned by 90 gives {0, 0, 20, 100},
  // and unturned {0, -20, 100, 20}.
  switch (PSI_NormalizeAngle(degrees)) {
    case 90:
      return {0, 0, size.y, size.x};
    case 180:
      return {size.x, 0, size.x, size.y};
    case 270:
      return {size.x, -size.y, size.y, size.x};
    default:
      return {0, -size.y, size.x, size.y};
  }
}

}  // namespace

std::string XFA_DescribeField(PdfDictionary& field, int page_index, double border_width) {
  std::string name;
  Xmlutil_AppendEscaped(name, FullFieldName(field));
  if (name.empty()) return {};
  int rotation = SaturateCast<int>(field.GetNumber("/Rotate", 0));
  // An angle of 45 counts as 0, while -90 passes and is written as it stands.
  if (rotation % 90 != 0) rotation = 0;
  const XfaRect box = TurnedBox(FieldSize(field), rotation);
  const auto whole = [](double length) { return SaturateCast<int>(length); };
  const int inset = whole(2 * border_width);
  return Format(kFieldFormat, name, page_index, whole(box.x), whole(box.y), whole(box.w),
                whole(box.h), rotation, inset, inset, inset, inset);
}

Ref<PdfXfa2> PdfXfa2::New(PdfDoc& doc) {
  std::unique_ptr<JsVM> machine = JsVM_Create();
  if (!machine) return nullptr;
  const Ref<FFsBuf> console = FFsBuf::NewOwnedWriter();
  // Both streams are set before the first script runs, so that what it prints is kept too.
  machine->SetStdout(console);
  machine->SetStderr(console);
  if (!machine->EvalBool(JSVM_SCRIPT_REQUIRE).value_or(false)) return nullptr;
  return Make<PdfXfa2>(doc, std::move(machine), console);
}

Ref<PdfXfa2> PdfXfa2::Open(PdfDoc& doc) {
  if (!doc.GetCatalog() || !doc.GetCatalog()->Get("/AcroForm/XFA")) return nullptr;
  // Without the plug-in the packets are not opened, so that damage to them costs nothing.
  Ref<PdfXfa2> driver = New(doc);
  Ref<FFs> packets = driver ? PdfXfa_OpenPackets(doc) : nullptr;
  if (!packets) return nullptr;
  bool laid_out = false;
  // An error raised while loading becomes a record here. A load that merely answers false leaves
  // none, hence the second text in the warning.
  const std::optional<ErrorRecord> error =
      rt_seh_filter([&] { laid_out = driver->LoadAndLayOut(std::move(packets)); });
  if (laid_out) return driver;
  // The document's own pages stand in for a form that cannot be read.
  rt_Warningf("The XFA form cannot be read (%s); the document's pages are drawn",
              error ? error->code.c_str() : "not loaded");
  return nullptr;
}

// While output_ is made it reads doc_ through the unfinished driver, so doc_ must stay declared
// before output_.
PdfXfa2::PdfXfa2(PdfDoc& doc, std::unique_ptr<JsVM> machine, Ref<FFsBuf> console)
    : doc_(doc),
      machine_(std::move(machine)),
      console_(std::move(console)),
      output_(PdfXfaOut::New(*this)),
      catalog_rendering_(doc.GetCatalog() && doc.GetCatalog()->GetBool("/NeedsRendering", false)) {
  machine_->SetOption(JSVM_OUTPUT_OPTION, output_);
}

PdfXfa2::~PdfXfa2() {
  WarnOnError([&] {
    if (!console_->GetBuffer().empty()) FFsStd::Stdout()->Write(console_->GetBuffer());
  });
  // The machine has to end before the plug-in that made it may be unloaded.
  machine_.reset();
  WarnOnError([] {
    if (ini_GetBool("UnloadJsvmDll", false)) JsVM_Unload();
  });
}

bool PdfXfa2::LoadAndLayOut(Ref<FFs> packets) {
  machine_->SetStdin(std::move(packets));
  if (!machine_->EvalBool(JSVM_SCRIPT_LOAD).value_or(false)) return false;
  dynamic_ = machine_->EvalBool(JSVM_SCRIPT_IS_DYNAMIC).value_or(false);
  // NeedsRendering reads dynamic_, which must therefore be set by now. A static form returns below
  // with its page count still 0.
  static_ = !NeedsRendering();
  if (static_) return machine_->RunScript(JSVM_SCRIPT_LAYOUT_STATIC);
  if (!machine_->RunScript(JSVM_SCRIPT_LAYOUT_DYNAMIC)) return false;
  page_count_ = machine_->EvalInt(JSVM_SCRIPT_PAGE_COUNT).value_or(-1);
  return page_count_ >= 0 && page_count_ <= kMaxPages;
}

void PdfXfa2::Render() {
  if (static_ || rendered_) return;
  const ScopeExit close([&] { output_->Reset(); });
  machine_->RunScript(JSVM_SCRIPT_RENDER);
}

bool PdfXfa2::RenderRichText(PdfDictionary& field, std::string_view rich_text, double border_width,
                             PdfDictionary& target, FFs& out) {
  const std::string description = XFA_DescribeField(field, 0, border_width);
  if (description.empty()) return false;
  const bool is_wide = FindByteOrderMark(rich_text) != ByteOrderMark::kNone;
  const std::string text =
      is_wide ? Utf16ToUtf8(DecodeMarkedUtf16(rich_text)) : std::string(rich_text);
  return RunOnField(JSVM_SCRIPT_RICH_TEXT, text + description, target, out);
}

bool PdfXfa2::RenderField(int page_index, PdfDictionary& field, PdfDictionary& target, FFs& out) {
  const std::string description = XFA_DescribeField(field, page_index, 0);
  return !description.empty() && RunOnField(JSVM_SCRIPT_FIELD, description, target, out);
}

bool PdfXfa2::RunOnField(const char* script, std::string_view input, PdfDictionary& target,
                         FFs& out) {
  // Set up before the run, so that output_ lets go of the borrowed target and out even when the
  // script raises an error.
  const ScopeExit close([&] { output_->Reset(); });
  machine_->SetStdin(FFsBuf::OpenOwned(Buffer<uint8_t>(AsBytes(input))));
  output_->SetField(target, out);
  return machine_->EvalBool(script).value_or(false);
}

}  // namespace veltrip

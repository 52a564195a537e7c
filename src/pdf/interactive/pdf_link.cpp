/*
 * Makes links from annotations and finds out where they lead. New collects raw targets from the
 * action, or from the annotation itself if it has none, and gives up when there are none. The
 * constructor then reads a file specification into a target name and an embedded stream, while a
 * destination waits in targets_ until it is asked for. Damage costs the link only the part that
 * could not be read, or the whole link if the targets themselves fail.
 */
#include "pdf/interactive/pdf_link.h"

#include "pdf/file/pdf_doc.h"
#include "pdf/interactive/pdf_attachments.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

// `which` is an index or a name. Only dictionaries are looked at, so targets cannot lead in a
// circle.
PdfDictionary* FindAnnotation(PdfPage& page, PdfItem& which) {
  PdfArray* annotations = page.GetDictionary()->GetArray("/Annots");
  if (!annotations) return nullptr;
  // Anything but a string is taken as an index into /Annots; a string is compared with the /NM of
  // each annotation in turn, and the first match wins.
  if (!which.AsString()) return annotations->GetDictionary(PDF_ToInt(&which));
  for (int i = 0; i < annotations->Count(); ++i) {
    PdfDictionary* annotation = annotations->GetDictionary(i);
    const auto name = annotation ? annotation->GetString("/NM") : std::nullopt;
    if (name && EqualsIgnoreCase(*name, which.AsString()->GetData())) return annotation;
  }
  return nullptr;
}

// An embedded file of this document, by its name or by the annotation that it is attached to.
PdfLink::Targets FollowTarget(PdfDictionary* target) {
  // Only "/C" is followed, a file embedded in this document. Other relations give empty targets,
  // and with them no link.
  if (!target || target->GetName("/R") != "/C") return {};
  PdfDoc& doc = *target->GetDoc();
  // A name takes precedence: when /N is there but matches no attachment, /P and /A are not tried.
  if (PdfString* name = target->GetStringObject("/N")) {
    const PdfAttachments* attachments = PdfAttachments::New(doc);
    const PdfAttachment* attachment = attachments ? attachments->Find(name->ToUtf8()) : nullptr;
    return {.embedded_file = attachment ? attachment->GetStream() : nullptr};
  }
  PdfItem* place = target->Find("/P");
  PdfItem* which = target->Find("/A");
  // /P may be a page number or something that resolves to a destination, whose page is used
  // instead.
  PdfPage* page = doc.GetPage(PDF_ToInt(place, PdfDestination::Resolve(doc, place).page));
  PdfDictionary* annotation = page && which ? FindAnnotation(*page, *which) : nullptr;
  // Handing back the annotation's /FS as a file lets the constructor read its specification and
  // find the stream like that of any other file.
  return {.file = annotation ? annotation->Find("/FS") : nullptr};
}

PdfLink::Targets ReadActionTargets(const PdfAction& action) {
  PdfDictionary& entries = *action.GetDictionary();
  switch (action.GetType()) {
    case PdfActionType::kGoTo:
      return {.destination = entries.Find("/D")};
    case PdfActionType::kGoToR:
      return {.destination = entries.Find("/D"), .file = entries.Find("/F")};
    case PdfActionType::kGoToE:
      // With /F the action starts from another file, so it is treated like a launch of that file.
      // Without it the target lies in this document.
      if (!entries.Find("/F")) return FollowTarget(entries.GetDictionary("/T"));
      [[fallthrough]];
    case PdfActionType::kLaunch:
      return {.file = entries.Find("/F")};
    case PdfActionType::kURI:
      return {.file = entries.Find("/URI")};
    default:
      return {};
  }
}

PdfLink::Targets ReadOwnTargets(PdfDictionary& annotation, PdfAnnotType subtype) {
  if (subtype == PdfAnnotType::kLink) return {.destination = annotation.Find("/Dest")};
  if (subtype == PdfAnnotType::kFileAttachment) return {.file = annotation.Find("/FS")};
  return {};
}

}  // namespace

PdfLink::PdfLink(int page_index, PdfDictionary& dictionary, PdfAnnotType subtype,
                 std::optional<PdfAction> action, Targets targets)
    : PdfAnnot(page_index, dictionary, subtype, std::move(action)), targets_(std::move(targets)) {
  // Runs in the body because it reads and updates targets_, which has to be in place first. On
  // damage, whatever was set by then stays.
  if (targets_.file) SurvivesDamage([this] { ReadFileSpecification(); });
}

Ref<PdfLink> PdfLink::New(int page_index, PdfDictionary& dictionary, PdfAnnotType subtype,
                          const std::optional<PdfAction>& action, bool lasting) {
  // Damage here yields empty targets, so the test below returns null.
  const Targets targets = UnlessDamaged(
      [&] { return action ? ReadActionTargets(*action) : ReadOwnTargets(dictionary, subtype); });
  if (!targets.destination && !targets.file && !targets.embedded_file) return nullptr;
  if (!lasting) return Make<PdfLink>(page_index, dictionary, subtype, action, targets);
  return dictionary.GetOrMakeWrapper<PdfLink>(page_index, dictionary, subtype, action, targets);
}

void PdfLink::ReadFileSpecification() {
  PdfItem* name = targets_.file.get();
  if (PdfDictionary* specification = name->AsDictionary()) {
    PdfDictionary* embedded = specification->GetDictionary("/EF");
    // The first key present settles both the name and the stream, so the two belong together. If
    // only /UF is there, the stream is sought under /UF in /EF as well.
    for (const std::string_view key : {"/F", "/DOS", "/Unix", "/Mac", "/UF"}) {
      name = specification->Find(key);
      if (name && embedded) targets_.embedded_file = embedded->GetStream(key);
      if (name) break;
    }
  }
  // A file given as a plain string, such as a URI, skips the branch above and is itself the
  // target.
  if (name && name->AsString()) target_ = name->AsString()->GetData();
}

std::optional<std::string_view> PdfLink::GetTarget() const { return target_; }

const PdfDestination& PdfLink::GetDestination() {
  // A failed result is kept too, so a destination that cannot be found is looked up only once.
  if (!destination_) ResolveDestination(*GetDictionary()->GetDoc());
  return *destination_;
}

bool PdfLink::ResolveDestination(PdfDoc& doc) {
  // Replaces the kept result, so GetDestination and HasDestination answer for `doc` from here on.
  destination_ = PdfDestination::Resolve(doc, targets_.destination.get());
  return destination_->type != PdfDestinationType::kNone;
}

PdfLink::DestinationState PdfLink::HasDestination() {
  if (!targets_.destination) return DestinationState::kNone;
  // Tests the page rather than the type, so an array with nothing but a page counts as resolved
  // here, although ResolveDestination answers false for it.
  return GetDestination().page >= 0 ? DestinationState::kResolved : DestinationState::kPageNotFound;
}

Ref<FFs> PdfLink::OpenEmbeddedFile() {
  return PdfDoc::OpenItemStream(targets_.embedded_file.get());
}

bool PdfLink::IsURI() const { return GetAction() && GetAction()->GetType() == PdfActionType::kURI; }

bool PdfLink::IsMap() const {
  return IsURI() &&
         UnlessDamaged([this] { return GetAction()->GetDictionary()->GetBool("/IsMap", false); });
}

std::optional<std::string_view> PdfLink::GetURIBase() const {
  // The base comes from the document's catalog, not from the link, and is given only for URI
  // links.
  if (!IsURI()) return std::nullopt;
  return UnlessDamaged(
      [this] { return GetDictionary()->GetDoc()->GetCatalog()->GetString("/URI/Base"); });
}

}  // namespace veltrip

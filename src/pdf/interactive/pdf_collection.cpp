/*
 * Rebuilds the folder tree of a portfolio and sorts the embedded files into it. The constructor
 * first turns the linked dictionaries into PdfFolder objects, noting each by ID in folders_, and
 * then walks the /EmbeddedFiles tree, where the marker in a key picks the folder. Folders and
 * attachments are chained by plain pointers, which callers follow from the root.
 */
#include "pdf/interactive/pdf_collection.h"

#include "pdf/file/pdf_doc.h"
#include "pdf/file/pdf_name_tree.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

constexpr int kMaxFolderDepth = 256;

PdfDictionary* Linked(PdfDictionary& dictionary, std::string_view key) {
  return UnlessDamaged([&] { return dictionary.GetDictionary(key); });
}

}  // namespace

PdfFolder::PdfFolder(PdfDictionary& dictionary, const PdfFolder* parent)
    : dictionary_(&dictionary),
      parent_(parent),
      name_(PDF_ReadText(dictionary, "/Name")),
      description_(PDF_ReadText(dictionary, "/Desc")) {
  // Without a readable /ID the folder keeps -1, which no marker can name, since a marker's number
  // starts with a digit.
  SurvivesDamage([&] { id_ = dictionary.GetInt("/ID", id_); });
}

std::string PdfFolder::GetPath() const {
  const std::string name = name_.value_or("");
  // With an unnamed root, folder A in it and B in that, the paths are "/", "/A" and "/A/B". A root
  // named R gives "R/A".
  if (!parent_) return name.empty() ? "/" : name;
  const std::string above = parent_->GetPath();
  return (above == "/" ? "" : above) + '/' + name;
}

PdfStream* PdfFolder::GetThumbnail() const {
  return UnlessDamaged([this] { return dictionary_->GetStream("/Thumb"); });
}

void PdfFolder::AddAttachment(PdfAttachment& attachment) {
  // The flag is needed because the last attachment of a folder has a null next pointer, just like
  // one in no folder. Linking one twice could close the chain into a circle.
  if (std::exchange(attachment.in_folder_, true)) return;
  (last_attachment_ ? last_attachment_->next_in_folder_ : first_attachment_) = &attachment;
  last_attachment_ = &attachment;
}

PdfCollection::PdfCollection(PdfDoc& doc, PdfDictionary& root_folder) {
  // Must come first, as FileAttachments looks folders up in the map that this fills.
  root_ = BuildSiblings(&root_folder, nullptr, 0);
  FileAttachments(doc);
}

PdfCollection* PdfCollection::New(PdfDoc& doc) {
  PdfDictionary* collection = doc.GetCatalog() ? Linked(*doc.GetCatalog(), "/Collection") : nullptr;
  PdfDictionary* root_folder = collection ? Linked(*collection, "/Folders") : nullptr;
  return root_folder ? collection->GetOrMakeWrapper<PdfCollection>(doc, *root_folder) : nullptr;
}

// A chain ends at a dictionary that is a folder already, so the result is always a tree.
PdfFolder* PdfCollection::BuildSiblings(PdfDictionary* first, const PdfFolder* parent, int depth) {
  PdfFolder* head = nullptr;
  // Points at the slot for the next folder: first head, then next_ of the folder just added, which
  // keeps the file's order.
  PdfFolder** link = &head;
  for (PdfDictionary* at = depth < kMaxFolderDepth ? first : nullptr;
       at && !at->GetWrapper<Generic>(); at = Linked(*at, "/Next")) {
    // The wrapper is made before the children are visited, so a /Child or /Next that leads back
    // here ends its chain.
    PdfFolder* folder = at->GetOrMakeWrapper<PdfFolder>(*at, parent);
    // When two folders share an ID, the one visited later gets the files.
    folders_[folder->GetID()] = folder;
    folder->first_child_ = BuildSiblings(Linked(*at, "/Child"), folder, depth + 1);
    *std::exchange(link, &folder->next_) = folder;
  }
  return head;
}

void PdfCollection::FileAttachments(PdfDoc& doc) {
  const std::optional<PdfNameTree> tree = PdfNameTree::New(doc, "/EmbeddedFiles");
  if (!tree) return;
  tree->ForEach([this](PdfString& key, PdfItem& value) {
    const std::optional<PdfFolderMarker> marker = PdfFolderMarker::Parse(key.ToUtf8());
    const auto folder = marker ? folders_.find(marker->id) : folders_.end();
    PdfAttachment* attachment = PdfAttachment::New(&key, value.AsDictionary());
    if (attachment && folder != folders_.end()) folder->second->AddAttachment(*attachment);
    return true;
  });
}

}  // namespace veltrip

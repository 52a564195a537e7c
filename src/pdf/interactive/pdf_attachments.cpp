/*
 * Lists a document's embedded files and finds them by position or name. PdfAttachments::New opens
 * the /EmbeddedFiles name tree and ties one list to the tree's root; building it hands each entry
 * to PdfAttachment::New, which ties an attachment to its file specification. The folder code walks
 * the same tree and relies on meeting the same attachment objects there.
 */
#include "pdf/interactive/pdf_attachments.h"

#include <charconv>

#include "pdf/file/pdf_name_tree.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"

namespace veltrip {

std::optional<std::string> PDF_ReadText(PdfDictionary& dictionary, std::string_view key) {
  return UnlessDamaged([&] {
    PdfString* text = dictionary.GetStringObject(key);
    return text ? std::optional(text->ToUtf8()) : std::nullopt;
  });
}

std::optional<PdfFolderMarker> PdfFolderMarker::Parse(std::string_view key) {
  const size_t close = key.find('>');
  // A '<' in front and a '>' found mean at least two characters, so key[1] exists. The digit test
  // keeps out "<>" and negative IDs, which from_chars would accept.
  if (!key.starts_with('<') || close == std::string_view::npos || !IsDigit(key[1]))
    return std::nullopt;
  PdfFolderMarker marker = {.length = close + 1};
  const std::from_chars_result result = std::from_chars(&key[1], &key[close], marker.id);
  // The number must fill the brackets: "<12>a.txt" gives ID 12 and length 4, while "<3x>" and a
  // number too big for an int give nothing.
  if (result.ec != std::errc() || result.ptr != &key[close]) return std::nullopt;
  return marker;
}

PdfAttachment::PdfAttachment(PdfString* key, PdfDictionary& specification, Ref<PdfStream> stream)
    : description_(PDF_ReadText(specification, "/Desc")), stream_(std::move(stream)) {
  if (key) {
    name_ = key->ToUtf8();
    if (const auto marker = PdfFolderMarker::Parse(*name_)) name_->erase(0, marker->length);
  }
  // The first entry that can be read wins; a damaged one counts as missing and the next is tried.
  for (const std::string_view name_key : {"/UF", "/F", "/DOS", "/Mac", "/Unix"}) {
    if (!file_name_) file_name_ = PDF_ReadText(specification, name_key);
  }
}

PdfAttachment* PdfAttachment::New(PdfString* key, PdfDictionary* specification) {
  return UnlessDamaged([&]() -> PdfAttachment* {
    const std::string_view type = specification ? specification->GetName("/Type") : "";
    PdfStream* stream =
        type == "/F" || type == "/Filespec" ? specification->GetStream("/EF/F") : nullptr;
    return stream ? specification->GetOrMakeWrapper<PdfAttachment>(key, *specification, stream)
                  : nullptr;
  });
}

PdfAttachments::PdfAttachments(const PdfNameTree& tree) {
  tree.ForEach([this](PdfString& key, PdfItem& value) {
    // Entries without an embedded file are left out, so an index counts attachments, not tree
    // entries.
    if (PdfAttachment* attachment = PdfAttachment::New(&key, value.AsDictionary()))
      list_.push_back(attachment);
    return true;
  });
}

PdfAttachments* PdfAttachments::New(PdfDoc& doc) {
  const std::optional<PdfNameTree> tree = PdfNameTree::New(doc, "/EmbeddedFiles");
  return tree ? tree->GetRoot().GetOrMakeWrapper<PdfAttachments>(*tree) : nullptr;
}

PdfAttachment* PdfAttachments::Get(int index) const {
  return index >= 0 && index < Count() ? list_[index] : nullptr;
}

PdfAttachment* PdfAttachments::Find(std::string_view name) const {
  for (PdfAttachment* attachment : list_) {
    if (attachment->GetName() && EqualsIgnoreCase(*attachment->GetName(), name)) return attachment;
  }
  return nullptr;
}

}  // namespace veltrip

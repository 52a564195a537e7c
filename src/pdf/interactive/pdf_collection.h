// A portfolio: the tree of folders into which a document sorts its embedded files.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "pdf/interactive/pdf_attachments.h"

namespace veltrip {

class PdfFolder final : public Generic {
  GCO_CLASS(PdfFolder, Generic);

 public:
  PdfFolder(PdfDictionary& dictionary, const PdfFolder* parent);

  int GetID() const { return id_; }
  const std::optional<std::string>& GetName() const { return name_; }
  const std::optional<std::string>& GetDescription() const { return description_; }
  // The names from the root down, joined by '/'.
  std::string GetPath() const;
  PdfStream* GetThumbnail() const;
  PdfFolder* GetFirstChild() const { return first_child_; }
  PdfFolder* GetNext() const { return next_; }
  PdfAttachment* GetFirstAttachment() const { return first_attachment_; }
  // An attachment stays in the first folder it is added to.
  void AddAttachment(PdfAttachment& attachment);

 private:
  friend class PdfCollection;

  PdfDictionary* dictionary_ = nullptr;
  const PdfFolder* parent_ = nullptr;
  PdfFolder* first_child_ = nullptr;
  PdfFolder* next_ = nullptr;
  PdfAttachment* first_attachment_ = nullptr;
  PdfAttachment* last_attachment_ = nullptr;
  int id_ = -1;
  std::optional<std::string> name_;
  std::optional<std::string> description_;
};

class PdfCollection final : public Generic {
  GCO_CLASS(PdfCollection, Generic);

 public:
  PdfCollection(PdfDoc& doc, PdfDictionary& root_folder);
  // Lives as long as the document. Null when that is no collection with folders.
  static PdfCollection* New(PdfDoc& doc);

  PdfFolder* GetRootFolder() const { return root_; }

 private:
  PdfFolder* BuildSiblings(PdfDictionary* first, const PdfFolder* parent, int depth);
  void FileAttachments(PdfDoc& doc);

  std::unordered_map<int, PdfFolder*> folders_;
  PdfFolder* root_ = nullptr;
};

}  // namespace veltrip

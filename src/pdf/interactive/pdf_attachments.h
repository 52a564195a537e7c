// The files embedded in a document. These objects live as long as the document.
// Their texts are UTF-8 where the file has UTF-16, and otherwise its bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/object/pdf_stream.h"

namespace veltrip {

class PdfNameTree;

class PdfAttachment final : public Generic {
  GCO_CLASS(PdfAttachment, Generic);

 public:
  PdfAttachment(PdfString* key, PdfDictionary& specification, Ref<PdfStream> stream);

  // Null unless the file specification has an embedded file. `key` is its name-tree key, if any.
  static PdfAttachment* New(PdfString* key, PdfDictionary* specification);

  // The key, without the marker of its folder.
  const std::optional<std::string>& GetName() const { return name_; }
  const std::optional<std::string>& GetDescription() const { return description_; }
  const std::optional<std::string>& GetFileName() const { return file_name_; }
  PdfStream* GetStream() const { return stream_.get(); }
  Ref<FFs> Open() { return stream_->OpenRead(); }
  PdfAttachment* GetNextInFolder() const { return next_in_folder_; }

 private:
  friend class PdfFolder;

  std::optional<std::string> name_;
  std::optional<std::string> description_;
  std::optional<std::string> file_name_;
  Ref<PdfStream> stream_;
  PdfAttachment* next_in_folder_ = nullptr;
  bool in_folder_ = false;
};

class PdfAttachments final : public Generic {
  GCO_CLASS(PdfAttachments, Generic);

 public:
  explicit PdfAttachments(const PdfNameTree& tree);
  // Null for a document without embedded files.
  static PdfAttachments* New(PdfDoc& doc);

  int Count() const { return static_cast<int>(list_.size()); }
  PdfAttachment* Get(int index) const;
  // Ignores the case of ASCII letters.
  PdfAttachment* Find(std::string_view name) const;

 private:
  std::vector<PdfAttachment*> list_;
};

// A text string in the form described above; nothing when it is missing or damaged.
std::optional<std::string> PDF_ReadText(PdfDictionary& dictionary, std::string_view key);

// In a collection, a key that starts with "<3>" puts its file into the folder with ID 3.
struct PdfFolderMarker {
  static std::optional<PdfFolderMarker> Parse(std::string_view key);

  int id = 0;
  size_t length = 0;
};

}  // namespace veltrip

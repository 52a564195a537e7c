// Where a PostScript document comes from, a file or a host's stream, and what its comments say
// about its pages. A PDF document has an empty one.
#pragma once

#include <optional>
#include <string>

#include "geometry/rect.h"
#include "ps/core/context.h"
#include "ps/io/ps_pag.h"

namespace veltrip {

class PostScriptSource {
 public:
  PostScriptSource() = default;
  static PostScriptSource OfFile(std::string name, Ref<PsPag> index);
  static PostScriptSource OfStream(Ref<FFs> stream);

  // Pages count from 0. The paper that a print job names, else the box comments' box.
  std::optional<GxRect> PageBox(int page) const;
  // As the comments count them; 0 when they do not.
  int IndexedPages() const { return index_ ? index_->PageCount() : 0; }
  // Gives the thread's colour manager the ICC profile that a file embeds, as an input profile.
  void InstallEmbeddedProfile() const;

  // The interpreter opens a file itself. Empty for a stream.
  const std::string& FileName() const { return file_name_; }
  // False for a stream that has been read and cannot be rewound.
  bool CanStart() const { return !stream_ || IsSeekable() || !stream_used_; }
  // Whether the started interpreter can take the document for PostScript at all (see
  // PSI_IsProgram). True for a stream that cannot seek, which is read only once.
  bool IsProgram(PsiContext& ctx) const;
  // The program in a stream, from its start; null for a file. A number of copies that a wrapper
  // asks for goes to `job`.
  Ref<FFs> OpenStream(PsiJob& job);

 private:
  bool IsSeekable() const { return stream_->IsRandom(); }
  void ReadDocumentBox(const Ref<FFs>& document);

  std::string file_name_;
  Ref<FFs> stream_;
  bool stream_used_ = false;
  Ref<PsPag> index_;
  std::optional<GxRect> document_box_;  // where the index has none
  std::optional<GxRect> paper_;         // named by a print job, which is not an EPS file
};

}  // namespace veltrip

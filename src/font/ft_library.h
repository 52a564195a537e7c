// An instance of the FreeType library that allocates through the runtime.
// It is cheap to make, so each user owns one and FreeType state is never shared between threads.
#pragma once

struct FT_LibraryRec_;

namespace veltrip {

class FtLibrary {
 public:
  // Raises "freetypeerror" on failure.
  FtLibrary();
  ~FtLibrary();
  FtLibrary(const FtLibrary&) = delete;
  FtLibrary& operator=(const FtLibrary&) = delete;

  FT_LibraryRec_* get() const { return library_; }

 private:
  FT_LibraryRec_* library_ = nullptr;
};

}  // namespace veltrip

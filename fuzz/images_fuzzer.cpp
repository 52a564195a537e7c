// The input is tried as each kind of image file, and as a zip archive.
#include "codec/format/ffs_dib.h"
#include "codec/format/ffs_gif.h"
#include "codec/format/ffs_png.h"
#include "codec/format/ffs_tiff.h"
#include "codec/format/zip_reader.h"
#include "stream/ffs_buf.h"
#include "support.h"

namespace veltrip::fuzz {
namespace {

constexpr int kMaxMembers = 8;

void ReadGif(const Ref<FFsGif>& gif) {
  for (int i = 0; gif && i < kMaxMembers && gif->NextImage() == FFsGif::Next::kImage; ++i)
    Drain(gif);
}

void ReadZip(const Ref<ZipR>& zip) {
  for (int i = 0; zip && i < kMaxMembers; ++i) {
    if (const ZipEntry* entry = zip->EntryAt(i)) Drain(zip->OpenEntry(*entry));
  }
}

}  // namespace

void FuzzOne(std::string_view input) {
  Attempt([&] { Drain(FFsDIB::OpenReader(FFsBuf::New(input))); });
  Attempt([&] { Drain(FFsTiff::Open(FFsBuf::New(input))); });
  Attempt([&] { Drain(FFsPng::Open(FFsBuf::New(input))); });
  Attempt([&] { ReadGif(FFsGif::Open(FFsBuf::New(input))); });
  Attempt([&] { ReadZip(ZipR::FromStream(FFsBuf::New(input))); });
}

}  // namespace veltrip::fuzz

/*
 * Copies the source up to the smaller of two limits and raises an error if any data remain.
 */
#include "ps/io/ffs_rsd.h"

#include <algorithm>

#include "runtime/pse.h"

namespace veltrip {

Ref<FFsRsd> FFsRsd::Open(FFs& source, size_t room) {
  Ref<FFsRsd> stream = Make<FFsRsd>();
  FFS_Copy(source, std::min(room, kReadAllLimit), *stream);
  if (source.HasData()) ERR_Raise(room < kReadAllLimit ? PSE::VMerror : Error::LimitCheck);
  // The base version, since the override here only seeks.
  stream->FFsBuf::Reset();
  return stream;
}

}  // namespace veltrip

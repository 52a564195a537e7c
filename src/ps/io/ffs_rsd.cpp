#include "ps/io/ffs_rsd.h"

#include "stream/services.h"

namespace veltrip {

Ref<FFsRsd> FFsRsd::Open(FFs& source) {
  Ref<FFsRsd> stream = Make<FFsRsd>();
  FFS_Copy(source, kReadAllLimit, *stream);
  if (source.HasData()) ERR_Raise(Error::LimitCheck);
  stream->FFsBuf::Reset();
  return stream;
}

}  // namespace veltrip

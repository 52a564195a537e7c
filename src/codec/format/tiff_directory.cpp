/*
 * Parses the first directory of a TIFF file into plain fields, and builds the fixed header for
 * files that are written. Read finds the byte order, has DirectoryReader collect the entries by
 * tag, and only then fetches their values, seeking to each; SettleStrips finally checks the strip
 * lists against the height. MakeHeader works without a stream and fills an array of constant size,
 * so the same header can be made again later with another strip size.
 */
#include "codec/format/tiff_directory.h"

#include <algorithm>
#include <map>

#include "runtime/numeric.h"

namespace veltrip {
namespace {

constexpr uint8_t kLittleEndianMark = 'I';
constexpr uint8_t kBigEndianMark = 'M';
constexpr uint16_t kVersion = 42;
constexpr size_t kValueFieldSize = 4;

enum Tag : uint16_t {
  kNewSubfileType = 254,
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kT4Options = 292,
  kT6Options = 293,
  kResolutionUnit = 296,
  kPredictor = 317,
  kExtraSamples = 338,
};

enum FieldType : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;  // or where the values lie
};

class DirectoryReader {
 public:
  DirectoryReader(FFs& source, bool big_endian) : source_(source), big_endian_(big_endian) {}

  bool ReadEntries() {
    // The version is read before the offset, as || goes from left to right.
    if (Read<uint16_t>() != kVersion || !source_.Seek(Read<uint32_t>())) return false;
    for (int left = Read<uint16_t>(); left > 0; --left) {
      // Braces evaluate their parts from left to right, so the reads follow the order in the file;
      // the arguments of a function call would not ensure that.
      Entry entry = {Read<uint16_t>(), Read<uint16_t>(), Read<uint32_t>()};
      // Taken before the field is read, to replace the value when the field holds the data itself:
      // two shorts fit in 4 bytes, three do not. Values can then seek in either case, and a lone
      // big-endian short is read from the front of its field.
      const auto field_position = static_cast<uint32_t>(source_.Tell());
      entry.value = Read<uint32_t>();
      // Values that fit lie in the entry itself.
      if (entry.count <= kValueFieldSize / SizeOf(entry)) entry.value = field_position;
      // If a tag occurs twice, the later entry wins.
      entries_[entry.tag] = entry;
    }
    return true;
  }

  std::vector<uint32_t> Values(Tag tag, uint32_t limit = UINT32_MAX) {
    std::vector<uint32_t> values;
    const auto found = entries_.find(tag);
    if (found == entries_.end()) return values;
    const Entry& entry = found->second;
    if (!source_.Seek(entry.value)) ERR_Raise(Error::EOFError);
    // The list grows only with values that were really read, so a huge count in a short file ends
    // in EOFError and not in one huge allocation.
    while (values.size() < std::min(entry.count, limit)) {
      values.push_back(entry.type == kShort ? Read<uint16_t>() : Read<uint32_t>());
    }
    return values;
  }

  // Leaves the field alone when the tag is absent.
  template <typename Field>
  void Take(Tag tag, Field& field) {
    // Takes the first value of a list: bits of 8, 8, 8 give 8. A count of 0 also leaves the field
    // alone.
    for (const uint32_t value : Values(tag, 1)) field = static_cast<Field>(value);
  }

 private:
  static size_t SizeOf(const Entry& entry) {
    return entry.type == kShort ? sizeof(uint16_t) : sizeof(uint32_t);
  }

  template <typename Integer>
  Integer Read() {
    uint8_t bytes[sizeof(Integer)];
    if (source_.Read(bytes) != sizeof bytes) ERR_Raise(Error::EOFError);
    return big_endian_ ? LoadBigEndian<Integer>(bytes) : LoadLittleEndian<Integer>(bytes);
  }

  FFs& source_;
  bool big_endian_ = false;
  std::map<uint16_t, Entry> entries_;
};

// Settles the rows in a strip, and checks that the three ways to count strips agree.
bool SettleStrips(TiffDirectory& directory) {
  // Noted before the field is overwritten, because the check of the count applies only to a number
  // that the file gave. A height of 100 with 32 rows to a strip needs 4 strips; a number above the
  // height is cut to it and needs 1.
  const bool rows_given = directory.rows_per_strip != 0;
  if (!rows_given || directory.rows_per_strip > directory.height) {
    directory.rows_per_strip = directory.height;
  }
  const size_t count = directory.strip_offsets.size();
  // A single strip may lack its size; the largest number then stands in for it.
  if (count == 1 && directory.strip_sizes.empty()) directory.strip_sizes = {UINT32_MAX};
  return count > 0 && directory.strip_sizes.size() == count &&
         (!rows_given || DivideRoundingUp(directory.height, directory.rows_per_strip) == count);
}

Entry NumberEntry(Tag tag, uint32_t value) {
  // 65535 still goes out as a short, 65536 as a long. A short written as a 4-byte little-endian
  // value has its bytes at the front of the field, where readers expect them.
  return {tag, value > UINT16_MAX ? kLong : kShort, 1, value};
}

}  // namespace

std::optional<TiffDirectory> TiffDirectory::Read(FFs& source) {
  const int mark = source.GetC();
  // The mark must come twice, as "II" or "MM".
  if ((mark != kLittleEndianMark && mark != kBigEndianMark) || source.GetC() != mark) {
    return std::nullopt;
  }
  DirectoryReader reader(source, mark == kBigEndianMark);
  if (!reader.ReadEntries()) return std::nullopt;

  TiffDirectory directory;
  reader.Take(kImageWidth, directory.width);
  reader.Take(kImageLength, directory.height);
  reader.Take(kBitsPerSample, directory.bits_per_sample);
  reader.Take(kCompression, directory.compression);
  reader.Take(kPhotometric, directory.photometric);
  reader.Take(kSamplesPerPixel, directory.samples_per_pixel);
  reader.Take(kRowsPerStrip, directory.rows_per_strip);
  reader.Take(kT4Options, directory.t4_options);
  reader.Take(kT6Options, directory.t6_options);
  directory.strip_offsets = reader.Values(kStripOffsets);
  directory.strip_sizes = reader.Values(kStripByteCounts);
  const auto [least, greatest] = std::minmax(
      {directory.width, directory.height, directory.bits_per_sample, directory.samples_per_pixel});
  // Zero sizes are refused, and so are those that would not fit the int which FFsTiff's getters
  // answer.
  if (least == 0 || greatest > INT32_MAX || !SettleStrips(directory)) return std::nullopt;
  return directory;
}

std::array<uint8_t, TiffDirectory::kWrittenSize> TiffDirectory::MakeHeader(
    uint32_t strip_size) const {
  constexpr uint32_t kDirectoryAt = 8;
  // Room for the longest directory: 8 bytes of file header, 2 for the count, 15 entries of 12 and
  // 4 for the link to a next directory make 194. Ten 2-byte samples then reach 214, and each
  // resolution takes 8 more.
  constexpr uint32_t kBitsAt = 194;
  constexpr uint32_t kXResolutionAt = 214;
  constexpr uint32_t kYResolutionAt = 222;
  constexpr uint32_t kInch = 2;
  constexpr uint32_t kResolution[] = {1536, 16};  // 96 per inch

  // Up to two shorts lie in the entry itself: two samples of 8 bits give 8 << 16 | 8, stored as 8,
  // 0, 8, 0. More samples need the offset of the list.
  const uint32_t bits_field = samples_per_pixel == 1   ? bits_per_sample
                              : samples_per_pixel == 2 ? bits_per_sample << 16 | bits_per_sample
                                                       : kBitsAt;
  // TIFF wants entries in ascending order of their tags; the extra sample has the highest, so it
  // can be added at the end.
  std::vector<Entry> entries = {{kNewSubfileType, kLong, 1, 0},
                                NumberEntry(kImageWidth, width),
                                NumberEntry(kImageLength, height),
                                {kBitsPerSample, kShort, samples_per_pixel, bits_field},
                                NumberEntry(kCompression, static_cast<uint32_t>(compression)),
                                NumberEntry(kPhotometric, static_cast<uint32_t>(photometric)),
                                {kStripOffsets, kLong, 1, kWrittenSize},
                                NumberEntry(kSamplesPerPixel, samples_per_pixel),
                                NumberEntry(kRowsPerStrip, height),
                                {kStripByteCounts, kLong, 1, strip_size},
                                {kXResolution, kRational, 1, kXResolutionAt},
                                {kYResolution, kRational, 1, kYResolutionAt},
                                NumberEntry(kResolutionUnit, kInch),
                                NumberEntry(kPredictor, 1)};
  if (extra_sample) entries.push_back(NumberEntry(kExtraSamples, 1));

  // The remaining bytes are zero, which also makes the link after the last entry say that no
  // directory follows.
  std::array<uint8_t, kWrittenSize> header = {kLittleEndianMark, kLittleEndianMark};
  size_t at = 2;
  // Each value takes as many bytes as its type has, so the type of an argument decides the layout:
  // the cast below makes the entry count 2 bytes long.
  const auto put = [&](auto... values) {
    ((StoreLittleEndian<decltype(values)>(&header[at], values), at += sizeof values), ...);
  };
  put(kVersion, kDirectoryAt, static_cast<uint16_t>(entries.size()));
  for (const Entry& entry : entries) put(entry.tag, entry.type, entry.count, entry.value);
  at = kBitsAt;
  for (uint32_t i = 0; i < samples_per_pixel; ++i) put(static_cast<uint16_t>(bits_per_sample));
  at = kXResolutionAt;
  // Fills both resolutions in one run, as the second starts right behind the first.
  put(kResolution[0], kResolution[1], kResolution[0], kResolution[1]);
  return header;
}

}  // namespace veltrip

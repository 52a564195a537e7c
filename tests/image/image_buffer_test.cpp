/*
 * Checks how images are laid out in memory, turned, filled, converted, streamed and kept in files.
 * The tests build images from known samples, act on them directly or by slot number through the
 * method tables, and compare the result with samples worked out by hand. Those on FillLater
 * compare two views: SamplesOf and the sources read a pixel that is not yet stored as the fill
 * value, while Unrevealed gives the memory as it stands. They therefore put a different byte in
 * memory first, and paint a pixel only after revealing it.
 */
#include "image/image_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "image/buffer_target.h"
#include "image/color_filters.h"
#include "image/image_file.h"
#include "image/pipeline.h"
#include "image/stream_image.h"
#include "runtime/method_tables.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

// Three pixels of three 8-bit samples need 9 bytes. Alignment to 4 pads them to 12; with alignment
// -1 a given size is taken if it is large enough, and 0 asks for the bare 9.
TEST(ImageInfoTest, RowSizes) {
  const auto stride = [](int align, int given) {
    ImageInfo info = MakeImageInfo(3, 1, 3, 8);
    info.RowAlign = align;
    info.BytesPerRow = given;
    return Image::BytesPerRow(info);
  };
  EXPECT_EQ(stride(4, 0), 12);
  EXPECT_EQ(stride(-1, 20), 20);
  EXPECT_EQ(stride(-1, 0), 9);
  // One byte less than the pixels need is an error and is not rounded up.
  EXPECT_EQ(RaisedBy([&] { stride(-1, 8); }), "RangeCheck");
  EXPECT_EQ(RaisedBy([] { ImageBuffer::New(MakeImageInfo(1, 1, 1, 3)); }), "RangeCheck");
  EXPECT_EQ(RaisedBy([] { ImageBuffer::New(MakeImageInfo(1, 1, 33, 8)); }), "RangeCheck");
  // At 32 samples of 16 bits a pixel takes 64 bytes, so this single row would need about 2^37
  // bytes. A size too large to handle raises another error than a value out of its range.
  EXPECT_EQ(RaisedBy([] { ImageBuffer::New(MakeImageInfo(INT32_MAX, 1, 32, 16)); }), "LimitCheck");
}

TEST(ImageBufferTest, FlipsAndTurnsAtEveryDepth) {
  for (const int bits : {1, 2, 4, 8, 12, 16}) {
    // The largest sample sets every bit and 1 only the lowest, so a sample shifted wrongly or cut
    // at a byte boundary shows. Three samples of 1, 2, 4 or 12 bits also end a row inside a byte.
    const uint32_t x = MaxSample(bits);
    const Ref<ImageBuffer> buffer = BufferOf(MakeImageInfo(3, 2, 1, bits), {x, 1, 0, 0, 0, x});
    const Ref<ImageBuffer> turned = buffer->Rotate90Into();
    // The last column, read downward, becomes the first row: the rows x 1 0 and 0 0 x turn into 0
    // x, 1 0 and x 0.
    EXPECT_EQ(SamplesOf(*turned), (Samples{0, x, 1, 0, x, 0})) << bits;
    EXPECT_EQ(SamplesOf(*turned->Rotate90BackInto()), SamplesOf(*buffer)) << bits;
    // Flipping reverses the sense of a turn in stored order, so turning the flipped buffer back
    // must give what turning the unflipped one forward gave. SamplesOf reads in stored order,
    // which is why the half turn below is expected as the plain reverse of the six samples.
    buffer->SetFlipped(true);
    EXPECT_EQ(SamplesOf(*buffer->Rotate90BackInto()), SamplesOf(*turned)) << bits;
    buffer->Rotate180();
    EXPECT_EQ(SamplesOf(*buffer), (Samples{x, 0, 0, 0, 1, x})) << bits;
  }
}

TEST(ImageBufferTest, OrthoQuadStandsEveryOrientationUpright) {
  const Samples samples = {0, 1, 2, 3, 4, 5};
  const ImageInfo info = MakeImageInfo(3, 2, 1, 8);
  for (int variant = 0; variant < 8; ++variant) {
    // Where a point of the image lies on a device whose y runs downward.
    const auto place = [&](double x, double y) {
      // Bit 0 of the variant mirrors x, bit 1 mirrors y and bit 2 then swaps the axes, which
      // together make all eight orientations. For variant 5 the image's origin goes to (3, 0) and
      // from there to (0, 3).
      const GxPoint p = {variant & 1 ? 3 - x : x, variant & 2 ? 2 - y : y};
      return GxIPt::Floor(variant & 4 ? GxPoint{p.y, p.x} : p);
    };
    // The corners go in as origin, end of the first row, start of the last row and the corner
    // opposite the origin; the orientation is read from this order.
    std::array<GxIPt, 4> quad = {place(0, 0), place(3, 0), place(0, 2), place(3, 2)};
    const std::optional<ImageOrientation> orientation = ImageBuffer_OrthoQuad(quad, false);
    ASSERT_TRUE(orientation);
    const Ref<ImageBufferTarget> target = ImageBuffer_NewTarget(info, *orientation);
    ImageSource_CopyTo(*SourceOf(info, samples), target.get());
    for (const uint32_t sample : samples) {
      // The centre of the pixel is mapped, not its corner. Mirrored, column 0 has its centre at
      // 2.5, which floors to column 2, whereas its corner would land on 3, outside the row.
      const GxIPt at = place(sample % 3 + 0.5, sample / 3U + 0.5);
      EXPECT_EQ(target->GetBuffer()->Row(at.y)[at.x], sample) << variant;
    }
  }
  // The lower edge is moved one pixel to the right, so the sides run along neither axis and no
  // orientation fits.
  std::array<GxIPt, 4> sheared = {{{0, 0}, {3, 0}, {1, 2}, {4, 2}}};
  EXPECT_FALSE(ImageBuffer_OrthoQuad(sheared, false));
}

TEST(ImageBufferTest, AnswersThroughItsMethodTables) {
  constexpr int kNew = 6, kRow = 9, kDataSize = 10;
  ImageInfo info = MakeImageInfo(3, 2, 3, 8);
  info.RowAlign = 4;
  const auto buffer = Ref<ImageBuffer>::Adopt(
      FromHeader<ImageBuffer>(CallClassSlot<ObjectHeader*>(ImageBuffer::Class(), kNew, &info)));
  // Nine bytes of pixels are padded to 12, times two rows.
  EXPECT_EQ(CallSlot<size_t>(*buffer, kDataSize), 24U);
  // This holds only if info.BytesPerRow is 12 once kNew, which was given the address of info, has
  // returned.
  EXPECT_EQ(CallSlot<uint8_t*>(*buffer, kRow, 1), buffer->Data() + info.BytesPerRow);

  // About 2^57 bytes. Through the table a failure comes back as null, where ImageBuffer::New
  // raises an error.
  ImageInfo huge = MakeImageInfo(1 << 24, INT32_MAX, 4, 8);
  EXPECT_FALSE(CallClassSlot<ObjectHeader*>(ImageBuffer::Class(), kNew, &huge));
}

// Copies, turns, stream sources and colour converters, made and used as a host makes them.
TEST(ImageBufferTest, CopiesTurnsAndConvertsThroughTheTables) {
  // Each number is a position in one class's table, so the same number can mean different methods:
  // 8 is kCopyOf for the buffer class but kReadRows for a source. A change to the order of a table
  // breaks these calls without a compile error.
  constexpr int kFromSource = 7, kCopyOf = 8, kClear = 11, kSetData = 12, kRotate90 = 17,
                kReserved = 19, kReadRows = 8, kGetStream = 9;
  using Header = ObjectHeader*;
  ImageInfo info = MakeImageInfo(3, 2, 1, 8);
  info.BytesPerRow = 3;
  const std::string bytes = "abcdef";
  const auto copy = Ref<ImageBuffer>::Adopt(FromHeader<ImageBuffer>(CallClassSlot<Header>(
      ImageBuffer::Class(), kCopyOf, &info, AsBytes(bytes).data(), bytes.size())));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->Data(), AsBytes(bytes).data());
  EXPECT_EQ(SamplesOf(*copy), SamplesOf(*BufferOf(info, {'a', 'b', 'c', 'd', 'e', 'f'})));
  EXPECT_EQ(CallSlot<int32_t>(*copy, kReserved), 0);
  uint8_t own[6] = {'g', 'h', 'i', 'j', 'k', 'l'};
  const Ref<ImageBuffer> over = ImageBuffer::New(info);
  // After kSetData the buffer works on the caller's array without copying it: row 1 starts at own
  // + 3, and clearing the buffer zeroes the array. The array is declared before the buffer so that
  // it outlives it.
  CallSlot(*over, kSetData, own);
  EXPECT_EQ(over->Row(1), own + 3);
  CallSlot(*over, kClear);
  EXPECT_EQ(AsText(own), std::string(6, '\0'));

  const Ref<ImageSource> rows = copy->OpenSource();
  const auto again = Ref<ImageBuffer>::Adopt(FromHeader<ImageBuffer>(
      CallClassSlot<Header>(ImageBuffer::Class(), kFromSource, ToHeader(rows.get()))));
  EXPECT_EQ(SamplesOf(*again), SamplesOf(*copy));
  const auto turned =
      Ref<ImageBuffer>::Adopt(FromHeader<ImageBuffer>(CallSlot<Header>(*copy, kRotate90, nullptr)));
  // Given null, kRotate90 makes a new buffer, which Adopt takes over. Given a buffer, it draws
  // into that one and returns it without adding a reference, so the count below stays 1; adopting
  // the second result too would release it twice.
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->Width(), 2);
  EXPECT_EQ(turned->Height(), 3);
  EXPECT_EQ(CallSlot<Header>(*copy, kRotate90, ToHeader(turned.get())), ToHeader(turned.get()));
  EXPECT_EQ(turned->RefCount(), 1);

  // A stream source takes over the caller's stream.
  const Ref<FFs> stream = StreamOf("abcdef");
  // Leak gives away a second reference made for this call, so the test's own stays valid for the
  // comparison below.
  auto* source =
      CallClassSlot<Header>(FFsImageSource::Class(), 6, &info, ToHeader(Ref<FFs>(stream).Leak()));
  EXPECT_EQ(CallSlot<Header>(*FromHeader<Generic>(source), kGetStream), ToHeader(stream.get()));

  // A converter takes over its source; without a change to make, the caller keeps it.
  EXPECT_FALSE(CallClassSlot<Header>(ImageColorConverter::Class(), 6, source, ColorLayout::kGray,
                                     ColorLayout::kGray));
  // The refused conversion above must have left source alive, since it is used again here. From
  // now on the converter owns it, and the test must not release it.
  const auto converter = Ref<Generic>::Adopt(FromHeader<Generic>(CallClassSlot<Header>(
      ImageColorConverter::Class(), 6, source, ColorLayout::kGray, ColorLayout::kRgb)));
  ASSERT_TRUE(converter);
  uint8_t rgb[9] = {};
  EXPECT_EQ(CallSlot<int32_t>(*converter, kReadRows, rgb, int32_t{1}), 1);
  // Only the first row, abc, is read, and each gray sample becomes three equal ones.
  EXPECT_EQ(AsText(rgb), "aaabbbccc");
}

// Pixels of two bytes, so that the value is not one byte repeated. The margins of a wide row stay
// unstored where only its middle is revealed.
TEST(ImageBufferTest, FillLaterStoresOnlyThePixelsThatAreRevealed) {
  constexpr int kWidth = 1000, kMiddle = 500;
  const ImageInfo info = MakeImageInfo(kWidth, 4, 2, 8);
  // The 9s mark memory where the value has not been stored.
  const Ref<ImageBuffer> buffer = BufferOf(info, Samples(2 * kWidth * 4, 9));
  const uint8_t value[] = {1, 2};
  buffer->FillLater(value);
  // Areas exclude their right and lower edges, so this is one pixel in each of rows 1 and 2.
  buffer->Reveal({kMiddle, 1, kMiddle + 1, 3});
  buffer->Reveal({-5, 9, 5, 12});  // below the buffer
  // Taken through Unrevealed because Data or Row would first store the value everywhere and hide
  // what Reveal did.
  const uint8_t* raw = buffer->Unrevealed();
  const auto pixel = [&](int x, int y) {
    const uint8_t* at = raw + buffer->Stride() * y + 2 * x;
    return Samples(at, at + 2);
  };
  for (const int y : {0, 3}) EXPECT_EQ(pixel(kMiddle, y), (Samples{9, 9})) << y;
  for (const int y : {1, 2}) {
    EXPECT_EQ(pixel(kMiddle, y), (Samples{1, 2})) << y;
    EXPECT_EQ(pixel(0, y), (Samples{9, 9})) << y;
    EXPECT_EQ(pixel(kWidth - 1, y), (Samples{9, 9})) << y;
  }
  buffer->Unrevealed()[buffer->Stride() + 2 * kMiddle] = 7;  // painted on a revealed pixel
  Samples expected;
  for (int i = 0; i < 4 * kWidth; ++i) expected.insert(expected.end(), {1, 2});
  // Two bytes a pixel: row 1, column 500 begins at sample 3000.
  expected[2 * (kWidth + kMiddle)] = 7;
  EXPECT_EQ(SamplesOf(*buffer), expected);
  EXPECT_EQ(pixel(0, 1), (Samples{9, 9}));  // reading stored nothing

  // A row's stored pixels grow to take in the next area, and keep what was painted on them.
  buffer->Reveal({0, 1, 1, 2});
  EXPECT_EQ(pixel(0, 1), (Samples{1, 2}));
  EXPECT_EQ(pixel(kMiddle, 1), (Samples{7, 2}));
  EXPECT_EQ(pixel(0, 2), (Samples{9, 9}));

  // Rows asked for are rows that hold every pixel.
  EXPECT_EQ(buffer->Row(3)[1], 2);
  // The whole memory is compared, so row 0, which no Reveal touched, must hold the value by now as
  // well.
  EXPECT_EQ(Samples(raw, raw + buffer->DataSize()), expected);
}

// An area over many rows stores the value in each row that lacks any of it, wherever those rows
// lie among the rows that have it already.
TEST(ImageBufferTest, RevealFindsEachRowThatLacksPartOfTheArea) {
  constexpr int kWidth = 600, kHeight = 13;
  const ImageInfo info = MakeImageInfo(kWidth, kHeight, 2, 8);
  const uint8_t value[] = {1, 2};
  // One stored pixel inside the area that is revealed later, one to its left and one to its right,
  // so that the stored part has to grow both ways, rightward, or leftward across a gap.
  const GxIRect narrow_parts[] = {{200, 0, 201, 1}, {0, 0, 1, 1}, {kWidth - 1, 0, kWidth, 1}};
  for (int first = 0; first < kHeight; ++first) {
    for (const int lacking : {1, 3}) {
      for (const GxIRect& part : narrow_parts) {
        const auto lacks = [&](int y) { return y >= first && y < first + lacking; };
        const Ref<ImageBuffer> buffer = BufferOf(info, Samples(2 * kWidth * kHeight, 9));
        buffer->FillLater(value);
        for (int y = 0; y < kHeight; ++y) {
          // With first 5 and lacking 3, rows 5 to 7 hold one pixel each and all the others are
          // complete. Moving first through the height puts the incomplete rows at the top, in the
          // middle and at the bottom.
          buffer->Reveal(lacks(y) ? GxIRect{part.x0, y, part.x1, y + 1}
                                  : GxIRect{0, y, kWidth, y + 1});
        }
        buffer->Reveal({10, 0, kWidth - 10, kHeight});
        // Near the bottom fewer rows are left than lacking asks for.
        for (int y = first; y < std::min(first + lacking, kHeight); ++y) {
          const uint8_t* row = buffer->Unrevealed() + buffer->Stride() * y;
          // The first, a middle and the last column of the area, whose right edge is excluded.
          for (const int x : {10, kWidth / 2, kWidth - 11}) {
            EXPECT_EQ(Samples(row + 2 * x, row + 2 * x + 2), (Samples{1, 2}))
                << "row " << y << ", x " << x << ", first part at " << part.x0;
          }
        }
      }
    }
  }
}

// What is not stored reads as the value, which a converter converts once; the stored pixels of
// each row are converted as they are, however many rows each read takes.
TEST(ImageBufferTest, ConvertsUnstoredPixelsAsTheValue) {
  constexpr int kWidth = 400, kHeight = 5;
  const ImageInfo info = MakeImageInfo(kWidth, kHeight, 4, 8);
  const uint8_t value[] = {20, 40, 60, 128};
  // Unpremultiplied, as a writer takes them.
  const Samples white = {255, 255, 255}, painted = {5, 6, 7}, valued = {39, 79, 119};
  // Colours are stored multiplied by alpha, and the converter divides it out, rounding down: 20 *
  // 255 / 128 gives 39. A fully transparent pixel has no colour to recover and comes out white; an
  // opaque one keeps its samples.
  const struct {
    int x, y;
    std::array<uint8_t, 4> pixel;
    const Samples& converted;
  } paints[] = {
      {200, 1, {0, 0, 0, 0}, white},
      {0, 2, {5, 6, 7, 255}, painted},
      {kWidth - 1, 2, {0, 0, 0, 0}, white},
      {kWidth - 10, 4, {5, 6, 7, 255}, painted},
  };
  Samples expected;
  for (int i = 0; i < kWidth * kHeight; ++i)
    expected.insert(expected.end(), valued.begin(), valued.end());
  for (const auto& paint : paints) {
    std::ranges::copy(paint.converted, expected.begin() + 3 * (paint.y * kWidth + paint.x));
  }
  for (const int rows_at_once : {1, 2, kHeight}) {
    const Ref<ImageBuffer> buffer = ImageBuffer::New(info);
    buffer->FillLater(value);
    // Row 2 is stored whole, rows 1 and 4 in one pixel only, and rows 0 and 3 not at all, so a
    // read of several rows mixes all three kinds.
    buffer->Reveal({0, 2, kWidth, 3});
    for (const auto& paint : paints) {
      // Revealing comes before painting, as it would otherwise store the value over the paint. In
      // row 2 there is nothing left to store, and the pixel painted earlier must survive the
      // second call.
      buffer->Reveal({paint.x, paint.y, paint.x + 1, paint.y + 1});
      std::ranges::copy(paint.pixel,
                        buffer->Unrevealed() + buffer->Stride() * paint.y + 4 * paint.x);
    }
    const Ref<ImageSource> rgb =
        ImageColorConverter::New(buffer->OpenSource(), ColorLayout::kRgba, ColorLayout::kRgb);
    const size_t row_size = 3 * kWidth;
    Samples rows(row_size * kHeight);
    for (int y = 0; y < kHeight; y += rows_at_once) {
      const int count = std::min(rows_at_once, kHeight - y);
      std::vector<uint8_t> read(row_size * count);
      // The last read may ask for more rows than are left: two at a time over five rows gives 2, 2
      // and 1. The memory holds just the rows left, so no more may be written.
      ASSERT_EQ(rgb->ReadRows(read.data(), rows_at_once), count);
      std::ranges::copy(read, rows.begin() + row_size * y);
    }
    EXPECT_EQ(rows, expected) << rows_at_once;
  }
}

// A host may keep the memory that it was given, and read it without asking again.
TEST(ImageBufferTest, FillLaterStoresAtOnceWhatOthersCanSee) {
  constexpr int kData = 8, kRow = 9;
  const ImageInfo info = MakeImageInfo(1, 2, 1, 8);
  const uint8_t value[] = {5};
  uint8_t own[2] = {};
  const Ref<ImageBuffer> over = ImageBuffer::Over(info, own);
  over->FillLater(value);
  // Read from the array itself, as its owner would, without any call that could store the value
  // late.
  EXPECT_EQ(Samples(own, own + 2), (Samples{5, 5}));
  const Ref<ImageBuffer> given_data = ImageBuffer::New(info);
  const Ref<ImageBuffer> given_row = ImageBuffer::New(info);
  // Only the handing out of the pointer matters here. Asking for row 0 exposes the whole buffer,
  // so the check below looks at byte 1, which belongs to row 1.
  CallSlot<uint8_t*>(*given_data, kData);
  CallSlot<uint8_t*>(*given_row, kRow, 0);
  for (const Ref<ImageBuffer>& shown : {given_data, given_row}) {
    shown->FillLater(value);
    EXPECT_EQ(shown->Unrevealed()[1], 5);
  }
}

// A host reads the rows that it was shown, and only the library changes them. Filled again, such a
// buffer stores the value in the rows that were changed since it was last stored, however that was
// said, and in all of them for another value or over the host's own memory. Each row is marked
// first behind the buffer's back, to show which rows the fill stores.
TEST(ImageBufferTest, AShownBufferIsFilledAgainOnlyWhereItChanged) {
  constexpr int kRow = 9, kHeight = 6;
  constexpr uint8_t kMark = 7, kWhite = 255, kGray = 128;
  const ImageInfo info = MakeImageInfo(3, kHeight, 1, 8);
  const struct {
    const char* change;
    std::function<void(ImageBuffer&)> make;
    uint8_t fill;
    const char* stored;  // for each row: 'w' white, 'g' gray, '.' still marked
  } kCases[] = {
      {"nothing", [](ImageBuffer&) {}, kWhite, "......"},
      {"reveal",
       [](ImageBuffer& b) {
         b.Reveal({1, 2, 2, 4});
       },
       kWhite, "..ww.."},
      {"claim",
       [](ImageBuffer& b) {
         b.Claim({-4, 4, 9, 5});
       },
       kWhite, "....w."},
      {"change",
       [](ImageBuffer& b) {
         b.Change({0, -3, 1, 1});
       },
       kWhite, "w....."},
      {"row", [](ImageBuffer& b) { b.Row(5); }, kWhite, ".....w"},
      {"data", [](ImageBuffer& b) { b.Data(); }, kWhite, "wwwwww"},
      {"clear", [](ImageBuffer& b) { b.Clear(); }, kWhite, "wwwwww"},
      {"another value", [](ImageBuffer&) {}, kGray, "gggggg"},
  };
  for (const bool over : {false, true}) {
    for (const auto& test : kCases) {
      std::array<uint8_t, 3 * kHeight> own{};
      const Ref<ImageBuffer> buffer = over ? ImageBuffer::Over(info, own) : ImageBuffer::New(info);
      // Shows the buffer to a host, so that the next fill stores white at once and later fills
      // have stored rows to compare with.
      CallSlot<uint8_t*>(*buffer, kRow, 0);
      buffer->FillLater(std::array{kWhite});
      uint8_t* const rows = buffer->Unrevealed();
      test.make(*buffer);
      // Marking comes after the change, so whatever the change itself wrote is covered and only
      // the second fill can remove a mark.
      std::fill_n(rows, buffer->DataSize(), kMark);
      buffer->FillLater(std::array{test.fill});
      std::string stored;
      for (int y = 0; y < kHeight; ++y) {
        const uint8_t value = rows[buffer->Stride() * y];
        stored += value == kWhite ? 'w' : value == kGray ? 'g' : value == kMark ? '.' : '?';
      }
      const std::string everywhere(kHeight, test.fill == kWhite ? 'w' : 'g');
      EXPECT_EQ(stored, over ? everywhere : test.stored)
          << test.change << (over ? " over the host's memory" : "");
    }
  }
}

// Rows of two bytes are padded to four in the stream but delivered without padding. SkipRest
// passes over the unread row and its padding, leaving the stream exactly behind the image.
TEST(StreamImageTest, SkipsPaddingAndUnreadRows) {
  ImageInfo info = MakeImageInfo(2, 3, 1, 8);
  info.RowAlign = 4;
  const Ref<FFs> stream = StreamOf("ab..cd..ef..rest");
  const Ref<FFsImageSource> source = FFsImageSource::New(info, stream);
  uint8_t rows[4] = {};
  EXPECT_EQ(source->ReadRows(rows, 2), 2);
  EXPECT_EQ(AsText(rows), "abcd");
  source->SkipRest();
  EXPECT_EQ(ReadToEnd(*stream), "rest");
}

TEST(StreamImageTest, CopyingPadsAShortSourceWithWhite) {
  // The five bytes fill the first row but not the second, so the last sample is padding. White is
  // the largest sample with three components and zero with four, as for inks.
  for (const auto& [components, white] : {std::pair{3, 255U}, {4, 0U}}) {
    const ImageInfo info = MakeImageInfo(1, 2, components, 8);
    const Ref<ImageBufferTarget> target = ImageBuffer_NewTarget(info, {});
    EXPECT_EQ(ImageSource_CopyToPadded(*FFsImageSource::New(info, StreamOf("aaaaa")), target.get()),
              3);
    EXPECT_EQ(SamplesOf(*target->GetBuffer()).front(), 'a');
    EXPECT_EQ(SamplesOf(*target->GetBuffer()).back(), white);
    EXPECT_EQ(ImageSource_CopyTo(*SourceOf(MakeImageInfo(1, 1, components, 8), {}), target.get()),
              0);
  }
}

TEST(StreamImageTest, JpegFilesReadBack) {
  const ScratchDirectory folder;
  const ImageInfo info = MakeImageInfo(8, 8, 1, 8);
  const Ref<JpegImageTarget> target = JpegImageTarget::Create(info, folder.Path("a.jpg"));
  // A flat block of 128 comes through JPEG's lossy coding unchanged, because samples are centred
  // on 128 and every coefficient is then zero.
  ImageSource_CopyTo(*SourceOf(info, Samples(64, 128)), target.get());
  // The target is still alive when the file is read back, so the stream is closed first to have
  // all its bytes written.
  target->GetStream()->Close();
  EXPECT_EQ(SamplesOf(*JpegImageSource::Open(folder.Path("a.jpg"))), Samples(64, 128));
}

TEST(ImageFileTest, KeepsItsRowsAndRefusesATruncatedFile) {
  const ScratchDirectory folder;
  ImageInfo info = MakeImageInfo(3, 2, 3, 8);
  info.RowAlign = 4;
  // The temporary file object is gone at the end of this statement, before the content is read.
  ImageFile::Create(folder.Path("page"), info)->Row(1)[0] = 77;
  const std::string content = folder.Read("page");
  EXPECT_EQ(content.size(), 32U + 24);
  EXPECT_TRUE(content.starts_with("gmI.RGB "));
  EXPECT_EQ(ImageFile::Open(folder.Path("page"))->Row(1)[0], 77);
  // The full file has 56 bytes, a header of 32 and two rows of 12. Cut to 50 it ends inside the
  // second row, and opening it gives nothing instead of a shorter image.
  EXPECT_FALSE(ImageFile::Open(folder.Write("cut", content.substr(0, 50))));
}

}  // namespace
}  // namespace veltrip

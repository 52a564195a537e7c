/*
 * Puts 300 pieces of 1000 bytes into a store built with room for 10, and reads them back through
 * Read and, where View gives bytes, through View. This is done with a usable temporary folder,
 * with a TMPDIR that does not exist, and with a file size limit reached midway. TMPDIR and the
 * limit belong to the whole process, so restore() runs at the end of each round.
 */
#include "driver/page_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace veltrip {
namespace {

constexpr size_t kPiece = 1000;
constexpr size_t kPieces = 300;

std::vector<uint8_t> PieceOf(size_t number) {
  std::vector<uint8_t> piece(kPiece);
  // Since 7 is odd, pieces 0 to 255 differ from each other; piece 256 starts at 1792 % 256 = 0 and
  // equals piece 0.
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<uint8_t>(number * 7 + i);
  return piece;
}

// Beyond its bound the store goes on in a file, and where there is none, or the file takes no
// more, in memory; whatever it was given reads back alike. One piece is left half filled.
TEST(PageStore, GivesBackWhatItKeptWhereverItLies) {
  const char* const temporary = std::getenv("TMPDIR");
  const std::string saved = temporary ? temporary : "";
  rlimit file_limit{};
  getrlimit(RLIMIT_FSIZE, &file_limit);
  const auto restore = [&] {
    if (temporary) {
      setenv("TMPDIR", saved.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    setrlimit(RLIMIT_FSIZE, &file_limit);
  };
  const std::pair<const char*, std::function<void()>> kPlaces[] = {
      {"a file", [] {}},
      {"no file", [] { setenv("TMPDIR", "/nonexistent/folder", 1); }},
      {"a file that fills up",
       [&] {
         rlimit small = file_limit;
         // Lowers just the soft limit, so restore() may raise it again up to the untouched hard
         // one.
         small.rlim_cur = 64 << 10;
         setrlimit(RLIMIT_FSIZE, &small);
       }},
  };
  // A write past the limit raises SIGXFSZ, which ends the process by default; ignored, the write
  // just fails and the store can react.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  for (const auto& [where, prepare] : kPlaces) {
    SCOPED_TRACE(where);
    prepare();
    PageStore store(10 * kPiece);
    std::vector<PageStore::Place> places;
    for (size_t i = 0; i < kPieces; ++i) {
      if (i == kPieces / 2) {
        const PageStore::Place half = store.Allocate(2 * kPiece);
        store.Write(half, 0, PieceOf(i));
      }
      places.push_back(store.Add(PieceOf(i)));
    }
    EXPECT_FALSE(store.View(places.front()).empty());
    for (size_t i = 0; i < kPieces; ++i) {
      std::vector<uint8_t> read(kPiece);
      store.Read(places[i], 0, read);
      ASSERT_EQ(read, PieceOf(i)) << i;
      const std::span<const uint8_t> view = store.View(places[i]);
      if (!view.empty()) {
        EXPECT_TRUE(std::ranges::equal(view, PieceOf(i)));
      }
    }
    restore();
  }
  std::signal(SIGXFSZ, old_handler);
}

}  // namespace
}  // namespace veltrip

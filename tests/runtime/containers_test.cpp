/*
 * Exercises the string containers, the paged array, the scratch array, the integer set and the
 * cache through small worked cases. Each test builds its own containers, so the tests share no
 * state and can run in any order.
 */
#include <gmock/gmock.h>

#include "runtime/int_set.h"
#include "runtime/mvec.h"
#include "runtime/ob_cache.h"
#include "runtime/pg_array.h"
#include "runtime/str_map.h"

namespace veltrip {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(Containers, StringsKeepTheirOrderAndAddress) {
  // The entries come out sorted by unsigned byte, so E9 follows c. The entry z, on a last line
  // with no line end, is expected to be absent.
  EXPECT_THAT(StringMap::NewFromText("c = 3\r#b=2\r\n\xE9=4\na=1\nnone\n\nz=9", '=', '#'),
              ElementsAre(Pair("a", "1"), Pair("c", "3"), Pair("\xE9", "4")));

  StringSet set;
  const char* first = set.Intern("Unk", &set).data();
  for (int i = 0; i < 2000; ++i) set.Intern(std::string(i, 'x'));
  EXPECT_EQ(set.Intern(std::string_view("Unknown", 3)).data(), first);
  EXPECT_EQ(set.GetValue("Unk"), &set);

  StringIndex index;
  index.SetAt(2, "x");
  EXPECT_EQ(index.Append("y"), 3U);
  EXPECT_EQ(index.Find("x"), 2U);
  EXPECT_FALSE(index.At(1) || index.Find("z"));
}

TEST(Containers, PagedArraysMoveAcrossMissingPages) {
  PgArray<int, 2> array;
  array.Write(0, std::vector{1, 2});
  array.At(5) = 6;
  EXPECT_FALSE(array.Peek(2));
  // 1, 2, _, _, _, 6 loses two items from index 1 and becomes 1, _, _, 6; the insert then makes it
  // 9, 1, 0, 0, 6, as gaps read as zero.
  array.Delete(1, 2, 6);
  array.Insert(0, std::vector{9}, 4);
  EXPECT_THAT((std::vector{array.At(0), array.At(1), array.At(2), array.At(3), array.At(4)}),
              ElementsAre(9, 1, 0, 0, 6));
}

TEST(Containers, ScratchArraysLeaveTheirStorageIntact) {
  int storage[] = {1, 2};
  MVec<int> array{std::span(storage)};
  array.Reserve(5)[0] = 7;
  EXPECT_THAT(array.TakeData(), ElementsAre(7, 2, 0, 0, 0, 0));
  EXPECT_EQ(storage[0], 1);
}

TEST(Containers, IntSetsFindTheNextMember) {
  IntSet set(30);
  set.Set(7, true);
  set.Set(29, true);
  EXPECT_EQ(set.First(), 7U);
  EXPECT_EQ(set.Next(7), 29U);
  EXPECT_FALSE(set.Next(29));
  EXPECT_TRUE(rt_seh_filter([&] { set.Set(30, true); }));
}

TEST(Containers, CachesDropWhatWasUsedLongestAgo) {
  ObCache<int, char> cache(3);
  for (const int key : {1, 2, 3, 1}) cache.Put(key, 'a');
  cache.Get(2);
  // The order of use is now 3, 1, 2, so an entry of cost 2 pushes out both 3 and 1.
  cache.Put(4, 'b', 2);
  EXPECT_FALSE(cache.Get(1) || cache.Get(3));
  EXPECT_EQ(cache.Oldest()->key, 2);
}

}  // namespace
}  // namespace veltrip

/*
 * Checks what restore undoes, when it refuses, and that nothing left behind still depends on the
 * memory it frees. The tests built on ExpectResults compare the final stack as text, usually with
 * a prolog that defines shared objects before the first save. Two others hold a PsMachine
 * themselves, to set a progress callback or a memory limit before running anything. Local and
 * global objects are treated differently throughout: restore takes back changes to the first but
 * not to the second.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ps/ps_machine.h"

namespace veltrip {
namespace {

TEST(Restore, UndoesChangesToLocalObjects) {
  // Changes to a string's bytes survive, as does a put in a global dictionary, which is why one
  // case ends with (xb) and 2. A save that is popped without being restored still belongs to the
  // outer level: `save pop` in the sixth case does not keep a 1 8 put from being undone.
  ExpectResults(
      {
          {"save d /k 2 put d /k 3 put d /n 4 put restore d /k get d /n known", "1 false"},
          {"save d /k undef d /k 5 put d /k undef restore d /k get", "1"},
          {"save 0 1 99 { d exch 0 put } for restore d length", "1"},
          {"save a 0 7 put save a 0 8 put restore a 0 get exch restore a", "7 [1 2]"},
          {"save a 0 7 put restore save a 0 8 put restore a", "[1 2]"},
          {"save a 0 7 put save pop a 1 8 put restore a", "[1 2]"},
          {"save true setglobal a 0 [] put a 0 [3] put restore a currentglobal", "[1 2] false"},
          {"save s 0 120 put g /k 2 put restore s g /k get", "(xb) 2"},
          {"save true setpacking 0 setobjectformat restore currentpacking currentobjectformat",
           "false 1"},
      },
      "/d << /k 1 >> def /a [1 2] def /s (ab) def /g globaldict def");
}

TEST(Restore, RefusesWhileNewerObjectsAreInUse) {
  // A newer local array, save or running procedure blocks the restore, and a global array does
  // not. In `{ restore 1 }` the procedure still has the 1 to run, so it is in use; in `{ restore
  // }` nothing is left of it by then. A save that has been used stays invalid even after another
  // is made at the same depth.
  ExpectResults({
      {"save [] exch restore", "[] -save- !invalidrestore"},
      {"save save exch restore", "-save- -save- !invalidrestore"},
      {"save dup restore save pop restore", "-save- !invalidrestore"},
      {"save { restore 1 } exec", "-save- !invalidrestore"},
      {"save { restore } exec 1", "1"},
      {"save true setglobal [] exch restore", "[]"},
  });
}

TEST(Vm, KeepsLocalValuesOutOfGlobalObjects) {
  // The putinterval case copies between two global arrays and is still refused, because the
  // elements themselves are checked and (x) is local. copytoglobal has to keep cycles: /self in
  // the copy refers to the copy.
  ExpectResults({
      {"globaldict /a [] put", "-dict- /a [] !invalidaccess"},
      {"(a) true setglobal [ exch ]", "-mark- (a) !invalidaccess"},
      {"false limitaccess globaldict /a [] put 5 gcheck [] gcheck", "true false"},
      {"false limitaccess true setglobal /s 3 array def /d [0 0 0] def false setglobal "
       "(x) 1 2 s astore pop true limitaccess d 0 s putinterval",
       "[0 0 0] 0 [(x) 1 2] !invalidaccess"},
      {"/d 1 dict def d /self d put d /s (x) put d copytoglobal "
       "dup gcheck 1 index dup /self get eq 3 -1 roll /s get gcheck",
       "true true true"},
      {"FontDirectory gcheck true setglobal FontDirectory gcheck", "false true"},
  });
}

// A large dictionary or name table is built again within one step of a job: the host hears of that
// as it goes on, and when it asks to stop there, the table is as it was.
TEST(Vm, TellsTheHostWhileALargeTableGrowsAndKeepsItWholeWhenStopped) {
  PsMachine machine;
  struct Watch {
    int calls = 0;
    int stop_at = 0;
  } watch;
  DvProgress& progress = machine.ctx.device.progress;
  progress.callback = [](int32_t, void* data, RipDocument*) -> int32_t {
    Watch& watch = *static_cast<Watch*>(data);
    // A stop_at of 0 never matches, since the count is already 1 at the first comparison.
    return ++watch.calls == watch.stop_at ? 1 : 0;
  };
  progress.data = &watch;
  progress.interval = progress.countdown = 1;
  constexpr int kEntries = 1 << 17;

  const auto grow_until_stopped = [&](const std::function<void(int)>& add) {
    watch = {};
    for (int i = 0; i < kEntries; ++i) add(i);
    EXPECT_GT(watch.calls, 0);
    // The count starts again at 0, so the very next callback asks to stop.
    watch = {.stop_at = 1};
    // There is no upper bound: the loop ends when adding an entry makes the table grow and the
    // host's answer throws Abort. The index returned is the first one that was not added.
    for (int i = kEntries;; ++i) {
      try {
        add(i);
      } catch (const ErrorRecord& error) {
        EXPECT_EQ(error.code, Error::Abort);
        return i;
      }
    }
  };

  PsDict& dict = machine.ctx.vm.NewDict().AsDict();
  const int stopped =
      grow_until_stopped([&](int i) { dict.Put(PsObject::Integer(i), PsObject::Integer(i)); });
  EXPECT_EQ(dict.Length(), static_cast<size_t>(stopped));
  // The range includes `stopped` itself, whose entry must be missing although the table was about
  // to grow for it.
  for (int i = 0; i < stopped + 1; ++i) {
    const PsObject* value = dict.Find(PsObject::Integer(i));
    ASSERT_EQ(value != nullptr, i < stopped) << i;
    if (value) {
      EXPECT_EQ(value->AsInt(), i);
    }
  }

  const auto name = [&](int i) { return machine.ctx.vm.Name("n" + std::to_string(i)); };
  const int named = grow_until_stopped([&](int i) { name(i); });
  // Looking up the first name twice must give the same object, which fails if the aborted growth
  // lost it from the table.
  EXPECT_EQ(&name(0).AsName(), &name(0).AsName());
  EXPECT_EQ(name(named - 1).AsName().text, "n" + std::to_string(named - 1));
}

// Each program keeps something of a restored level, has the memory used again, and then looks.
TEST(Restore, LeavesNothingPointingIntoFreedMemory) {
  // After a restore, `reuse` allocates 50 strings that begin with `overwritten`, so anything that
  // still refers to freed memory would show other contents. The case with two saves stores in
  // globaldict a string older than the inner save but newer than the outer: the entry has to go by
  // the time the outer level is restored.
  ExpectResults(
      {
          {"save (kept) exch restore reuse", "(kept)"},
          {"save (restore reuse 1) cvx exec", "1"},
          {"save << /a (kept) >> begin restore reuse a", "(kept)"},
          {"save 1 dict begin restore save /a (new) def restore reuse currentdict /a known",
           "false"},
          {"save 1 dict begin restore /z currentdict end def "
           "save save z /a (new) put restore restore reuse z length",
           "0"},
          {"save (x) 0 () /SubFileDecode filter exch restore reuse { read } stopped pop pop", ""},
          {"save gstate exch restore reuse setgstate", ""},
          {"/g gstate def save { pop 1 } settransfer g currentgstate pop restore reuse "
           "g setgstate currenttransfer length",
           "0"},
          {"save false limitaccess globaldict /a (x) put restore globaldict /a known", "false"},
          {"true setglobal /a [1] def false setglobal save false limitaccess a 0 (x) put restore a",
           "[1]"},
          {"save /v (x) def save false limitaccess globaldict /a v put restore restore "
           "globaldict /a known",
           "false"},
          {"save globaldict [] 1 put restore globaldict length", "0"},
          {"save << /a (x) >> globaldict copy pop restore globaldict length", "0"},
          {"save /v (x) def true setglobal << /a v >> exch restore length", "0"},
          {"save << /Foo (x) >> setsystemparams restore currentsystemparams /Foo known", "false"},
          {"save /I << /x [{7} {(x)}] >> /IdiomSet defineresource pop {7} bind pop restore reuse "
           "{7} bind",
           "{7}"},
          {"/d << /a 1 >> def /s save def d [] 1 put d [] 2 put walk", "true"},
          // The procedure restores the level that holds the string being filled.
          {"/s save def { s restore reuse (abc) } 3 () /SubFileDecode filter 3 string readstring",
           "... !invalidrestore"},
          {"/s save def /source load 3 () /SubFileDecode filter 3 string readstring", "(abc) true"},
      },
      "/reuse { save 50 { 100 string dup 0 (overwritten) putinterval pop } repeat restore } def "
      "/source { s restore reuse (abc) } def "
      "/walk { d { pop pop userdict /s known { s restore reuse } if } forall true } def");
}

TEST(Restore, GivesMemoryBack) {
  PsMachine machine;
  machine.ctx.vm.SetLimit(size_t{8} << 20);
  // The strings add up to about 65 million bytes against a limit of 8 MiB, so this passes only if
  // each restore frees its level. The (x) kept across the restore must not hold the rest of that
  // level in memory.
  EXPECT_EQ(machine.Run("1000 { save 65535 string pop (x) exch restore pop } repeat"), "");
}

}  // namespace
}  // namespace veltrip

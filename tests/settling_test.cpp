// The rule by which a watch without change notices decides when to look at
// its template, fed made-up polls: what each poll sees of the file at its
// time, and whether the watch must look at it then.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/commands/settling.h"

namespace dravex::kit {
namespace {

// What the polls see: nothing, or a file of a write time, size and identity.
const FileLook kMissing{};
const FileLook kFirst{true, 1000, 2178486, {7, 11}};
const FileLook kSavedInPlace{true, 2000, 2178486, {7, 11}};
const FileLook kHalfWritten{true, 3000, 1089000, {7, 11}};
const FileLook kWrittenOn{true, 4000, 2178486, {7, 11}};
// Renamed over the old one within one tick of a coarse clock: the identity
// alone tells.
const FileLook kRenamedOver{true, 1000, 2178486, {7, 12}};

// One poll: its time, what it sees, whether the watch looks then (and is
// done with that look).
struct Poll {
  int ms;
  FileLook look;
  bool looks = false;
};

TEST(Settling, LooksOnceEachChangeHasSettled) {
  struct Case {
    const char* name;
    FileLook first;  // what the watch looked at as it started
    std::vector<Poll> polls;
  };
  const Case cases[] = {
      {"a quiet file is left alone", kFirst, {{0, kFirst}, {250, kFirst}, {5000, kFirst}}},
      {"a save in place is looked at once, after settling",
       kFirst,
       {{0, kFirst},
        {1000, kSavedInPlace},
        {1250, kSavedInPlace},
        {1500, kSavedInPlace, true},
        {1750, kSavedInPlace},
        {2000, kSavedInPlace}}},
      {"a file renamed over the old one with its time and size is seen by its identity",
       kFirst,
       {{1000, kRenamedOver}, {1250, kRenamedOver}, {1500, kRenamedOver, true}}},
      {"a save seen changing again settles from its last change",
       kFirst,
       {{1000, kHalfWritten},
        {1250, kWrittenOn},
        {1500, kWrittenOn},
        {1750, kWrittenOn, true},
        {2000, kWrittenOn}}},
      {"a file that stops changing half-written is looked at (the look does not cut it), "
       "and again once it is written on",
       kFirst,
       {{1000, kHalfWritten},
        {1500, kHalfWritten, true},
        {1750, kHalfWritten},
        {9000, kHalfWritten},
        {9250, kWrittenOn},
        {9500, kWrittenOn},
        {9750, kWrittenOn, true}}},
      {"deleted: the gap is looked at once it has lasted, and the new file after it",
       kFirst,
       {{1000, kMissing},
        {1500, kMissing, true},
        {1750, kMissing},
        {2000, kWrittenOn},
        {2500, kWrittenOn, true}}},
      {"deleted and made anew within the settling: only the new file",
       kFirst,
       {{1000, kMissing}, {1250, kWrittenOn}, {1500, kWrittenOn}, {1750, kWrittenOn, true}}},
      {"missing at the start: its arrival is a save",
       kMissing,
       {{0, kMissing}, {250, kFirst}, {500, kFirst}, {750, kFirst, true}, {1000, kFirst}}},
      {"back as it was looked at last: nothing to look at",
       kFirst,
       {{1000, kMissing}, {1250, kFirst}, {1500, kFirst}, {5000, kFirst}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settling settling;
    settling.Done(c.first);
    for (const Poll& poll : c.polls) {
      SCOPED_TRACE("poll at " + std::to_string(poll.ms) + " ms");
      const bool looks = settling.Observe(poll.look, milliseconds(poll.ms));
      ASSERT_EQ(looks, poll.looks);
      if (looks) settling.Done(poll.look);
    }
  }
}

}  // namespace
}  // namespace dravex::kit

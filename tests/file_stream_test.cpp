// The save protocol of the file stream: the temporary file's name, the
// temporary beside the target while it is written, leftovers of killed runs,
// and refused writes.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/linux/no_replace.h"
#include "platform/temporary_name.h"
#include "tests/test_support.h"

namespace dravex {
namespace {

using test::Bytes;
using test::Listing;
using test::PermissionBits;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// ------------------------------------------------------------ the name

TEST(TemporaryName, ExactNames) {
  struct Case {
    const char* target;
    std::uint32_t process;
    std::uint64_t sequence;
    const char* name;
  };
  const Case cases[] = {
      // The shortest piece name: 7 digits, the sequence repeats after 18.
      {"shop.bmp", 1, 0, ".0000001"},
      {"shop.bmp", 2, 0, ".0000002"},
      {"shop.bmp", 1, 1, ".1z141z5"},  // 2^32 + 1
      {"shop.bmp", 1, 17, ".xjiwxkx"},
      {"shop.bmp", 1, 18, ".0000001"},
      {"shop.bmp", 4294967295, 17, ".zik0zjz"},  // the largest number of 7 digits used
      // Shorter targets get the 8 characters all the same.
      {"a.bmp", 1234, 0, ".00000ya"},
      {"", 5, 1, ".1z141z9"},
      {"basic.bmp", 7, 655, ".zwd8rxtz"},
      {"arw_up.bmp", 99, 3, ".005x3c603"},
      {"btn_back.bmp", 4194304, 5, ".00009v82680"},
      {"btn_back.bmp", 4194305, 5, ".00009v82681"},
      // Longer targets stop at 13 characters.
      {"skillcollection.bmp", 65534, 123456789, ".410zes8logse"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TemporaryName(c.target, kShortestTemporaryName, c.process, c.sequence), c.name)
        << c.target << " " << c.process << " " << c.sequence;
  }
}

TEST(TemporaryName, NoLongerThanTheTargetFromEightCharacters) {
  struct Case {
    std::string target;
    std::size_t shortest, length;
  };
  const Case cases[] = {
      {"a.bmp", 8, 8},
      {"shop.bmp", 8, 8},
      {"btn_ok.bmp", 8, 10},
      {"win_base.bmp", 8, 12},
      {"titlebar_mid.bmp", 8, 13},
      {"skillcollection.bmp", 8, 13},
      {std::string(255, 'n'), 8, 13},
      // The caller's shortest, never below 8 nor above 13.
      {"a.bmp", 10, 10},
      {"btn_ok.bmp", 11, 11},
      {"a.bmp", 2, 8},
      {"a.bmp", 20, 13},
  };
  for (const Case& c : cases) {
    for (const std::uint32_t process : {1u, 65534u, 4194304u, 4294967295u}) {
      EXPECT_EQ(TemporaryName(c.target, c.shortest, process, 99).size(), c.length) << c.target;
    }
  }
}

TEST(TemporaryName, NewForEverySequenceOfACycleAndPerProcess) {
  struct Case {
    const char* target;
    std::uint64_t cycle;
  };
  for (const Case& c : {Case{"shop.bmp", 18}, Case{"shop1.bmp", 656}}) {
    std::set<std::string> names;
    for (std::uint64_t sequence = 0; sequence < c.cycle; ++sequence) {
      for (const std::uint32_t process : {1u, 2u, 4194304u, 4294967295u}) {
        names.insert(TemporaryName(c.target, kShortestTemporaryName, process, sequence));
      }
    }
    EXPECT_EQ(names.size(), 4 * c.cycle) << c.target;
    EXPECT_EQ(names.count(TemporaryName(c.target, kShortestTemporaryName, 1, c.cycle)), 1u)
        << "a new cycle repeats";
  }
}

// ------------------------------------------------------------ the stream

TEST(SaveProtocol, TemporaryBesideTheTargetUntilCommit) {
  struct Case {
    std::string target;
    std::size_t temp_length;
  };
  for (const Case& c : {Case{"shop.bmp", 8}, Case{"a.bmp", 8}, Case{"btn_back.bmp", 12},
                        Case{"skillcollection.bmp", 13}}) {
    const std::string& target = c.target;
    TempDir dir;
    const Bytes old(40, 0x11);
    WriteFile(dir / target, old);
    {
      TFileStream file(dir / target, FileMode::kCreate);
      file.WriteBuffer("new", 3);
      const std::set<std::string> names = Listing(dir.path());
      ASSERT_EQ(names.size(), 2u) << target;
      ASSERT_EQ(names.count(target), 1u);
      const std::string temp = *names.begin() == target ? *names.rbegin() : *names.begin();
      EXPECT_EQ(temp[0], '.') << temp;
      EXPECT_EQ(temp.size(), c.temp_length) << temp;
      EXPECT_EQ(ReadFile(dir / target), old);
      file.Commit();
    }
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{target});
    EXPECT_EQ(ReadFile(dir / target), (Bytes{'n', 'e', 'w'}));
  }
}

// A path that ends in a separator names a folder, never a file to save: its
// temporary is asked for inside it, which the system refuses with the
// save's own error, and nothing is made or changed beside it.
TEST(SaveProtocol, PathEndingInASeparatorIsRefusedAndMakesNothing) {
  struct Case {
    std::string name;
    int code;  // the system's
  };
  const Case cases[] = {
      {"nothing/", ENOENT},
      {"piece.bmp/", ENOTDIR},
      {"piece.bmp//", ENOTDIR},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Bytes old(40, 0x11);
    WriteFile(dir / "piece.bmp", old);
    const std::string path = dir.path() + "/" + c.name;
    try {
      TFileStream file(path, FileMode::kCreate);
      ADD_FAILURE() << c.name << " was opened";
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), "Cannot create file " + path) << c.name;
      EXPECT_EQ(error.SystemCode(), c.code) << c.name;
    }
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"piece.bmp"}) << c.name;
    EXPECT_EQ(ReadFile(dir / "piece.bmp"), old) << c.name;
  }
}

// A name as long as the system allows one (255 bytes here) fits its
// temporary too.
TEST(SaveProtocol, TargetNameAtTheSystemsLimit) {
  TempDir dir;
  const std::string target = std::string(251, 'n') + ".bmp";
  TFileStream file(dir / target, FileMode::kCreate);
  file.WriteBuffer("new", 3);
  file.Commit();
  EXPECT_EQ(ReadFile(dir / target), (Bytes{'n', 'e', 'w'}));
}

TEST(SaveProtocol, StreamGoneBeforeCommitLeavesTheTarget) {
  TempDir dir;
  const Bytes old(40, 0x22);
  WriteFile(dir / "btn_ok.bmp", old);
  {
    TFileStream file(dir / "btn_ok.bmp", FileMode::kCreate);
    file.WriteBuffer("new", 3);
  }
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"btn_ok.bmp"});
  EXPECT_EQ(ReadFile(dir / "btn_ok.bmp"), old);
}

// The replacement takes the replaced file's permission bits, the set-user-id
// bit too, whatever the process's umask; a file that no one may write is
// refused before any temporary is made, root's run included.
TEST(SaveProtocol, AReplacedFileKeepsItsPermissionBits) {
  struct Case {
    int mode;
    bool refused;
  };
  for (const Case c : {Case{0600, false}, Case{0640, false}, Case{0755, false}, Case{04755, false},
                       Case{0444, true}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.mode);
    TempDir dir;
    const std::string target = dir / "btn_ok.bmp";
    const Bytes old(20, 0x5A);
    WriteFile(target, old);
    ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.mode)), 0);
    try {
      TFileStream file(target, FileMode::kCreate);
      file.WriteBuffer("new", 3);
      file.Commit();
      EXPECT_FALSE(c.refused) << "replaced";
      EXPECT_EQ(ReadFile(target), (Bytes{'n', 'e', 'w'}));
    } catch (const EFCreateError& error) {
      EXPECT_TRUE(c.refused) << error.Message();
      EXPECT_EQ(ReadFile(target), old);
    }
    EXPECT_EQ(PermissionBits(target), c.mode);
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"btn_ok.bmp"});
  }
}

// Every name that this process can take for "shop.bmp", held by leftovers of
// killed runs, except the one of `free_sequence` (18 or more: none).
void HoldLeftovers(const TempDir& dir, std::uint64_t free_sequence) {
  for (std::uint64_t sequence = 0; sequence < 18; ++sequence) {
    if (sequence == free_sequence) continue;
    WriteFile(dir / TemporaryName("shop.bmp", kShortestTemporaryName,
                                  static_cast<std::uint32_t>(getpid()), sequence),
              Bytes{'l', 'e', 'f', 't'});
  }
}

TEST(SaveProtocol, LeftoversOfKilledRunsAreSkippedAndKept) {
  for (const std::uint64_t free_sequence : {0u, 9u, 17u}) {
    TempDir dir;
    HoldLeftovers(dir, free_sequence);
    {
      TFileStream file(dir / "shop.bmp", FileMode::kCreate);
      file.WriteBuffer("new", 3);
      file.Commit();
    }
    EXPECT_EQ(ReadFile(dir / "shop.bmp"), (Bytes{'n', 'e', 'w'}));
    const std::set<std::string> names = Listing(dir.path());
    EXPECT_EQ(names.size(), 18u);  // the piece and the 17 leftovers
    for (const std::string& name : names) {
      if (name == "shop.bmp") continue;
      EXPECT_EQ(ReadFile(dir / name), (Bytes{'l', 'e', 'f', 't'})) << name;
    }
  }
}

TEST(SaveProtocol, EveryNameTakenIsRefusedAfterBoundedAttempts) {
  TempDir dir;
  HoldLeftovers(dir, 18);
  const Bytes old(10, 0x33);
  WriteFile(dir / "shop.bmp", old);
  try {
    TFileStream file(dir / "shop.bmp", FileMode::kCreate);
    ADD_FAILURE() << "created";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.Message(), "Cannot create file " + (dir / "shop.bmp"));
  }
  EXPECT_EQ(ReadFile(dir / "shop.bmp"), old);
  EXPECT_EQ(Listing(dir.path()).size(), 19u);
}

TEST(SaveProtocol, PiecesGoOutWholeInOrder) {
  // More pieces than one gathered write takes, and empty ones among them.
  for (const std::size_t count : {1u, 2u, 16u, 17u, 40u}) {
    TempDir dir;
    std::vector<Bytes> parts;
    std::vector<TFileStream::Piece> pieces;
    Bytes expected;
    for (std::size_t i = 0; i < count; ++i) {
      parts.push_back(Bytes(i % 3 == 1 ? 0 : 100 + i, static_cast<std::uint8_t>(i)));
    }
    for (const Bytes& part : parts) {
      pieces.push_back({part.data(), part.size()});
      expected.insert(expected.end(), part.begin(), part.end());
    }
    TFileStream file(dir / "piece.bmp", FileMode::kCreate);
    file.WriteBuffers(pieces.data(), pieces.size());
    EXPECT_EQ(file.Position(), expected.size());
    file.Commit();
    EXPECT_EQ(ReadFile(dir / "piece.bmp"), expected) << count;
  }
}

// Run in a child process: under a file-size limit of 100 bytes the system
// takes part of a gathered write of 120, then refuses the rest. Exit code 7:
// the stream said so with the stream write error.
[[noreturn]] void WriteBeyondTheSizeLimit(const std::string& path) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{100, 100};
  setrlimit(RLIMIT_FSIZE, &limit);
  const Bytes part(60, 0x55);
  const TFileStream::Piece pieces[] = {{part.data(), part.size()}, {part.data(), part.size()}};
  TFileStream file(path, FileMode::kCreate);
  try {
    file.WriteBuffers(pieces, 2);
  } catch (const EWriteError& error) {
    std::exit(error.Message() == "Stream write error" ? 7 : 8);
  }
  std::exit(9);
}

TEST(SaveProtocol, RefusedWriteRemovesTheTemporaryAndKeepsTheTarget) {
  TempDir dir;
  const Bytes old(30, 0x44);
  WriteFile(dir / "btn_buy.bmp", old);
  EXPECT_EXIT(WriteBeyondTheSizeLimit(dir / "btn_buy.bmp"), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"btn_buy.bmp"});
  EXPECT_EQ(ReadFile(dir / "btn_buy.bmp"), old);
}

// ------------------------------------------------------------ new files only

namespace fs = std::filesystem;

// Whatever has the name when the save begins: a file, a dangling symbolic
// link, a folder. The save refuses at once and makes no temporary.
TEST(SaveProtocol, NewOnlyRefusesATakenNameAtOnce) {
  enum What { kFile, kDanglingLink, kFolder };
  for (const What what : {kFile, kDanglingLink, kFolder}) {
    SCOPED_TRACE(what);
    TempDir dir;
    const std::string target = dir / "map.bmp";
    const Bytes old(20, 0x66);
    switch (what) {
      case kFile: WriteFile(target, old); break;
      case kDanglingLink: fs::create_symlink(dir / "nowhere", target); break;
      case kFolder: fs::create_directory(target); break;
    }
    try {
      TFileStream file(target, FileMode::kCreateNew);
      ADD_FAILURE() << "created";
    } catch (const EFExistsError& error) {
      EXPECT_EQ(error.Message(), "Cannot create file " + target);
    }
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"map.bmp"});
    if (what == kFile) {
      EXPECT_EQ(ReadFile(target), old);
    }
  }
}

TEST(SaveProtocol, NewOnlyTakesAFreeName) {
  TempDir dir;
  {
    TFileStream file(dir / "guide.bmp", FileMode::kCreateNew);
    file.WriteBuffer("new", 3);
    file.Commit();
  }
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"guide.bmp"});
  EXPECT_EQ(ReadFile(dir / "guide.bmp"), (Bytes{'n', 'e', 'w'}));
}

// The race: the name is free when the save begins and taken before it ends.
// The final move itself refuses, so what came meanwhile stays, whatever it
// is, and the temporary goes.
TEST(SaveProtocol, NewOnlyRefusesANameTakenWhileItWrites) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a symbolic link" : "a file");
    TempDir dir;
    const std::string target = dir / "map.bmp";
    const Bytes other(7, 0x12), came(9, 0x34);
    WriteFile(dir / "other.bmp", other);
    TFileStream file(target, FileMode::kCreateNew);
    file.WriteBuffer("new", 3);
    if (link) {
      fs::create_symlink(dir / "other.bmp", target);
    } else {
      WriteFile(target, came);
    }
    EXPECT_THROW(file.Commit(), EFExistsError);
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"map.bmp", "other.bmp"}));
    EXPECT_EQ(ReadFile(target), link ? other : came);
    EXPECT_EQ(fs::is_symlink(target), link);
  }
}

// The move beneath: the system's call, and the way round one that refuses
// the flag (a file system without it) or lacks the call (an old kernel),
// which takes a free name and refuses a taken one just the same.
int NoFlag(int, const char*, int, const char*, unsigned) {
  errno = EINVAL;
  return -1;
}
int NoCall(int, const char*, int, const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
int Denied(int, const char*, int, const char*, unsigned) {
  errno = EACCES;
  return -1;
}

TEST(MoveNoReplace, TakesAFreeNameAndRefusesATakenOne) {
  struct Case {
    const char* what;
    linux_calls::RenameCall call;
  };
  for (const Case& c : {Case{"renameat2", renameat2}, Case{"without the flag", NoFlag},
                        Case{"without the call", NoCall}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string from = dir / ".0000001", to = dir / "shop.bmp";
    WriteFile(from, Bytes{'n', 'e', 'w'});
    EXPECT_EQ(linux_calls::MoveNoReplace(from.c_str(), to.c_str(), c.call), 0);
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"shop.bmp"});
    EXPECT_EQ(ReadFile(to), (Bytes{'n', 'e', 'w'}));

    WriteFile(from, Bytes{'t', 'w', 'o'});
    EXPECT_EQ(linux_calls::MoveNoReplace(from.c_str(), to.c_str(), c.call), EEXIST);
    EXPECT_EQ(ReadFile(to), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(ReadFile(from), (Bytes{'t', 'w', 'o'}));

    // A dangling symbolic link takes the name as well.
    fs::create_symlink(dir / "nowhere", dir / "link.bmp");
    EXPECT_EQ(linux_calls::MoveNoReplace(from.c_str(), (dir / "link.bmp").c_str(), c.call), EEXIST);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
  }
}

// Any other refusal of the call is the answer: no way round it is tried.
TEST(MoveNoReplace, OtherRefusalsAreFinal) {
  TempDir dir;
  const std::string from = dir / ".0000001", to = dir / "shop.bmp";
  WriteFile(from, Bytes{'n', 'e', 'w'});
  EXPECT_EQ(linux_calls::MoveNoReplace(from.c_str(), to.c_str(), Denied), EACCES);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{".0000001"});
}

}  // namespace
}  // namespace dravex

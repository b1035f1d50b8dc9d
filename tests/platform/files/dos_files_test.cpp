/*
 * Tests name lookup, reading and saving of files with DOS-style names against real directories.
 * Tests plant files in the fixture's temporary directory, act on them through DosInputFile and
 * DosOutputFile, then inspect the result with plain streams and system calls. A save runs Create,
 * Write, Commit, and an object destroyed before Commit abandons it. Work that needs a lowered
 * limit or an ordinary user runs in a forked child that reports by exit status. The later tests
 * force saves in place by closing the directory, filling a file system or making one call fail.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/files/dos_input_file.h"
#include "platform/files/dos_name.h"
#include "platform/files/dos_output_file.h"
#include "platform/files/file_calls.h"
#include "support/read_calls.h"
#include "support/temporary_directory.h"

namespace type7402 {
namespace {

// Used as user and group id alike: a foreign owner for planted files, and the identity a root
// child takes on so that permission bits apply to it.
constexpr uid_t kNobody = 65534;

class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty dir, Path would yield "/" + name and the tests would work in the root
    // directory; a fatal failure here keeps the test body from running.
    ASSERT_FALSE(dir.empty());
    // Lets other users search the directory, since a child that has become kNobody still reaches
    // the files by path.
    chmod(dir.c_str(), 0755);
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }

  // A file that cannot be opened reads as an empty string, so a match with non-empty content also
  // proves that the file is there.
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // `sub` brings its own leading slash, as in "/real". Names that begin with a dot are included,
  // so a leftover temporary file shows up in the set.
  std::set<std::string> Entries(const std::string& sub = "") const {
    std::set<std::string> names;
    DIR* d = opendir((dir + sub).c_str());
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
    return names;
  }

  // A failing step returns with the object uncommitted, and its destructor then abandons the save.
  static bool Save(const std::string& dosName, const std::string& content) {
    DosOutputFile file;
    if (!file.Create(dosName)) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    return file.Write({bytes, content.size()}) && file.Commit();
  }

  // Runs `body` in a child process and returns its exit status (or 128 +
  // signal), so that limits and a dropped user stay out of the test runner.
  static int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream buffers inherited from the test runner, which would
    // otherwise run or be flushed a second time. A gtest failure inside the child would not reach
    // the parent either, so a body must return a number of its own for each thing that can go
    // wrong.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 comes back as 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  TemporaryDirectory scratch{"dos-files-test"};
  // Initialised from scratch, so it has to stay declared after it: members are set up in the order
  // of their declaration.
  const std::string dir = scratch.Path();
};

TEST_F(DosFilesTest, ResolvesEachComponentIgnoringCase) {
  mkdir(Path("Sub").c_str(), 0755);
  Put("x.cnf", "");
  Put("Sub/Station1.sav", "");
  // The typed name arrives in code page 437, so its bytes have to become UTF-8 before the
  // comparison, and case has to be ignored beyond ASCII.
  Put("\xC3\xA5se.txt", "");  // "åse.txt" in UTF-8
  // Two names that differ only in case force a choice. Capitals sort before small letters in
  // ASCII, so EXACT.TXT is the first in byte order.
  Put("EXACT.TXT", "");
  Put("exact.txt", "");
  Put("B.TXT", "");
  Put("b.txt", "");
  struct Case {
    const char* typed;
    const char* found;
  };
  // Components are matched one after the other: SUB becomes Sub, and STATION1.SAV is then looked
  // up inside it. A component that matches nothing keeps its typed spelling, so that a save can
  // create a new name.
  const Case cases[] = {
      {"X.CNF", "x.cnf"},
      {"SUB\\STATION1.SAV", "Sub/Station1.sav"},
      {"sub/station1.SAV", "Sub/Station1.sav"},
      {"\x8FSE.TXT", "\xC3\xA5se.txt"},  // typed "ÅSE.TXT" in code page 437
      {"\x86.TXT", "\xC3\xA5.TXT"},      // "å.TXT" kept as typed, in UTF-8
      {"EXACT.TXT", "EXACT.TXT"},        // an exact name wins
      {"ExAcT.TxT", "EXACT.TXT"},        // else the first in byte order
      {"NEW.TXT", "NEW.TXT"},
      {"MISSING\\A.TXT", "MISSING/A.TXT"},
      {"SUB\\\\STATION1.SAV", "Sub/Station1.sav"},  // doubled separators
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ResolveDosName(dir + "\\" + c.typed), dir + "/" + c.found);
  }
}

TEST_F(DosFilesTest, ReadsOnlyRegularFiles) {
  Put("DATA.BIN", "0123456789");
  mkdir(Path("DIR.SAV").c_str(), 0755);
  // An ordinary open for reading waits until a FIFO has a writer. Nothing here writes to it, so an
  // Open that blocked would hang the test instead of failing it.
  mkfifo(Path("PIPE.SAV").c_str(), 0644);

  DosInputFile file;
  ASSERT_TRUE(file.Open(Path("data.bin")));
  std::array<std::uint8_t, 4> four{};
  // A read returns what is left when that is less than asked: 4 of the ten bytes, then 6 into room
  // for 20, then 0 at the end.
  EXPECT_EQ(file.Read(four), 4);
  EXPECT_EQ(four[0], '0');
  std::array<std::uint8_t, 20> rest{};
  EXPECT_EQ(file.Read(rest), 6);
  EXPECT_EQ(rest[5], '9');
  EXPECT_EQ(file.Read(rest), 0);
  EXPECT_TRUE(file.Close());

  for (const std::string& name : {Path("DIR.SAV"), Path("PIPE.SAV"), std::string("/dev/null"),
                                  Path("NONE.SAV"), std::string()}) {
    SCOPED_TRACE(name);
    DosInputFile refused;
    EXPECT_FALSE(refused.Open(name));
    // -1 keeps a file that was never opened apart from one at its end, which reads as 0.
    EXPECT_EQ(refused.Read(four), -1);
    EXPECT_FALSE(DosFileExists(name));
  }
  EXPECT_TRUE(DosFileExists(Path("DATA.BIN")));
}

TEST_F(DosFilesTest, RecordsComeFromOneReadPerReadAheadBlock) {
  // 1216 records of 76 bytes, as the edit-field file holds.
  std::string content(1216 * 76, '\0');
  // Multiples of 7 modulo 256 repeat only after 256 bytes, so neighbouring records of 76 bytes
  // differ and a lost or doubled one shows in the comparison.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  Put("RECORDS.BIN", content);
  DosInputFile file;
  ASSERT_TRUE(file.Open(Path("RECORDS.BIN")));
  std::string seen;
  std::array<std::uint8_t, 76> record{};
  ReadCallsSince(ReadCalls());  // takes the cost of counting first
  const std::uint64_t start = ReadCalls();
  // An error (-1) ends the loop just as the end of the file (0) does; the comparison with content
  // then catches the missing bytes.
  for (std::ptrdiff_t got = 0; (got = file.Read(record)) > 0;) {
    seen.append(reinterpret_cast<const char*>(record.data()), static_cast<std::size_t>(got));
  }
  const std::uint64_t reads = ReadCallsSince(start);
  EXPECT_EQ(seen, content);
  // The division counts the full blocks; the 2 allows for a partly filled last block and a read
  // that finds the end. If a block were 4096 bytes, 92416 bytes would allow 22 + 2 = 24 reads for
  // 1216 records.
  EXPECT_LE(reads, content.size() / DosInputFile::kReadAheadBytes + 2);
  EXPECT_EQ(file.Read(record), 0) << "the end stays the end";
}

TEST_F(DosFilesTest, AFailedOpenGivesItsDosErrorCode) {
  Put("DATA.BIN", "0123456789");
  mkdir(Path("DIR.SAV").c_str(), 0755);
  mkfifo(Path("PIPE.SAV").c_str(), 0644);
  struct Case {
    std::string name;
    std::uint16_t code;
  };
  // DOS tells a missing file (2) from a bad path (3) and from denied access (5). The second row
  // uses a regular file as a directory, which makes it a bad path.
  const Case cases[] = {
      {"NONE.SAV", 2},
      {"data.bin/X.SAV", 3},
      {"DIR.SAV", 5},
      {"PIPE.SAV", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosInputFile file;
    // errno carries the cause from Open to DosOpenErrorCode. Clearing it keeps a stale value from
    // passing for the right one, and nothing that may set it belongs between the two calls.
    errno = 0;
    ASSERT_FALSE(file.Open(Path(c.name)));
    EXPECT_EQ(DosOpenErrorCode(errno), c.code);
  }
}

TEST_F(DosFilesTest, SaveReplacesTheFileThatResolutionFinds) {
  Put("station1.sav", "old");
  chmod(Path("station1.sav").c_str(), 0640);
  // Giving a file away needs privilege. Without it the owner simply stays, and the later
  // comparison with `before` still holds, so the result is not checked.
  [[maybe_unused]] const int chowned = chown(Path("station1.sav").c_str(), kNobody, kNobody);
  struct stat before {};
  ASSERT_EQ(stat(Path("station1.sav").c_str(), &before), 0);

  ASSERT_TRUE(Save(Path("STATION1.SAV"), "new content"));
  // The spelling on disk wins over the typed one; a second entry in capitals would mean that the
  // save had missed the existing file.
  EXPECT_EQ(Entries(), (std::set<std::string>{"station1.sav"}));
  EXPECT_EQ(Get("station1.sav"), "new content");
  struct stat st {};
  ASSERT_EQ(stat(Path("station1.sav").c_str(), &st), 0);
  // The saved file is a new inode, so the mode and owner of the earlier one do not carry over by
  // themselves: the save has to set them.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, before.st_uid);
  EXPECT_NE(st.st_ino, before.st_ino);  // replaced, not rewritten

  ASSERT_TRUE(Save(Path("FRESH.TXT"), "x"));
  EXPECT_EQ(Entries(), (std::set<std::string>{"station1.sav", "FRESH.TXT"}));
}

TEST_F(DosFilesTest, SaveThroughASymbolicLinkReplacesItsTarget) {
  mkdir(Path("real").c_str(), 0755);
  Put("real/target.cnf", "old");
  // The relative target counts from the directory that holds the link, not from the working
  // directory of the process.
  ASSERT_EQ(symlink("real/target.cnf", Path("LINK.CNF").c_str()), 0);

  ASSERT_TRUE(Save(Path("LINK.CNF"), "replaced"));
  struct stat st {};
  // lstat looks at the link itself. A rename onto LINK.CNF instead of its target would leave a
  // regular file here.
  ASSERT_EQ(lstat(Path("LINK.CNF").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Get("real/target.cnf"), "replaced");
  EXPECT_EQ(Entries("/real"), (std::set<std::string>{"target.cnf"}));
}

TEST_F(DosFilesTest, InASharedStickyDirectoryOnlyTrustedLinksAreFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "planting links of other owners needs root";
  constexpr uid_t kDirectoryOwner = 1000;
  struct Case {
    const char* name;
    mode_t directoryMode;
    uid_t linkOwner;
    bool followed;
  };
  // A link is refused only when three things meet: the sticky bit, write permission for others,
  // and an owner who is neither the user nor the directory's owner. Mode 0777 lacks the first and
  // 01775 the second, so even the stranger's link is followed there.
  const Case cases[] = {
      {"sticky /tmp-like, link of a stranger", 01777, kNobody, false},
      {"sticky /tmp-like, link of the user", 01777, 0, true},
      {"sticky /tmp-like, link of the directory's owner", 01777, kDirectoryOwner, true},
      {"world-writable without sticky bit", 0777, kNobody, true},
      {"sticky but not world-writable", 01775, kNobody, true},
  };
  Put("victim", "precious");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shared = Path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chown(shared.c_str(), kDirectoryOwner, kDirectoryOwner), 0);
    // chmod sets the exact bits, whereas a mode given to mkdir is cut by the umask and could lose
    // the write permission for others that the rows depend on.
    ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
    const std::string link = shared + "/OUT.TXT";
    ASSERT_EQ(symlink(Path("victim").c_str(), link.c_str()), 0);
    // lchown changes the owner of the link; chown would follow it and give away the victim
    // instead.
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    EXPECT_EQ(Save(link, "written"), c.followed);
    EXPECT_EQ(Get("victim"), c.followed ? "written" : "precious");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Puts everything back for the next row, which creates the shared directory afresh and expects
    // the precious content again.
    Put("victim", "precious");
    unlink(link.c_str());
    ASSERT_EQ(rmdir(shared.c_str()), 0);
  }
}

// A check made before a long exchange tells what the save would meet and
// leaves nothing behind, a dangling link's target included: it agrees with
// Create on every case, and gives a device's refusal in words.
TEST_F(DosFilesTest, ACheckAgreesWithCreateAndCreatesNothing) {
  Put("EARLIER.SAV", "earlier");
  mkdir(Path("real").c_str(), 0755);
  mkdir(Path("ADIR").c_str(), 0755);
  mkfifo(Path("PIPE.TXT").c_str(), 0644);
  // The directory `real` exists and only the file is absent, so a save may create it. LOST.CNF
  // points into a directory that does not exist, and there the save must be refused.
  ASSERT_EQ(symlink("real/new.cnf", Path("DANGLING.CNF").c_str()), 0);
  ASSERT_EQ(symlink("DANGLING.CNF", Path("CHAIN.CNF").c_str()), 0);
  ASSERT_EQ(symlink("gone/new.cnf", Path("LOST.CNF").c_str()), 0);
  ASSERT_EQ(symlink("PIPE.TXT", Path("TOPIPE.TXT").c_str()), 0);
  struct Case {
    std::string name;
    const char* reason;  // empty: the save can go ahead
    int error;
  };
  const Case cases[] = {
      {Path("EARLIER.SAV"), "", 0},
      {Path("NEW.SAV"), "", 0},
      {Path("DANGLING.CNF"), "", 0},
      {Path("CHAIN.CNF"), "", 0},
      {Path("ADIR"), "Is a directory", EISDIR},
      {Path("PIPE.TXT"), "a FIFO, not a regular file", EACCES},
      {Path("TOPIPE.TXT"), "a FIFO, not a regular file", EACCES},
      {"/dev/full", "a character device, not a regular file", EACCES},
      {Path("nowhere/X.SAV"), "No such file or directory", ENOENT},
      {Path("LOST.CNF"), "No such file or directory", ENOENT},
      {Path("EARLIER.SAV/X.SAV"), "Not a directory", ENOTDIR},
      {"", "No such file or directory", ENOENT},
  };
  // Taken once, after all planting, so that anything a check or an abandoned save leaves behind
  // shows as a difference.
  const std::set<std::string> before = Entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosOutputFile checked;
    const bool ok = checked.Check(c.name);
    EXPECT_EQ(ok, std::string(c.reason).empty());
    if (!ok) {
      EXPECT_EQ(checked.Failure().Reason(), c.reason);
      EXPECT_EQ(checked.Error(), c.error);
    }
    // Looked at before Create runs, so that a leftover can be laid to Check alone.
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(Entries("/real").empty());

    // Never committed: the object's destructor has to take away what Create made before the next
    // row compares the entries again.
    DosOutputFile created;
    EXPECT_EQ(created.Create(c.name), ok);
    if (!ok) {
      EXPECT_EQ(created.Failure().Reason(), c.reason);
    }
  }
  EXPECT_EQ(Entries(), before);
  EXPECT_TRUE(Entries("/real").empty());
  EXPECT_EQ(Get("EARLIER.SAV"), "earlier");

  // A closed directory takes no new file, but its writable file still takes
  // a save in place; a link there is judged by its target's directory.
  const bool root = geteuid() == 0;
  // The child will work as kNobody, which must own the file to be allowed to write to it.
  if (root) {
    ASSERT_EQ(chown(Path("EARLIER.SAV").c_str(), kNobody, kNobody), 0);
  }
  // The link's target directory is open to all while the directory holding the link is closed, so
  // Check gives the right answer for DANGLING.CNF only if it looks at the former.
  chmod(Path("real").c_str(), 0777);
  chmod(dir.c_str(), 0555);
  const int status = InChild([&] {
    // The group has to change first: once the user id is given up, the process no longer has the
    // right to change its group.
    if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 10;
    DosOutputFile file;
    if (!file.Check(Path("EARLIER.SAV"))) return 1;
    if (file.Check(Path("NEW.SAV")) || file.Error() != EACCES) return 2;
    if (!file.Check(Path("DANGLING.CNF"))) return 3;
    return 0;
  });
  // Write permission comes back before any later assertion, because removing the directory's
  // entries at the end needs it.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Entries(), before);
  EXPECT_TRUE(Entries("/real").empty());
}

TEST_F(DosFilesTest, UnfinishedSaveLeavesTheEarlierFile) {
  Put("KEEP.SAV", "earlier");
  {
    // The inner block ends the object's life before the checks, so they see the directory as the
    // destructor leaves it.
    DosOutputFile file;
    ASSERT_TRUE(file.Create(Path("KEEP.SAV")));
    const std::uint8_t bytes[] = {'x', 'y'};
    ASSERT_TRUE(file.Write(bytes));
  }  // never committed
  EXPECT_EQ(Get("KEEP.SAV"), "earlier");
  EXPECT_EQ(Entries(), (std::set<std::string>{"KEEP.SAV"}));

  mkdir(Path("A.SAV").c_str(), 0755);
  DosOutputFile onDirectory;
  EXPECT_FALSE(onDirectory.Create(Path("A.SAV")));
  DosOutputFile noDirectory;
  EXPECT_FALSE(noDirectory.Create(Path("NODIR\\A.SAV")));
}

// A save killed between writing and renaming leaves its temporary file. The
// next save of that target removes the user's own regular files of exactly
// its temporary-name pattern that are over a minute old, and nothing else.
TEST_F(DosFilesTest, SaveRemovesOnlyStaleTemporaryFilesOfItsTarget) {
  Put("STATION1.SAV", "earlier");
  // SIGKILL lets no destructor run, so a real temporary file stays behind. Its name comes from the
  // saving code itself, which ties the patterns in the table to the names really used.
  ASSERT_EQ(InChild([this] {
              DosOutputFile file;
              const std::uint8_t bytes[] = {'c', 'u', 't'};
              if (!file.Create(Path("STATION1.SAV")) || !file.Write(bytes)) return 1;
              raise(SIGKILL);
              return 2;
            }),
            128 + SIGKILL);
  std::set<std::string> leftByKill = Entries();
  leftByKill.erase("STATION1.SAV");
  ASSERT_EQ(leftByKill.size(), 1u);
  Put("victim", "not a temporary file");

  enum class Kind : std::uint8_t { kFile, kLink, kDirectory };
  struct Case {
    std::string name;
    Kind kind;
    bool old;
    bool othersOwn;
    bool removed;
  };
  // A name qualifies when it is a dot, the target's exact spelling, a dot and six letters or
  // digits. So abc is too short, a1B2c3d too long, a1B2c- ends in a hyphen, and .station1.sav
  // differs in case. The link and the directory have fitting names but are not regular files.
  std::vector<Case> cases = {
      {*leftByKill.begin(), Kind::kFile, true, false, true},
      {".STATION1.SAV.a1B2c3", Kind::kFile, true, false, true},
      {".STATION1.SAV.Zz9Yy8", Kind::kFile, false, false, false},  // a save under way
      {".STATION1.SAV.abc", Kind::kFile, true, false, false},
      {".STATION1.SAV.a1B2c-", Kind::kFile, true, false, false},
      {".STATION1.SAV.a1B2c3d", Kind::kFile, true, false, false},
      {"STATION1.SAV.a1B2c3", Kind::kFile, true, false, false},
      {".OTHER.SAV.a1B2c3", Kind::kFile, true, false, false},
      {".station1.sav.a1B2c3", Kind::kFile, true, false, false},
      {".STATION1.SAV.L1nk00", Kind::kLink, true, false, false},
      {".STATION1.SAV.D1r000", Kind::kDirectory, true, false, false},
  };
  // Only root can hand a file to another user, so the row exists only for root.
  if (geteuid() == 0) cases.push_back({".STATION1.SAV.N0b0dy", Kind::kFile, true, true, false});
  const timespec anHourAgo{time(nullptr) - 3600, 0};
  const timespec oldTimes[2] = {anHourAgo, anHourAgo};
  std::size_t kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    int planted = 0;
    if (c.kind == Kind::kLink) {
      planted = symlink("victim", path.c_str());
    } else if (c.kind == Kind::kDirectory) {
      planted = mkdir(path.c_str(), 0755);
    } else if (c.name != *leftByKill.begin()) {
      // The file left by the killed child is there already and only needs to be aged.
      Put(c.name, "x");
    }
    ASSERT_EQ(planted, 0);
    if (c.othersOwn) {
      ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0);
    }
    if (c.old) {
      // AT_SYMLINK_NOFOLLOW ages the link itself and not the victim it points to.
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), oldTimes, AT_SYMLINK_NOFOLLOW), 0);
    }
    if (!c.removed) ++kept;
  }
  // The victim is aged as well: a cleanup that judged the link by its target would find an old
  // regular file and remove the link, which the table forbids.
  ASSERT_EQ(utimensat(AT_FDCWD, Path("victim").c_str(), oldTimes, 0), 0);

  ASSERT_TRUE(Save(Path("STATION1.SAV"), "new"));
  EXPECT_EQ(Get("STATION1.SAV"), "new");
  EXPECT_EQ(Get("victim"), "not a temporary file");
  const std::set<std::string> left = Entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(left.count(c.name), c.removed ? 0u : 1u);
  }
  // For an ordinary user 9 of the 11 rows are kept, which with the target and the victim makes 11
  // entries; root has one more.
  EXPECT_EQ(left.size(), 2 + kept) << "the target, the victim and the kept ones, nothing new";
}

TEST_F(DosFilesTest, SaveThatHitsAFileSizeLimitLeavesTheEarlierFileByteForByte) {
  std::string earlier;
  for (int i = 0; i < 1917; ++i) earlier.push_back(static_cast<char>(i * 31));
  Put("TYPE7402.CNF", earlier);

  const int status = InChild([&] {
    // Writing past the limit raises SIGXFSZ, which ends a process by default. With the signal
    // ignored the write fails with an error, and that is the path to be tested.
    signal(SIGXFSZ, SIG_IGN);
    // 1000 lies below the 1917 bytes to be written, so the failure strikes after part of the new
    // content may have gone out.
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    DosOutputFile file;
    if (!file.Create(Path("TYPE7402.CNF"))) return 1;
    const std::vector<std::uint8_t> bytes(1917, 0x55);
    if (file.Write(bytes)) return 2;
    return 0;  // the destructor abandons the save
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Get("TYPE7402.CNF"), earlier);
  EXPECT_EQ(Entries(), (std::set<std::string>{"TYPE7402.CNF"}));
}

TEST_F(DosFilesTest, WithoutRoomForATemporaryFileAWritableFileIsWrittenInPlace) {
  Put("INPLACE.SAV", "a longer earlier content");
  Put("LOCKED.SAV", "locked");
  chmod(Path("LOCKED.SAV").c_str(), 0444);
  const bool root = geteuid() == 0;
  if (root) {
    // Root writes anywhere: the child works as an ordinary user.
    ASSERT_EQ(chown(Path("INPLACE.SAV").c_str(), kNobody, kNobody), 0);
  }
  // Without write permission on the directory no entry can be created or renamed in it, which
  // leaves writing into an existing file as the only way to save.
  chmod(dir.c_str(), 0555);
  const int status = InChild([&] {
    if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 10;
    // The new content is shorter than the old, so the save also has to cut off the tail; without
    // that, Get would return "short" followed by old bytes.
    if (!Save(Path("INPLACE.SAV"), "short")) return 1;
    DosOutputFile locked;
    if (locked.Create(Path("LOCKED.SAV"))) return 2;
    DosOutputFile fresh;
    // A new name has no existing file to write into, so a closed directory has to refuse it.
    if (fresh.Create(Path("FRESH.SAV"))) return 3;
    return 0;
  });
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Get("INPLACE.SAV"), "short");
  EXPECT_EQ(Get("LOCKED.SAV"), "locked");
  EXPECT_EQ(Entries(), (std::set<std::string>{"INPLACE.SAV", "LOCKED.SAV"}));
}

// The system's calls with one of them failing (ENOSPC), once: the write that
// reaches byte `failAt` (after the bytes before it went out), the first or
// second flush, or the truncation. Flushes reach no disk: the page cache is
// all a test reads back.
class FailingCalls final : public FileCalls {
 public:
  enum class Step { kWrite, kFirstSync, kTruncate, kSecondSync };
  // `givenAt` counts for kWrite only; the other steps ignore it.
  FailingCalls(Step givenStep, off_t givenAt) : step(givenStep), failAt(givenAt) {}

  ssize_t WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) override {
    const auto end = offset + static_cast<off_t>(bytes.size());
    // With failAt 5, ten bytes written at offset 0 are cut to five and go out as a short write.
    // The failure itself strikes when the caller goes on at offset 5, and only then does HasFailed
    // turn true.
    if (!failed && step == Step::kWrite && end > failAt) {
      if (offset < failAt) {
        bytes = bytes.first(static_cast<std::size_t>(failAt - offset));
      } else {
        return Failed();
      }
    }
    return SystemFileCalls().WriteAt(fd, bytes, offset);
  }
  int Sync(int /*fd*/) override {
    // Flushes are counted whether they fail or not, since kSecondSync needs to know that one went
    // before.
    ++syncs;
    const bool fails =
        (step == Step::kFirstSync && syncs == 1) || (step == Step::kSecondSync && syncs == 2);
    return fails && !failed ? static_cast<int>(Failed()) : 0;
  }
  int Truncate(int fd, off_t length) override {
    if (step == Step::kTruncate && !failed) return static_cast<int>(Failed());
    return SystemFileCalls().Truncate(fd, length);
  }
  bool HasFailed() const { return failed; }

 private:
  // Sets errno as a failing system call would. The flag makes the failure happen once, so the
  // calls that put the earlier content back go through.
  ssize_t Failed() {
    failed = true;
    errno = ENOSPC;
    return -1;
  }
  Step step;
  off_t failAt;
  bool failed = false;
  int syncs = 0;
};

// Patterns with the factors 7 and 13 agree only at every 128th byte, so new bytes left among old
// ones, or old among new, show in a comparison.
std::string Pattern(std::size_t size, int factor) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(i * factor + 1));
  return bytes;
}

// Saves `next` over a file holding `earlier` once with every failure a save
// in place can meet (each byte's write, each flush, the truncation) and once
// with none; the faults found, a line each.
std::string FaultsOfSavesInPlace(const std::string& path, const std::string& earlier,
                                 const std::string& next) {
  // Saving 1197 bytes over 1917 gives 1197 failing writes, two flushes and one truncation: 1200
  // runs. Over a file that is not longer it is 1198.
  std::vector<std::pair<FailingCalls::Step, off_t>> failures;
  for (std::size_t at = 0; at < next.size(); ++at) {
    failures.emplace_back(FailingCalls::Step::kWrite, static_cast<off_t>(at));
  }
  failures.emplace_back(FailingCalls::Step::kFirstSync, 0);
  // Only a longer earlier file leaves a tail to cut off, followed by another flush. For other
  // sizes these two failures would never strike and would be reported as faults.
  if (earlier.size() > next.size()) {
    failures.emplace_back(FailingCalls::Step::kTruncate, 0);
    failures.emplace_back(FailingCalls::Step::kSecondSync, 0);
  }
  const auto content = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string faults;
  for (const auto& [step, at] : failures) {
    // Opening the stream empties and refills the existing file, which works in a closed directory;
    // the file therefore has to exist before this function is called.
    std::ofstream(path, std::ios::binary) << earlier;
    // Declared before `file`, so that it outlives the object that makes its calls through it.
    FailingCalls calls(step, at);
    DosOutputFile file(calls);
    const bool saved =
        file.Create(path) &&
        file.Write({reinterpret_cast<const std::uint8_t*>(next.data()), next.size()}) &&
        file.Commit();
    const std::string what =
        "step " + std::to_string(static_cast<int>(step)) + " at " + std::to_string(at);
    // A planned failure that never struck has tested nothing, so it counts as a fault too.
    if (!calls.HasFailed()) faults += what + ": nothing failed\n";
    // `file` is still alive here: the earlier content has to be back by the time the failing call
    // returns, not merely after the destructor.
    if (saved || content() != earlier) faults += what + ": the earlier content is lost\n";
  }
  std::ofstream(path, std::ios::binary) << earlier;
  DosOutputFile file;
  const bool saved =
      file.Create(path) &&
      file.Write({reinterpret_cast<const std::uint8_t*>(next.data()), next.size()}) &&
      file.Commit();
  if (!saved || content() != next) faults += "nothing failing: not saved\n";
  return faults;
}

// In a directory that takes no temporary file, a station file is written in
// place. Whichever write fails (at every byte), or flush or truncation, the
// earlier bytes and length are back; with none failing the new content is
// there, in the same file.
TEST_F(DosFilesTest, AFailedSaveInPlaceGivesTheEarlierContentBack) {
  constexpr std::size_t kStation = 1197;
  struct Case {
    const char* name;
    std::size_t earlierSize;
  };
  // The three sizes need different repairs. A longer file must get its cut tail back, and a file
  // of 600 bytes that has grown must be shortened to 600 again.
  const Case cases[] = {
      {"a station file over a station file", kStation},
      {"over a longer configuration file", 1917},
      {"over a shorter file", 600},
  };
  const std::string next = Pattern(kStation, 13);
  // Created while the directory still takes new entries; from then on the child can only refill
  // it.
  Put("STATION.SAV", "");
  const bool root = geteuid() == 0;
  if (root) {
    // Root writes anywhere: the child works as an ordinary user.
    ASSERT_EQ(chown(Path("STATION.SAV").c_str(), kNobody, kNobody), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat(Path("STATION.SAV").c_str(), &before), 0);
  chmod(dir.c_str(), 0555);
  // The pipe brings the fault text out of the child, whose exit status has room for eight bits
  // only.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const int status = InChild([&] {
    close(report[0]);
    if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 10;
    std::string faults;
    for (const Case& c : cases) {
      const std::string found =
          FaultsOfSavesInPlace(Path("STATION.SAV"), Pattern(c.earlierSize, 7), next);
      if (!found.empty()) faults += std::string(c.name) + ":\n" + found;
    }
    // The parent reads only after the child has ended, so the text must fit in the pipe's buffer:
    // a longer write could block the child while the parent waits for it.
    faults.resize(std::min<std::size_t>(faults.size(), 4000));
    const bool sent = write(report[1], faults.data(), faults.size()) == std::ssize(faults);
    close(report[1]);
    return sent ? 0 : 11;
  });
  // As long as the parent holds the write end open, its read would wait for ever after a child
  // that found no faults and so wrote nothing.
  close(report[1]);
  std::string faults(4001, '\0');
  const ssize_t got = read(report[0], faults.data(), faults.size());
  close(report[0]);
  faults.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(faults, "");
  struct stat after {};
  ASSERT_EQ(stat(Path("STATION.SAV").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place, never replaced";
  EXPECT_EQ(Entries(), (std::set<std::string>{"STATION.SAV"}));
}

// A small file system of its own, mounted for the test (root only).
class SmallTmpfs {
 public:
  // A mount can be refused even to root, for instance in a container. The reason is kept as text
  // so that the test can skip with it and need not fail.
  SmallTmpfs(const std::string& givenPath, const std::string& options) : path(givenPath) {
    mkdir(path.c_str(), 0755);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted = true;
    } else {
      refusal = std::string("mount refused: ") + std::strerror(errno);
    }
  }
  ~SmallTmpfs() {
    // MNT_DETACH takes the mount out of the tree at once, even if something still has it in use,
    // so the directory beneath can be removed.
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same path a second time.
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return mounted; }
  const std::string& Refusal() const { return refusal; }
  // Takes up what is left: empty files until no inode is free, or one file
  // grown until no block is.
  void UseUpInodes() const {
    // The bound keeps the loop finite where inodes do not run out.
    for (int i = 0; i < 10000; ++i) {
      // The beginning "fill", which "filler" shares, is what the test leaves out when it lists the
      // names.
      const int fd = open((path + "/fill" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd < 0) return;
      close(fd);
    }
  }
  void UseUpBlocks() const {
    const int fd = open((path + "/filler").c_str(), O_CREAT | O_WRONLY, 0644);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // Single bytes take up what a whole block no longer fits into.
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
  }

 private:
  std::string path;
  bool mounted = false;
  std::string refusal;
};

// On a full file system no temporary file can be made (no inode) or filled
// (no block): the save goes in place, over the earlier file's own blocks.
// Without free blocks what does not fit there fails and leaves the earlier
// file byte for byte.
TEST_F(DosFilesTest, OnAFullFileSystemASaveGoesInPlace) {
  constexpr std::size_t kStation = 1197;
  const std::string earlier = Pattern(kStation, 7);
  const std::string next = Pattern(kStation, 13);
  // With blocks of 4096 bytes the earlier 1197 bytes occupy one, while 12000 need three, more than
  // a full file system can add.
  const std::string larger = Pattern(12000, 3);
  struct Case {
    const char* name;
    const char* options;
    bool inodes;  // else blocks
  };
  // Each row runs out of one thing only: the first has room for data but few inodes, the second is
  // limited by size.
  const Case cases[] = {
      {"no inode free", "size=1m,nr_inodes=8", true},
      {"no block free", "size=64k", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mountPoint = Path(c.inodes ? "inodes" : "blocks");
    SmallTmpfs tmpfs(mountPoint, c.options);
    if (!tmpfs.Mounted()) GTEST_SKIP() << tmpfs.Refusal();
    const std::string target = mountPoint + "/STATION.SAV";
    // Written before the space is used up, so that the file already holds the block a save in
    // place goes into.
    std::ofstream(target, std::ios::binary) << earlier;
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    if (c.inodes) {
      tmpfs.UseUpInodes();
    } else {
      tmpfs.UseUpBlocks();
    }
    if (!c.inodes) {
      // Tried before the save that fits, which then also shows that the failed one left the file
      // usable.
      EXPECT_FALSE(Save(target, larger)) << "more than the earlier file's blocks hold";
      EXPECT_TRUE(Get("blocks/STATION.SAV") == earlier);
    }
    EXPECT_TRUE(Save(target, next));
    EXPECT_TRUE(Get(c.inodes ? "inodes/STATION.SAV" : "blocks/STATION.SAV") == next);
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // An empty file needs an inode but no data block, so a refusal by Create is asserted only
    // where inodes ran out. Check, below, has to report ENOSPC in both rows.
    if (c.inodes) {
      DosOutputFile fresh;
      EXPECT_FALSE(fresh.Create(mountPoint + "/FRESH.SAV")) << "no inode for a new file";
    }
    // The check finds the same before any byte is written.
    DosOutputFile check;
    EXPECT_TRUE(check.Check(target));
    EXPECT_FALSE(check.Check(mountPoint + "/FRESH.SAV"));
    // The same object has checked two names, and Error must tell of the later one.
    EXPECT_EQ(check.Error(), ENOSPC);
    const auto names = [&] {
      std::set<std::string> left;
      for (const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("fill")) left.insert(name);
      }
      return left;
    }();
    EXPECT_EQ(names, (std::set<std::string>{"STATION.SAV"})) << "no temporary file left";
  }
}

}  // namespace
}  // namespace type7402

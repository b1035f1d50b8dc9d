// The commands without the screen against the virtual telephone over a
// pseudo-terminal: stdout, stderr and exit status of each command, each
// failure class, the ports, every refusal, several telephones at once, and
// a stop by signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "phone_process.h"
#include "program_run.h"

namespace {

using Words = std::vector<std::string>;
using SteadyClock = std::chrono::steady_clock;

// This month as a programming date: "2027-01".
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%Y-%m", &local);
  return text.data();
}

struct BatchRun {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0;
};

// Runs the program with `arguments` in `directory`, stdout and stderr into
// files. `during` is called with the program's pid once it runs (to send it
// signals) and returns when it is done with it.
BatchRun RunBatch(const std::string& directory, const Words& arguments,
                  const std::function<void(pid_t)>& during = nullptr, int timeoutMs = 90000) {
  const std::string outPath = directory + "/.batch.out";
  const std::string errPath = directory + "/.batch.err";
  // Made before the fork: runs may start from several threads, and the
  // child of a threaded process should only call what is safe after fork.
  std::vector<char*> argv = {const_cast<char*>(TYPE7402_PROGRAM)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = SteadyClock::now();
  const pid_t pid = fork();
  if (pid == 0) ExecCaptured(directory, outPath, errPath, argv.data());
  if (during) during(pid);
  BatchRun run;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (SteadyClock::now() - start > std::chrono::milliseconds(timeoutMs)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(5000);
  }
  run.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

// A telephone of its own, its line left to the program.
std::unique_ptr<PhoneProcess> StartPhone(Words options = {}) {
  auto phone = std::make_unique<PhoneProcess>(std::move(options), std::string(), false);
  EXPECT_FALSE(phone->SlavePath().empty());
  return phone;
}

std::string Port(const PhoneProcess& phone) { return "--port=" + phone.SlavePath(); }

// Waits until the telephone's log holds `text`.
bool LogShows(const PhoneProcess& phone, const std::string& text, int timeoutMs = 20000) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (SteadyClock::now() < deadline) {
    if (phone.Log().find(text) != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

// The telephone's log ends an exchange after the last time it entered test mode.
bool ExchangeEnded(const std::string& log) {
  const std::size_t entered = log.rfind("test mode\n");
  return entered != std::string::npos && log.find("exchange ended", entered) != std::string::npos;
}

TEST(BatchCommands, EsnAndRead) {
  auto phone = StartPhone({"--write-config", "TYPE7402.CNF"});
  const std::string dir = phone->Directory();
  const std::string port = Port(*phone);

  BatchRun run = RunBatch(dir, {"esn", port});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "82/61/03/45729\n");
  EXPECT_EQ(run.err, "");

  // The kind of a saved file comes from the name upper-cased; the name
  // itself is kept, and an earlier file is replaced.
  std::ofstream(dir + "/read.cnf") << "old";
  for (const auto& [name, size] : {std::pair{"read.cnf", 1917u}, std::pair{"Station.sav", 1197u}}) {
    run = RunBatch(dir, {"read", port, name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(ReadFile(dir + "/" + name).size(), size) << name;
  }
  EXPECT_EQ(ReadFile(dir + "/read.cnf").substr(16, 77),
            ReadFile(dir + "/TYPE7402.CNF").substr(16, 77));

  // Neither uses memory, so a configuration file here that cannot be
  // loaded is not even read for them.
  const std::string snapshot = ReadFile(dir + "/read.cnf");
  std::ofstream(dir + "/TYPE7402.CNF") << "not a configuration";
  run = RunBatch(dir, {"esn", port});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "82/61/03/45729\n");
  run = RunBatch(dir, {"read", port, "again.cnf"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir + "/again.cnf"), snapshot);
}

TEST(BatchCommands, ProgramAndCompare) {
  auto phone = StartPhone({"--write-config", "TYPE7402.CNF"});
  const std::string dir = phone->Directory();
  const std::string port = Port(*phone);
  BatchRun run = RunBatch(dir, {"read", port, "Station.sav"});
  ASSERT_EQ(run.status, 0) << run.err;

  // Programmed with the configuration, the telephone holds this month's
  // stamp; compare takes the file as stored, an earlier month, yet the stamp
  // is no difference: the telephone matches the file it was programmed with.
  run = RunBatch(dir, {"program", port, "TYPE7402.CNF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  run = RunBatch(dir, {"compare", port, "TYPE7402.CNF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Customer Data match\nCountry Data match\nAlter. Texts match\n");
  run = RunBatch(dir, {"compare", port, "--list", "TYPE7402.CNF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex("Alter. Texts match\nprogrammed 20[0-9][0-9]-[01][0-9] in the file, " +
                          Today() + " in the telephone\n$")))
      << run.out;
  // A station file with other Country Data makes that area differ.
  std::string station = ReadFile(dir + "/Station.sav");
  station[93 + 5] ^= 1;
  std::ofstream(dir + "/other.sav", std::ios::binary) << station;
  run = RunBatch(dir, {"compare", port, "TYPE7402.CNF", "other.sav"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "Customer Data match\nCountry Data failed\nAlter. Texts match\n");
  EXPECT_EQ(phone->Log().find("violation"), std::string::npos) << phone->Log();
}

// --delay=00 leaves out the pauses after the short frames of the records.
TEST(BatchCommands, ShortNumbers) {
  auto phone = StartPhone();
  const std::string dir = phone->Directory();
  const std::string port = Port(*phone);
  BatchRun run = RunBatch(dir, {"export", port, "numbers.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string numbers = ReadFile(dir + "/numbers.txt");
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), '\n'), 99);
  EXPECT_TRUE(numbers.starts_with("01 HOME ")) << numbers.substr(0, 50);

  std::ofstream(dir + "/new.txt") << "07 TAXI 0123456789\r\n";
  run = RunBatch(dir, {"import", port, "new.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(phone->Log().find("stored 1 short-number records"), std::string::npos);
  run = RunBatch(dir, {"export", port, "numbers.txt"});
  EXPECT_NE(ReadFile(dir + "/numbers.txt").find("07 TAXI"), std::string::npos);

  run = RunBatch(dir, {"clear", port, "--yes", "--delay=00"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  run = RunBatch(dir, {"export", port, "numbers.txt"});
  EXPECT_EQ(ReadFile(dir + "/numbers.txt").find("HOME"), std::string::npos);
  EXPECT_EQ(phone->Log().find("violation"), std::string::npos) << phone->Log();
}

// Without a file that holds the Alternative Texts a program is refused
// before the line is opened; --no-texts leaves the telephone's texts as they
// are, --texts=FILE takes them from a texts file.
TEST(BatchCommands, ProgramSendsTextsOnlyFromAFileThatHoldsThem) {
  auto phone = StartPhone();
  TemporaryDirectory work("type7402-batch");
  const std::string dir = work.Path();
  const std::string port = Port(*phone);
  std::string station = "7402DAATAP1AU*U*" + std::string(77 + 1104, '\0');
  station[16] = '\x21';
  std::ofstream(dir + "/STATION1.SAV", std::ios::binary) << station;
  std::ofstream(dir + "/T.SAV", std::ios::binary) << "7402TEEXTP1AU*U*" + std::string(720, '\x33');
  const std::vector<std::uint8_t> texts = StateSection(phone->State(), "texts");

  BatchRun run = RunBatch(dir, {"program", port, "STATION1.SAV"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  for (const char* named : {"Alternative Texts", "--texts=FILE", "--no-texts"}) {
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
  }
  usleep(200000);
  EXPECT_EQ(phone->Log(), "");

  run = RunBatch(dir, {"program", port, "--no-texts", "STATION1.SAV"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(StateSection(phone->State(), "customer").at(0), 0x21);
  EXPECT_EQ(StateSection(phone->State(), "texts"), texts);
  EXPECT_EQ(phone->Log().find("stored block 5"), std::string::npos) << phone->Log();

  run = RunBatch(dir, {"program", port, "STATION1.SAV", "--texts=T.SAV"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StateSection(phone->State(), "texts"), std::vector<std::uint8_t>(720, 0x33));
}

// A FILE whose texts are all blank holds none (a snapshot saved from memory
// nothing filled): refused as a texts-less FILE is, whether it comes first,
// after TYPE7402.CNF's texts or with --texts, unless --blank-texts says the
// blank texts are meant.
TEST(BatchCommands, TextsAllBlankAreSentOnlyWhenMeant) {
  auto phone = StartPhone();
  TemporaryDirectory work("type7402-batch");
  const std::string dir = work.Path();
  const std::string port = Port(*phone);
  const std::string blanks(720, '\x10');
  std::ofstream(dir + "/X.CNF", std::ios::binary)
      << "7402CONFGP1AU*U*" + std::string(77 + 1104, '\0') + blanks;
  std::ofstream(dir + "/BLANK.TXT", std::ios::binary) << "7402TEEXTP1AU*U*" + blanks;
  const std::vector<std::uint8_t> texts = StateSection(phone->State(), "texts");
  ASSERT_NE(texts, std::vector<std::uint8_t>(720, 0x10));

  struct Refused {
    Words arguments;
    std::vector<const char*> named;
  };
  const Refused refused[] = {
      {{"program", port, "X.CNF"}, {"--texts=FILE", "--no-texts", "--blank-texts"}},
      {{"program", port, "--texts=BLANK.TXT", "X.CNF"}, {"BLANK.TXT", "--blank-texts"}},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.arguments.back());
    const BatchRun run = RunBatch(dir, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const char* named : c.named) EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
  }
  // Texts of TYPE7402.CNF here, then a FILE's blank ones over them.
  std::ofstream(dir + "/TYPE7402.CNF", std::ios::binary)
      << "7402CONFGP1AU*U*" + std::string(77 + 1104, '\0') + std::string(720, '\x33');
  BatchRun run = RunBatch(dir, {"program", port, "X.CNF"});
  EXPECT_EQ(run.status, 2) << run.err;
  usleep(200000);
  EXPECT_EQ(phone->Log(), "");
  EXPECT_EQ(StateSection(phone->State(), "texts"), texts);

  run = RunBatch(dir, {"program", port, "--blank-texts", "X.CNF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StateSection(phone->State(), "texts"), std::vector<std::uint8_t>(720, 0x10));
  run = RunBatch(dir, {"program", port, "X.CNF", "--no-texts", "--blank-texts"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("exclude each other"), std::string::npos) << run.err;
}

// A read into a configuration name is the whole telephone: compared with the
// telephone it matches in all three areas, and programmed back (stamped with
// this month) it leaves the telephone's texts as they were.
TEST(BatchCommands, ASnapshotMatchesItsTelephoneAndProgramsBackUnchanged) {
  auto phone = StartPhone();
  const std::string dir = phone->Directory();
  const std::string port = Port(*phone);
  const std::vector<std::uint8_t> texts = StateSection(phone->State(), "texts");
  ASSERT_NE(texts, std::vector<std::uint8_t>(720, 16));

  BatchRun run = RunBatch(dir, {"read", port, "R1.CNF"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string snapshot = ReadFile(dir + "/R1.CNF");
  ASSERT_EQ(snapshot.size(), 1917u);
  EXPECT_EQ(snapshot.substr(16 + 77 + 1104), std::string(texts.begin(), texts.end()));

  run = RunBatch(dir, {"compare", port, "R1.CNF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Customer Data match\nCountry Data match\nAlter. Texts match\n");

  run = RunBatch(dir, {"program", port, "R1.CNF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(StateSection(phone->State(), "texts"), texts);
  // Programmed back with this month's stamp, the snapshot still matches.
  run = RunBatch(dir, {"compare", port, "R1.CNF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Customer Data match\nCountry Data match\nAlter. Texts match\n");
  const std::time_t now = std::time(nullptr);
  const std::tm today = *std::localtime(&now);
  const int year = today.tm_year % 100;
  const int month = today.tm_mon + 1;
  const std::vector<std::uint8_t> customer = StateSection(phone->State(), "customer");
  EXPECT_EQ(std::vector<std::uint8_t>(customer.begin() + 57, customer.begin() + 61),
            (std::vector<std::uint8_t>{
                static_cast<std::uint8_t>(year / 10), static_cast<std::uint8_t>(year % 10),
                static_cast<std::uint8_t>(month / 10), static_cast<std::uint8_t>(month % 10)}));
  EXPECT_EQ(phone->Log().find("violation"), std::string::npos) << phone->Log();
}

// Records an export skips and names an import shortens are counted on the
// device's line; the status stays 0.
TEST(BatchCommands, SkippedAndShortenedRecordsAreCounted) {
  auto phone = StartPhone({"--fault", "entry-zero", "--fault", "long-number"});
  const std::string dir = phone->Directory();
  const std::string device = phone->SlavePath();
  BatchRun run = RunBatch(dir, {"export", Port(*phone), "numbers.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("type7402: " + device + ": 2 records skipped (")) << run.err;
  for (const char* reason : {"entry 0", "33 digits"}) {
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  }
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

  std::ofstream(dir + "/new.txt") << "07 TAXICOMPANY 0123456789\r\n08 HOME 1\r\n";
  run = RunBatch(dir, {"import", Port(*phone), "new.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "type7402: " + device + ": 1 name shortened to 8 characters\n");
}

TEST(BatchCommands, EachFailureHasItsStatusAndItsReason) {
  struct Case {
    Words faults;   // the telephone's options
    Words command;  // after the command word and --port
    int status;
    const char* text;  // after "type7402: DEVICE: "
  };
  const std::string silence = "no byte came back from ";
  const Case cases[] = {
      {{"--fault", "silent"},
       {"esn"},
       4,
       "No response from mobile telephone. (the display never showed TEST INPUT)"},
      {{"--fault", "silent", "--quiet-display"}, {"esn"}, 4, "No response from mobile telephone."},
      {{"--fault", "wrong-type"},
       {"read", "x.sav"},
       5,
       "This program does not work with the connected mobile telephone. (the telephone "
       "answered type 4; this needs type 6)"},
      {{"--fault", "wrong-type"},
       {"export", "x.txt"},
       5,
       "This program does not work with the connected mobile telephone. (the telephone "
       "answered type 4; this needs type 5 or 6)"},
      {{"--fault", "no-handshake-ack"},
       {"export", "x.txt"},
       6,
       "The mobile telephone did not respond as expected. (no answer to the read handshake for "
       "Short Numbers)"},
      {{"--fault", "no-handshake-ack"},
       {"clear", "--yes"},
       6,
       "The mobile telephone did not respond as expected. (no answer to the write handshake for "
       "Short Numbers)"},
      {{"--fault", "bad-checksum"},
       {"read", "x.sav"},
       6,
       "Receive error. (bad checksum in frame 1 of Customer Data)"},
      {{"--fault", "cut-frame"},
       {"read", "x.sav"},
       6,
       "Receive error. (frame 1 of Customer Data ended after 79 of 158 bytes)"},
      {{"--fault", "garbage"},
       {"read", "x.sav"},
       6,
       "Receive error. (unexpected byte 0x55 in Customer Data)"},
      {{"--fault", "oversize"},
       {"read", "x.sav"},
       6,
       "Receive error. (Customer Data longer than its 77 bytes)"},
      {{"--fault", "oversize"},
       {"export", "x.txt"},
       6,
       "Receive error. (Short Numbers longer than its 4356 bytes)"},
      {{"--fault", "bad-slot"},
       {"read", "x.sav"},
       6,
       "Receive error. (Country record names slot byte 8)"},
      {{"--fault", "no-frame-ack"},
       {"clear", "--yes"},
       6,
       "Transmit error. (no acknowledge for frame 1 of Short Numbers)"},
      {{"--fault", "no-esn-answer"}, {"esn"}, 6, "Receive error. (no ESN answer)"},
  };
  // Every case waits out a time-out of the protocol: they run side by side.
  std::vector<std::unique_ptr<PhoneProcess>> phones;
  std::vector<std::future<BatchRun>> runs;
  for (const Case& c : cases) {
    phones.push_back(StartPhone(c.faults));
    const PhoneProcess& phone = *phones.back();
    // A link to a file still to be made: the check before the exchange
    // must not make it.
    std::filesystem::create_symlink("x-target.sav", phone.Directory() + "/x.sav");
    Words arguments = {c.command.front(), Port(phone)};
    arguments.insert(arguments.end(), c.command.begin() + 1, c.command.end());
    runs.push_back(std::async(std::launch::async, [&phone, arguments] {
      return RunBatch(phone.Directory(), arguments);
    }));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const PhoneProcess& phone = *phones[i];
    SCOPED_TRACE(c.faults[1] + " " + c.command.front());
    const BatchRun run = runs[i].get();
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    std::string expected = "type7402: " + phone.SlavePath() + ": " + c.text + "\n";
    // Only a line that stayed quiet gets the hint to look at the telephone and its cable,
    // and is reported after one request, without waiting out a second.
    if (c.faults.size() == 3) {
      EXPECT_LT(run.seconds, 6.0);
      expected += "type7402: hint: " + silence + phone.SlavePath() +
                  ": check that the telephone is switched on and its cable plugged in; "
                  "--trace=FILE records the line\n";
    }
    EXPECT_EQ(run.err, expected);
    // A failed read or export writes nothing.
    EXPECT_FALSE(std::filesystem::exists(phone.Directory() + "/x-target.sav"));
    EXPECT_TRUE(std::filesystem::is_symlink(phone.Directory() + "/x.sav"));
    EXPECT_FALSE(std::filesystem::exists(phone.Directory() + "/x.txt"));
    if (c.faults[1] != "silent") {
      EXPECT_TRUE(ExchangeEnded(phone.Log())) << phone.Log();
    }
  }
}

// A FILE that cannot be written is found before the exchange: status 7
// under its name, and not a byte on the line.
TEST(BatchCommands, AFileThatCannotBeWrittenIsStatusSevenBeforeTheLine) {
  auto phone = StartPhone();
  TemporaryDirectory work("type7402-batch");
  const std::string dir = work.Path();
  std::filesystem::create_directory(dir + "/adir");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("gone/lost.cnf", dir + "/lost.cnf");
  std::filesystem::create_directory(dir + "/closed");
  std::filesystem::permissions(
      dir + "/closed", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    const char* verb;
    std::string file;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"export", "nowhere/x.txt", "No such file or directory"},
      {"read", "nowhere/x.cnf", "No such file or directory"},
      {"read", "adir", "Is a directory"},
      {"export", "fifo", "a FIFO, not a regular file"},
      {"read", "/dev/full", "a character device, not a regular file"},
      {"read", "lost.cnf", "No such file or directory"},
  };
  if (geteuid() != 0) cases.push_back({"export", "closed/x.txt", "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const BatchRun run = RunBatch(dir, {c.verb, Port(*phone), c.file});
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "type7402: " + c.file + ": Unable to open SAVE file. (" + c.reason + ")\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/closed"));
  usleep(200000);
  EXPECT_EQ(phone->Log(), "");
}

// Output that never reached stdout (a full device, stdout closed) fails the
// command with status 7 and the reason, whatever the command did.
TEST(BatchCommands, LostStandardOutputIsStatusSeven) {
  auto phone = StartPhone({"--write-config", "TYPE7402.CNF"});
  const std::string dir = phone->Directory();
  struct Case {
    Words arguments;
    bool closed;  // stdout closed, else /dev/full
  };
  const Case cases[] = {
      {{"esn", Port(*phone)}, false},
      {{"esn", Port(*phone)}, true},
      {{"compare", Port(*phone), "TYPE7402.CNF"}, false},
      {{"--list-ports"}, false},
      {{"--dump", "TYPE7402.CNF"}, false},
      {{"--help"}, false},
      {{"--help"}, true},
  };
  const std::string errPath = dir + "/.lost.err";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + (c.closed ? " closed" : " /dev/full"));
    const pid_t pid = fork();
    if (pid == 0) {
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int full = open("/dev/full", O_WRONLY);
      if (err < 0 || full < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(err, STDERR_FILENO);
      dup2(full, STDOUT_FILENO);
      if (c.closed) close(STDOUT_FILENO);
      std::vector<char*> argv = {const_cast<char*>(TYPE7402_PROGRAM)};
      for (const std::string& argument : c.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(TYPE7402_PROGRAM, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(ReadFile(errPath),
              std::string("type7402: standard output: ") +
                  (c.closed ? "Bad file descriptor" : "No space left on device") + "\n");
  }
}

TEST(BatchCommands, PortsThatDoNotOpen) {
  TemporaryDirectory work("type7402-batch");
  BatchRun run = RunBatch(work.Path(), {"esn", "--port=/dev/ttyNoSuchPort9"});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.err.starts_with(
      "type7402: /dev/ttyNoSuchPort9: Unable to open Comport. (No such file or directory)\n"
      "type7402: hint: "))
      << run.err;

  // Held by another program the way this one holds a port.
  auto phone = StartPhone();
  const int held = open(phone->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  ioctl(held, TIOCEXCL);
  run = RunBatch(work.Path(), {"esn", Port(*phone)});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(
      run.err.starts_with("type7402: " + phone->SlavePath() + ": Unable to open Comport. ("))
      << run.err;
  EXPECT_NE(run.err.find("type7402: hint: "), std::string::npos) << run.err;
  close(held);
}

TEST(BatchCommands, EveryRefusalIsOneLineWithNoByteOnTheLine) {
  auto phone = StartPhone();
  TemporaryDirectory work("type7402-batch");
  const std::string dir = work.Path();
  const std::string port = Port(*phone);
  const std::string link = dir + "/phone-link";
  std::filesystem::create_symlink(phone->SlavePath(), link);
  std::ofstream(dir + "/wrong.sav") << "7402daatap1au*u*" << std::string(1181, '\0');
  std::ofstream(dir + "/short.sav") << "7402DAATAP1AU*U*" << std::string(100, '\0');
  std::ofstream(dir + "/blank-last.txt") << "01 HOME 123\r\n\r\n";
  std::ofstream(dir + "/empty.txt").close();
  std::ofstream(dir + "/SHORTN1.TXT") << "01 HOME 123\r\n02 WORK 456\r\n";
  std::ofstream(dir + "/locked.sav") << "7402DAATAP1AU*U*" << std::string(1181, '\0');
  std::filesystem::permissions(dir + "/locked.sav", std::filesystem::perms::none);
  const bool root = geteuid() == 0;

  Words manyPorts = {"esn"};
  for (int n = 0; n <= 1024; ++n)
    manyPorts.push_back("--port=" + dir + "/none" + std::to_string(n));

  struct Case {
    Words arguments;
    const char* line;  // the start of the one line
  };
  const std::vector<Case> cases = {
      {manyPorts, "type7402: 1025 ports given; at most 1024 at once"},
      {{"esn"}, "type7402: esn needs --port=DEVICE"},
      {{"read", port, "--port=/dev/null", "x.sav"}, "type7402: read takes one --port"},
      {{"esn", port, "--port=" + link}, "type7402: --port="},
      {{"esn", port, "--bogus"}, "type7402: unknown option --bogus"},
      {{"esn", port, "--delay=7"}, "type7402: --delay needs two digits, 00 to 99"},
      {{"program", port}, "type7402: program needs a FILE"},
      {{"esn", port, "x.sav"}, "type7402: esn takes no FILE"},
      {{"clear", port, "--yes", "x.sav"}, "type7402: clear takes no FILE"},
      {{"clear", port}, "type7402: clear empties the telephone's short numbers"},
      {{"program", port, "missing.sav"},
       "type7402: missing.sav: Unable to open LOAD file. (No such file or directory)"},
      {{"compare", port, "wrong.sav"}, "type7402: wrong.sav: Incorrect version of"},
      {{"program", port, "short.sav"}, "type7402: short.sav: Read from LOAD file failed."},
      {{"program", port, "SHORTN1.TXT"},
       "type7402: SHORTN1.TXT: Incorrect version of configuration file. It is a short-number "
       "file: import sends it to the telephone.\n"},
      {{"import", port, "blank-last.txt"}, "type7402: blank-last.txt: Error in LOAD file."},
      {{"import", port, "empty.txt"}, "type7402: empty.txt: No shortnumbers found in the file."},
      {{"import", port, "missing.txt"}, "type7402: missing.txt: Unable to open LOAD file."},
      {{"esn", port, "--trace=" + dir + "/none/t.log"}, "type7402: --trace: "},
      {{"reed", port, "x.sav"},
       "type7402: unknown command \"reed\" (commands: read, program, compare, esn, export, "
       "import, clear, log)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const BatchRun run = RunBatch(dir, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(c.line)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  if (!root) {
    const BatchRun run = RunBatch(dir, {"program", port, "locked.sav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "type7402: locked.sav: Unable to open LOAD file. (Permission denied)\n");
  }
  // Program and compare start from memory as the full-screen program does,
  // so a configuration file that is here but unusable refuses them.
  std::ofstream(dir + "/TYPE7402.CNF") << "not a configuration";
  for (const Words& words :
       {Words{"program", port, "--no-texts", "x.sav"}, Words{"compare", port, "x.sav"}}) {
    SCOPED_TRACE(words.front());
    const BatchRun broken = RunBatch(dir, words);
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.err, "type7402: TYPE7402.CNF: Incorrect version of configuration file.\n");
  }

  // The telephone never heard from the program, and its line was not even opened.
  usleep(200000);
  EXPECT_EQ(phone->Log(), "");
}

TEST(BatchCommands, FourTelephonesProgrammedAtOnceOneFaulty) {
  std::vector<std::unique_ptr<PhoneProcess>> phones;
  for (int i = 0; i < 4; ++i) {
    phones.push_back(StartPhone(i == 2 ? Words{"--fault", "no-frame-ack"} : Words{}));
  }
  TemporaryDirectory work("type7402-batch");
  // A configuration whose Customer Data and texts differ from the telephones'.
  std::string config = "7402CONFGP1AU*U*" + std::string(77, '\x21') + std::string(1104, '\0') +
                       std::string(720, '\x33');
  for (int r = 0; r < 8; ++r) config[16 + 77 + 138 * r] = static_cast<char>(r);
  std::ofstream(work.Path() + "/TYPE7402.CNF", std::ios::binary) << config;
  Words arguments = {"program"};
  for (const auto& phone : phones) arguments.push_back(Port(*phone));
  arguments.push_back("TYPE7402.CNF");

  const BatchRun run = RunBatch(work.Path(), arguments);
  EXPECT_EQ(run.status, 6);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "type7402: " + phones[2]->SlavePath() +
                         ": Transmit error. (no acknowledge for frame 1 of Customer Data)\n");
  for (std::size_t i = 0; i < phones.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string state = phones[i]->State();
    const std::vector<std::uint8_t> customer = StateSection(state, "customer");
    ASSERT_EQ(customer.size(), 77u);
    // Bytes 57..60 carry this month's stamp.
    EXPECT_EQ(customer[0] == 0x21, i != 2);
    EXPECT_EQ(StateSection(state, "texts") == std::vector<std::uint8_t>(720, 0x33), i != 2);
    EXPECT_TRUE(ExchangeEnded(phones[i]->Log())) << phones[i]->Log();
  }
}

TEST(BatchCommands, SeveralPortsPrintTheirLinesInTheOrderGiven) {
  auto first = StartPhone();
  auto second = StartPhone({"--fault", "silent"});
  auto third = StartPhone();
  TemporaryDirectory work("type7402-batch");
  const BatchRun run = RunBatch(work.Path(), {"esn", Port(*third), Port(*second), Port(*first)});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out,
            third->SlavePath() + ": 82/61/03/45729\n" + first->SlavePath() + ": 82/61/03/45729\n");
  EXPECT_EQ(run.err, "type7402: " + second->SlavePath() +
                         ": No response from mobile telephone. (the display never showed TEST "
                         "INPUT)\n");
}

// With several ports every trace line names its device after the time, and
// the lines of all ports are in time order.
TEST(BatchCommands, TraceOfSeveralPorts) {
  auto first = StartPhone();
  auto second = StartPhone();
  TemporaryDirectory work("type7402-batch");
  const BatchRun run =
      RunBatch(work.Path(), {"esn", Port(*first), Port(*second), "--trace=trace.log"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string trace = ReadFile(work.Path() + "/trace.log");
  std::size_t lines[2] = {0, 0};
  std::istringstream in(trace);
  std::uint64_t lastMs = 0;
  for (std::string line; std::getline(in, line);) {
    const std::uint64_t ms = std::stoull(line.substr(0, line.find(' ')));
    EXPECT_GE(ms, lastMs) << line;
    lastMs = ms;
    const std::string device =
        line.substr(line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1);
    ASSERT_TRUE(device == first->SlavePath() || device == second->SlavePath()) << line;
    ++lines[device == first->SlavePath() ? 0 : 1];
  }
  EXPECT_GT(lines[0], 10u);
  EXPECT_GT(lines[1], 10u);
  for (const char* event : {"> df df df testmode", "> ab ab ab type"}) {
    EXPECT_NE(trace.find(first->SlavePath() + " " + event), std::string::npos) << event;
    EXPECT_NE(trace.find(second->SlavePath() + " " + event), std::string::npos) << event;
  }
  EXPECT_EQ(std::filesystem::status(work.Path() + "/trace.log").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

constexpr const char* kStoppingLine =
    "type7402: stopping after the current frame (again to stop at once)\n";

// A stop says at once that it is coming; the frame under way finishes, the
// exchange is ended, the status tells the signal, and the device's line
// says what the stop left.
TEST(BatchCommands, AStopSaysWhatItLeaves) {
  struct Case {
    Words command;       // after the command word and --port
    const char* during;  // the telephone's log line the signal waits for
    int afterMs;         // and then how long
    std::string left;    // the device's line after "Stopped; the exchange was ended"
  };
  const Case cases[] = {
      {{"program", "TYPE7402.CNF"},
       "stored block 1",
       0,
       "; the telephone may hold part of the new data."},
      {{"clear", "--yes"}, "test mode", 2000, "; the telephone may hold part of the new data."},
      {{"export", "numbers.txt"}, "test mode", 2000, "; numbers.txt not written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.front());
    auto phone = StartPhone({"--pace", "--write-config", "TYPE7402.CNF"});
    const std::string dir = phone->Directory();
    Words arguments = {c.command.front(), Port(*phone)};
    arguments.insert(arguments.end(), c.command.begin() + 1, c.command.end());
    double signalledAt = 0;
    std::string errAtOnce;
    const auto start = SteadyClock::now();
    const BatchRun run = RunBatch(dir, arguments, [&](pid_t pid) {
      ASSERT_TRUE(LogShows(*phone, c.during));
      usleep(c.afterMs * 1000);
      kill(pid, SIGINT);
      signalledAt = std::chrono::duration<double>(SteadyClock::now() - start).count();
      usleep(300000);
      errAtOnce = ReadFile(dir + "/.batch.err");
    });
    EXPECT_EQ(errAtOnce, kStoppingLine);
    EXPECT_EQ(run.status, 128 + SIGINT);
    EXPECT_LT(run.seconds - signalledAt, 10.0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kStoppingLine + ("type7402: " + phone->SlavePath() +
                                        ": Stopped; the exchange was ended" + c.left + "\n"));
    const std::string log = phone->Log();
    EXPECT_TRUE(ExchangeEnded(log)) << log;
    EXPECT_EQ(log.find("stored block 5"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir + "/numbers.txt"));
  }
}

// SIGTERM during a read leaves no FILE; a second signal ends at once, and
// the next command on that telephone works at its first try.
TEST(BatchCommands, InterruptedReadWritesNothingAndASecondSignalEndsAtOnce) {
  auto phone = StartPhone({"--pace"});
  BatchRun run = RunBatch(phone->Directory(), {"read", Port(*phone), "x.cnf"}, [&](pid_t pid) {
    ASSERT_TRUE(LogShows(*phone, "test mode"));
    usleep(1500000);
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(phone->Directory() + "/x.cnf"));
  EXPECT_TRUE(LogShows(*phone, "exchange ended", 2000)) << phone->Log();

  struct Case {
    const char* name;
    Words command;
  };
  const Case cases[] = {
      {"read", {"read", Port(*phone), "x.cnf"}},
      {"program", {"program", Port(*phone), "--no-texts", "x.sav"}},
  };
  std::ofstream(phone->Directory() + "/x.sav", std::ios::binary)
      << "7402DAATAP1AU*U*" + std::string(77 + 1104, '\0');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double secondAt = 0;
    const auto start = SteadyClock::now();
    run = RunBatch(phone->Directory(), c.command, [&](pid_t pid) {
      ASSERT_TRUE(LogShows(*phone, "test mode\n", 5000));
      usleep(1500000);
      kill(pid, SIGHUP);
      usleep(100000);
      kill(pid, SIGINT);
      secondAt = std::chrono::duration<double>(SteadyClock::now() - start).count();
    });
    EXPECT_EQ(run.status, 128 + SIGHUP);
    EXPECT_LT(run.seconds - secondAt, 1.0);
    EXPECT_FALSE(std::filesystem::exists(phone->Directory() + "/x.cnf"));
    const BatchRun esn = RunBatch(phone->Directory(), {"esn", Port(*phone)});
    EXPECT_EQ(esn.status, 0) << esn.err;
    EXPECT_EQ(esn.out, "82/61/03/45729\n");
  }
}

// The first child process of `parent`, or -1 when it has none (yet).
pid_t ChildOf(pid_t parent, int timeoutMs = 5000) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (SteadyClock::now() < deadline) {
    std::istringstream children(ReadFile("/proc/" + std::to_string(parent) + "/task/" +
                                         std::to_string(parent) + "/children"));
    pid_t child = -1;
    if (children >> child) return child;
    usleep(10000);
  }
  return -1;
}

// A holder killed outright cannot take its exclusive mark off the device;
// the next command finds the mark without a lock and takes the device.
TEST(BatchCommands, TheDeviceOfAKilledHolderServesTheNextCommand) {
  if (geteuid() != 0) GTEST_SKIP() << "only root opens a device that carries an exclusive mark";
  {
    SCOPED_TRACE("a batch worker killed mid-read");
    auto phone = StartPhone({"--pace"});
    const BatchRun killed =
        RunBatch(phone->Directory(), {"read", Port(*phone), "x.sav"}, [&](pid_t pid) {
          ASSERT_TRUE(LogShows(*phone, "test mode"));
          usleep(500000);
          const pid_t worker = ChildOf(pid);
          ASSERT_GT(worker, 0);
          kill(worker, SIGKILL);
        });
    EXPECT_NE(killed.status, 0);
    const BatchRun esn = RunBatch(phone->Directory(), {"esn", Port(*phone)});
    EXPECT_EQ(esn.status, 0) << esn.err;
    EXPECT_EQ(esn.out, "82/61/03/45729\n");
  }
  {
    SCOPED_TRACE("the full-screen program killed");
    ProgramRun run({});
    ASSERT_TRUE(run.WaitResting());
    ASSERT_TRUE(run.HoldsLine());
    kill(run.Terminal().Pid(), SIGKILL);
    EXPECT_EQ(run.Terminal().WaitExit(5000), 128 + SIGKILL);
    const BatchRun esn =
        RunBatch(run.Phone().Directory(), {"esn", "--port=" + run.Phone().SlavePath()});
    EXPECT_EQ(esn.status, 0) << esn.err;
    EXPECT_EQ(esn.out, "82/61/03/45729\n");
  }
}

// A process that has ended: gone, or a zombie its new parent has not reaped.
bool Ended(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name = stat.rfind(')');
  return name == std::string::npos || stat.compare(name + 2, 1, "Z") == 0;
}

// The seconds from a trace's first line to its last: how long the
// exchanges took, start-up and exit left out; -1 without two lines.
double TracedSeconds(const std::string& trace) {
  const std::size_t lastLine = trace.rfind('\n', trace.size() >= 2 ? trace.size() - 2 : 0);
  if (trace.empty() || lastLine == std::string::npos) return -1;
  const double firstMs = std::strtod(trace.c_str(), nullptr);
  const double lastMs = std::strtod(trace.c_str() + lastLine + 1, nullptr);
  return (lastMs - firstMs) / 1000;
}

// A telephone that sends nothing but display pauses ends the exchange with
// that reason within the bound of the pauses, answering or not. The bound
// is the program's on the exchange, so the exchange's own span is timed
// from the trace: how long a loaded machine takes to start the program is
// no part of it.
TEST(BatchCommands, AFloodOfDisplayPausesEndsTheExchange) {
  struct Case {
    Words phone;
    double mostSeconds;
  };
  // The silent one overruns the first wait; the answering one gets as far
  // as its own pauses let it (the exchange's time-outs come to about 15 s)
  // and overruns a later wait (time to spare for a loaded machine).
  const Case cases[] = {{{"--fault", "silent", "--pause-stream"}, 12.0},
                        {{"--pause-stream"}, 30.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone.front());
    auto phone = StartPhone(c.phone);
    const BatchRun run = RunBatch(phone->Directory(), {"esn", Port(*phone), "--trace=flood.log"});
    EXPECT_EQ(run.status, 6);
    EXPECT_NE(run.err.find("(the telephone sent display pauses for more than 10 s)"),
              std::string::npos)
        << run.err;
    const std::string trace = ReadFile(phone->Directory() + "/flood.log");
    const double seconds = TracedSeconds(trace);
    // Four pauses of 2.5 s are waited out, the fifth is one too many.
    EXPECT_GT(seconds, 9.9) << trace;
    EXPECT_LT(seconds, c.mostSeconds) << trace;
  }
}

// kill -9 of the command: its worker ends within two seconds, whether in a
// frame or in a flood of pauses, and the next command takes the port.
TEST(BatchCommands, AKilledCommandTakesItsWorkersWithIt) {
  struct Case {
    const char* name;
    Words phone;
    Words command;
    int nextStatus;  // of esn on the same port afterwards
  };
  const Case cases[] = {
      {"mid-read", {"--pace"}, {"read", "x.sav"}, 0},
      {"in a flood of pauses", {"--fault", "silent", "--pause-stream"}, {"esn"}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto phone = StartPhone(c.phone);
    Words arguments = {c.command.front(), Port(*phone)};
    arguments.insert(arguments.end(), c.command.begin() + 1, c.command.end());
    double endedAfter = -1;
    RunBatch(phone->Directory(), arguments, [&](pid_t pid) {
      const pid_t worker = ChildOf(pid);
      ASSERT_GT(worker, 0);
      usleep(2500000);
      kill(pid, SIGKILL);
      const auto killed = SteadyClock::now();
      while (!Ended(worker) && SteadyClock::now() - killed < std::chrono::seconds(10)) {
        usleep(10000);
      }
      endedAfter = std::chrono::duration<double>(SteadyClock::now() - killed).count();
    });
    EXPECT_GE(endedAfter, 0.0);
    EXPECT_LT(endedAfter, 2.0);
    const BatchRun esn = RunBatch(phone->Directory(), {"esn", Port(*phone)});
    EXPECT_EQ(esn.status, c.nextStatus) << esn.err;
  }
}

// The service log on a disk that fills up: the record the disk takes only
// part of is taken back and said, and every record logged reads back whole.
TEST(BatchCommands, AFullDiskLosesNoLoggedRecord) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TemporaryDirectory scratch("type7402-fulldisk");
  const std::string state = scratch.Path() + "/state";
  std::filesystem::create_directory(state);
  if (std::system(("mount -t tmpfs -o size=64k tmpfs " + state + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  // Unmounted and the environment put back however the test ends.
  struct Mounted {
    std::string path;
    ~Mounted() {
      unsetenv("XDG_STATE_HOME");
      if (std::system(("umount " + path).c_str()) != 0) ADD_FAILURE() << "umount " << path;
    }
  } mounted{state};
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  const std::string log = state + "/type7402/service.log";
  auto phone = StartPhone();
  const auto esn = [&] { return RunBatch(phone->Directory(), {"esn", Port(*phone)}); };
  const auto logFailure = [](const BatchRun& run) {
    return run.err.find("type7402: service log: ") != std::string::npos;
  };

  BatchRun run = esn();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string record = ReadFile(log);
  ASSERT_FALSE(record.empty());
  // Whole records up to less than one record short of a page's end, then
  // every other page of the disk filled: the next record fits only in part.
  constexpr std::size_t kPage = 4096;
  std::size_t logged = 1;
  {
    std::ofstream out(log, std::ios::app | std::ios::binary);
    for (std::size_t size = record.size(); kPage - size % kPage >= record.size();
         size += record.size()) {
      out << record;
      ++logged;
    }
  }
  const std::string before = ReadFile(log);
  {
    std::ofstream filler(state + "/filler", std::ios::binary);
    const std::string page(kPage, 'x');
    while (filler << page && filler.flush()) {
    }
  }
  run = esn();
  EXPECT_EQ(run.status, 0) << "the log changes no status";
  EXPECT_TRUE(logFailure(run)) << run.err;
  EXPECT_EQ(ReadFile(log), before) << "the part that was written is taken back";

  std::filesystem::remove(state + "/filler");
  run = esn();
  EXPECT_FALSE(logFailure(run)) << run.err;
  ++logged;
  const std::string after = ReadFile(log);
  std::istringstream lines(after);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(line.starts_with("{\"time\":") && line.ends_with("}")) << line;
  }
  EXPECT_EQ(count, logged);
  const BatchRun listed = RunBatch(phone->Directory(), {"log", "--json"});
  EXPECT_EQ(listed.out, after);
}

// The adapter pulled half a second into a read (test mode, the type query)
// and three seconds in (Customer Data under way): the device is named as
// gone, never the telephone as the wrong one.
TEST(BatchCommands, ADeviceThatGoesAwayIsNamed) {
  const std::vector<std::string> moments = {"500", "3000"};
  std::vector<std::unique_ptr<PhoneProcess>> phones;
  for (const std::string& ms : moments)
    phones.push_back(StartPhone({"--pace", "--hang-up-after", ms}));
  // Side by side: each waits out the time-outs of the exchange it lost.
  std::vector<BatchRun> runs(moments.size());
  std::vector<std::thread> reads;
  for (std::size_t i = 0; i < moments.size(); ++i) {
    reads.emplace_back([&, i] {
      runs[i] = RunBatch(phones[i]->Directory(), {"read", Port(*phones[i]), "x.sav"});
    });
  }
  for (std::thread& read : reads) read.join();
  for (std::size_t i = 0; i < moments.size(); ++i) {
    SCOPED_TRACE("unplugged after " + moments[i] + " ms");
    const BatchRun& run = runs[i];
    const std::string device = phones[i]->SlavePath();
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("type7402: " + device + ": ")) << run.err;
    EXPECT_TRUE(run.err.ends_with(" (" + device + " went away (unplugged?))\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.find("does not work"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(phones[i]->Directory() + "/x.sav"));
    EXPECT_NE(phones[i]->Log().find("hung up"), std::string::npos);
  }
}

// On a terminal the progress block shows each port's caption, frames and
// seconds left, and is erased before the end.
TEST(BatchCommands, ProgressOnATerminalOnly) {
  auto phone = StartPhone({"--write-config", "TYPE7402.CNF"});
  int master = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(phone->Directory().c_str()) != 0) _exit(126);
    const int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    execl(TYPE7402_PROGRAM, TYPE7402_PROGRAM, "program", Port(*phone).c_str(), "TYPE7402.CNF",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string device = phone->SlavePath();
  std::string screen;
  char buffer[4096];
  bool held = false;
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
    screen.append(buffer, n);
    if (!held && screen.find(device + ": starting") != std::string::npos) {
      // The command held up, as on a loaded machine, while the port's
      // process goes on: its reports then come in together.
      held = true;
      kill(pid, SIGSTOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      kill(pid, SIGCONT);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Each area shows its first report and its last, however they came.
  for (const std::string& shown :
       {device + ": starting", device + ": Writing Customer Data 0/1, ",
        device + ": Writing Customer Data 1/1, ", device + ": Writing Country Data 0/4, ",
        device + ": Writing Country Data 4/4, ", device + ": Writing Alternative Texts 0/4, ",
        device + ": Writing Alternative Texts 4/4, ", std::string(" s left")}) {
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  }
  EXPECT_TRUE(screen.ends_with("\r\x1b[J")) << screen.substr(screen.size() - 40);
  EXPECT_EQ(ReadFile(phone->Directory() + "/.out"), "");
}

// With stdout and stderr on one terminal, every result line comes out whole:
// the progress block is gone before a line is written where it stood.
TEST(BatchCommands, ResultLinesOnTheProgressTerminalAreWhole) {
  auto first = StartPhone({"--write-config", "TYPE7402.CNF"});
  auto second = StartPhone();
  const std::string one = first->SlavePath();
  const std::string two = second->SlavePath();
  const struct {
    Words arguments;
    Words lines;
  } cases[] = {
      {{"esn", Port(*first)}, {"82/61/03/45729"}},
      {{"esn", Port(*first), Port(*second)}, {one + ": 82/61/03/45729", two + ": 82/61/03/45729"}},
      {{"compare", Port(*first), "TYPE7402.CNF"},
       {"Customer Data match", "Country Data match", "Alter. Texts match"}},
  };
  for (const auto& [arguments, lines] : cases) {
    SCOPED_TRACE(arguments[0] + " " + std::to_string(arguments.size()));
    TerminalDriver terminal(TYPE7402_PROGRAM, arguments, first->Directory());
    ASSERT_EQ(terminal.WaitExit(60000), 0) << terminal.Output();
    terminal.Pump(100);
    Words shown = terminal.ScrolledOff();
    std::istringstream screen(terminal.Screen());
    for (std::string row; std::getline(screen, row);) {
      row.erase(row.find_last_not_of(' ') + 1);
      if (!row.empty()) shown.push_back(row);
    }
    EXPECT_EQ(shown, lines) << terminal.Output();
  }
}

}  // namespace

namespace {

// Forty ports in a terminal of 24 rows: the progress block keeps to 23
// lines, the last counting the ports not shown, and none of its lines ends
// up in the scrollback; only the ports' own lines scroll away.
TEST(BatchCommands, AProgressBlockOfManyPortsFitsTheTerminal) {
  constexpr int kPorts = 40;
  constexpr int kRows = 24;
  // Lines that stay silent: each port waits out the test-mode request.
  std::vector<int> masters;
  std::vector<int> slaves;
  Words arguments = {"esn"};
  for (int i = 0; i < kPorts; ++i) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    masters.push_back(master);
    slaves.push_back(slave);
    arguments.push_back(std::string("--port=") + name);
  }
  TemporaryDirectory work("type7402-batch");
  TerminalDriver terminal(TYPE7402_PROGRAM, arguments, work.Path(), {}, {}, kRows);
  ASSERT_TRUE(terminal.WaitForText("more ports", 10000)) << terminal.Screen();
  EXPECT_NE(
      terminal.Screen().find("... and " + std::to_string(kPorts - (kRows - 2)) + " more ports"),
      std::string::npos)
      << terminal.Screen();
  EXPECT_EQ(terminal.WaitExit(60000), 4);
  terminal.Pump(200);
  int failures = 0;
  for (const std::string& line : terminal.ScrolledOff()) {
    // The block's lines are "/dev/pts/N: starting" and the like.
    EXPECT_FALSE(line.starts_with("/dev/") || line.starts_with("... and")) << line;
    if (line.find(": No response from mobile telephone.") != std::string::npos) ++failures;
  }
  EXPECT_GT(failures, 0) << "the ports' lines scroll away as they come";
  for (std::size_t i = 0; i < masters.size(); ++i) {
    close(masters[i]);
    close(slaves[i]);
  }
}

}  // namespace

namespace {

// A program at 600 baud, as a terminal shows it: the seconds left count
// every area still to come, so from one redraw to the next they never rise
// by more than the second a rounding may add.
TEST(BatchCommands, AProgramsEstimateFallsAt600Baud) {
  auto phone = StartPhone({"--pace"});
  // Customer Data and Country record 0 (its byte 0 of Customer Data is 12).
  std::string config = "7402CONFGP1AU*U*" + std::string(77, '\x21') + std::string(1104, '\0') +
                       std::string(720, '\x33');
  config[16] = 12;
  for (int r = 0; r < 8; ++r) config[16 + 77 + 138 * r] = static_cast<char>(r);
  std::ofstream(phone->Directory() + "/P.CNF", std::ios::binary) << config;
  TerminalDriver terminal(TYPE7402_PROGRAM, {"program", Port(*phone), "--no-texts", "P.CNF"},
                          phone->Directory());
  EXPECT_EQ(terminal.WaitExit(60000), 0);
  // Every state of the port's line the program drew, in order.
  const std::string& output = terminal.Output();
  const std::string marker = phone->SlavePath() + ": Writing ";
  std::vector<std::string> captions;
  std::vector<int> seconds;
  for (std::size_t at = output.find(marker); at != std::string::npos;
       at = output.find(marker, at + 1)) {
    const std::size_t comma = output.find(", ", at);
    const std::size_t left = output.find(" s left", at);
    if (comma == std::string::npos || left == std::string::npos) break;
    captions.push_back(output.substr(at + marker.size(), comma - at - marker.size()));
    seconds.push_back(std::stoi(output.substr(comma + 2, left - comma - 2)));
  }
  ASSERT_GE(seconds.size(), 5u) << output;
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Country Data 0/2"), captions.end());
  for (std::size_t i = 1; i < seconds.size(); ++i) {
    EXPECT_LE(seconds[i], seconds[i - 1] + 1) << captions[i - 1] << " then " << captions[i];
  }
  EXPECT_GE(seconds.front(), 7) << "Customer Data and a record: 442 bytes at 60 a second";
}

}  // namespace

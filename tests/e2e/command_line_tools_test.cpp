// The command-line tools of both programs run as installed: help, version,
// the port list and the file dump, with their outputs and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Starts the installed programs as child processes and compares their exit status, standard output
// and standard error with literal expectations. RunTool does the starting: it forks, gives the
// child one pipe for each output stream, reads both to their end through Drain, reaps the child
// and returns a Finished. Lines then cuts the output up where a test checks it line by line. A
// status of -1 means no child was started. The tests share no state, and the one that needs files
// makes its own directory under /tmp and removes it.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// Takes over the descriptor: it reads until end of file or a read error, then closes it, so the
// caller must not use it again.
std::string Drain(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  // The count from read is passed on to append, so zero bytes in the output are kept and nothing
  // stale from the buffer is added.
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
    text.append(buffer.data(), static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Runs the program with `arguments`, stdin closed; stderr is read after
// stdout, which is enough for outputs as small as these.
Finished RunTool(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory = ".") {
  int out[2];
  int err[2];
  // The default result keeps status -1, which no test expects, so a failed pipe cannot pass for a
  // finished run.
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    close(STDIN_FILENO);
    // The change of directory comes before execv, which searches no PATH: a relative program path
    // would be resolved against the new directory. _exit leaves without running the exit handlers
    // or flushing the stdio buffers copied from the test process. 126 and 127 tell a failed chdir
    // from a failed exec.
    if (chdir(directory.c_str()) != 0) _exit(126);
    // execv wants pointers to non-const char but does not change the strings. They belong to the
    // caller's arguments and stay valid until the new program replaces this image.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must give up its write ends before draining: while one is open, read never reports
  // end of file and Drain would wait forever.
  close(out[1]);
  close(err[1]);
  Finished finished;
  finished.out = Drain(out[0]);
  finished.err = Drain(err[0]);
  int status = 0;
  // Reaped only after both pipes are drained, since a child blocked on a full pipe would never
  // exit.
  waitpid(pid, &status, 0);
  // Death by a signal is mapped above the statuses expected here: signal 11 gives 139.
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return finished;
}

// The newline is dropped but a carriage return stays. A last line without a newline still counts,
// and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandLineTools, HelpNamesEveryOptionSwitchAndCommandInEightyColumns) {
  const Finished help = RunTool(TYPE7402_PROGRAM, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // The spaces are part of the match: "/M " does not match inside a longer word, and "  read "
  // wants the command set off by two spaces, not the word in a sentence.
  for (const char* word : {"/com1",         "/com2",         "/Dnn",
                           "/M ",           "/E ",           "/nm",
                           "/Quorum",       "--com1=DEVICE", "--com2=DEVICE",
                           "--demo",        "--trace=FILE",  "--list-ports",
                           "--dump",        "--help",        "--version",
                           "  read ",       "  program ",    "  compare ",
                           "  esn ",        "  export ",     "  import ",
                           "  clear ",      "--port=DEVICE", "--delay=NN",
                           "--yes",         "Exit status:",  "128+n",
                           "TYPE7402.MNU",  "TYPE7402.EDT",  "TYPE7402.CNF",
                           "type7402/demo", "--config=FILE", "--config-example",
                           "--diff A B",    "--json",        "--esn",
                           "--no-log",      "  log ",        "com1 = DEVICE",
                           "com2 = DEVICE", "delay = NN",    "trace = DIR",
                           "log = on|off",  "[bench]",       "ports = DEVICE"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  // The width is counted in bytes, so a character of several bytes in UTF-8 counts more than once.
  for (const std::string& line : Lines(help.out)) EXPECT_LE(line.size(), 80u) << line;

  const Finished phone = RunTool(TYPE7402_PHONE_PROGRAM, {"--help"});
  EXPECT_EQ(phone.status, 0);
  for (const char* word : {"--link PATH",
                           "--device PATH",
                           "--state FILE",
                           "--type 5|6",
                           "--fault NAME",
                           "--pace",
                           "--write-config FILE",
                           "--exit-on-hangup",
                           "--quiet-display",
                           "--version",
                           "silent",
                           "wrong-type",
                           "no-handshake-ack",
                           "bad-checksum",
                           "no-frame-ack",
                           "cut-frame",
                           "garbage",
                           "oversize",
                           "bad-slot",
                           "entry-zero",
                           "entry-over-99",
                           "long-number",
                           "no-esn-answer"}) {
    EXPECT_NE(phone.out.find(word), std::string::npos) << word;
  }
  for (const std::string& line : Lines(phone.out)) EXPECT_LE(line.size(), 80u) << line;
}

// The four command lines (the program, its commands, log and the virtual
// telephone) read options alike: a value joined or as the next parameter,
// no abbreviation, and one refusal line of the same shape, status 2.
TEST(CommandLineTools, EveryCommandLineReadsOptionsAlike) {
  const std::string program = TYPE7402_PROGRAM;
  const std::string phone = TYPE7402_PHONE_PROGRAM;
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Where --version follows an option with its value, status 0 shows that the value was consumed
  // and not taken for a stray parameter. A log query without a match is also status 0, though its
  // sentence goes to standard error.
  const Case cases[] = {
      {program, {"--trace"}, 2, "type7402: --trace needs a file (try --help)\n"},
      {program, {"--vers"}, 2, "type7402: unknown option --vers (try --help)\n"},
      {program, {"--com1", "/dev/null", "--version"}, 0, ""},
      {program, {"esn", "--port"}, 2, "type7402: --port needs a device (try --help)\n"},
      {program,
       {"esn", "--por=/dev/null"},
       2,
       "type7402: unknown option --por for esn (try --help)\n"},
      {program, {"esn", "--port", "/nonexistent/tty", "--delay", "05", "--no-log"}, 3, ""},
      {program, {"esn", "--port=/nonexistent/tty", "--delay=05", "--no-log"}, 3, ""},
      {program,
       {"log", "--since"},
       2,
       "type7402: --since needs a date, YYYY-MM-DD or RFC 3339 (try --help)\n"},
      {program, {"log", "--js"}, 2, "type7402: unknown option --js for log (try --help)\n"},
      {program,
       {"log", "--esn", "000", "--since", "2000-01-01"},
       0,
       "type7402: service log: no operation matches --esn=000 --since=2000-01-01\n"},
      {program,
       {"log", "--esn=000", "--since=2000-01-01"},
       0,
       "type7402: service log: no operation matches --esn=000 --since=2000-01-01\n"},
      {phone, {"--link"}, 2, "type7402-phone: --link needs a path (try --help)\n"},
      {phone, {"--lin=/tmp/x"}, 2, "type7402-phone: unknown option --lin (try --help)\n"},
      {phone, {"--link=/nonexistent/x", "--version"}, 0, ""},
      {phone, {"--link", "/nonexistent/x", "--version"}, 0, ""},
  };
  for (const Case& c : cases) {
    // The first and last arguments label a failure; a case with one argument shows it twice, as
    // "--trace --trace".
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const Finished run = RunTool(c.tool, c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // A port that does not open says so in its own words; the rest are exact.
    if (c.status != 3) {
      EXPECT_EQ(run.err, c.err);
    }
  }
}

TEST(CommandLineTools, VersionOfBothPrograms) {
  const Finished program = RunTool(TYPE7402_PROGRAM, {"--version"});
  const Finished phone = RunTool(TYPE7402_PHONE_PROGRAM, {"--version"});
  EXPECT_EQ(program.status, 0);
  EXPECT_EQ(phone.status, 0);
  EXPECT_TRUE(program.out.starts_with("type7402 ")) << program.out;
  // The version is not written down here: what follows the nine characters "type7402 " must also
  // follow the phone's name, up to the final newline.
  EXPECT_EQ(phone.out, "type7402-phone " + program.out.substr(std::string("type7402 ").size()));
}

TEST(CommandLineTools, ListPortsGivesAHeaderAndFiveFieldsALineOrOneSentence) {
  const Finished list = RunTool(TYPE7402_PROGRAM, {"--list-ports", "/M"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.err, "");
  const std::vector<std::string> lines = Lines(list.out);
  ASSERT_FALSE(lines.empty());
  // The result depends on the machine: without serial devices the sentence must stand alone, with
  // no header.
  if (lines.front().starts_with("No serial device found")) {
    EXPECT_EQ(lines.size(), 1u);
    return;
  }
  EXPECT_EQ(lines.front(), "device\tby-id\tdriver\tusb\taccess");
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("/dev/tty") || line == lines.front()) << line;
    // Four tabs make five fields, so an empty field must still keep its tab. The header is held to
    // the same count.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
  }
}

TEST(CommandLineTools, DumpExitStatusSaysWhetherTheProgramWouldTakeTheFile) {
  // mkdtemp writes the unique name over the six X's, so the pattern has to be a writable array.
  char pattern[] = "/tmp/type7402_dump_e2eXXXXXX";
  const std::string directory = mkdtemp(pattern);
  // A path holding "/M" and "/D05": a dump looks for no DOS switch.
  const std::string folder = directory + "/M/D05";
  std::filesystem::create_directories(folder);
  // Each temporary stream is closed at the end of its statement, so the file is complete before
  // the tool runs. This record is 14 bytes with its line end, the figure expected in the dump
  // below.
  std::ofstream(folder + "/numbers.txt") << "01 ALICE 123\r\n";
  std::ofstream(folder + "/bad.txt") << "ALICE\r\n";
  // Only the 16-byte heading of a station file, so reading the data after it must fail.
  std::ofstream(folder + "/short.sav") << "7402DAATAP1AU*U*";

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Status 0 is a file that was taken, 1 one that was opened but refused, 2 one that could not be
  // opened or a missing parameter.
  const Case cases[] = {
      {{"--dump", folder + "/numbers.txt"}, 0, ""},
      {{"--dump=" + folder + "/bad.txt"},
       1,
       "type7402: " + folder + "/bad.txt: Error in LOAD file.\n"},
      {{"--dump", folder + "/short.sav"},
       1,
       "type7402: " + folder + "/short.sav: Read from LOAD file failed.\n"},
      {{"--dump", folder + "/none.cnf"},
       2,
       "type7402: " + folder +
           "/none.cnf: Unable to open LOAD file. (No such file or directory)\n"},
      {{"--dump"}, 2, "type7402: --dump needs a file (try --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const Finished dump = RunTool(TYPE7402_PROGRAM, c.arguments);
    EXPECT_EQ(dump.status, c.status);
    EXPECT_EQ(dump.err, c.err);
  }
  // Run inside the folder, where the file is named numbers.txt: the upper-case name must still
  // find it, and the heading repeats the name as typed.
  EXPECT_EQ(RunTool(TYPE7402_PROGRAM, {"--dump", "NUMBERS.TXT"}, folder).out,
            "NUMBERS.TXT: short-number file\n\nentry  name      number\n    1  ALICE     123\n"
            "1 records, 14 of the 4356 bytes of the transfer\n");
  // The checks above are all EXPECT, which do not return early, so a failed one still leads to
  // this cleanup.
  std::filesystem::remove_all(directory);
}

}  // namespace

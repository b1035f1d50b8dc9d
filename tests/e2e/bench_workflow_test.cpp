// The bench workflow against the virtual telephone: the configuration file
// in a temporary XDG_CONFIG_HOME, the listed differences, JSON for scripts
// and the service log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "phone_process.h"
#include "platform/time/wall_clock.h"
#include "program_run.h"
#include "shell/service_log/json_value.h"

namespace {

using Words = std::vector<std::string>;

struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// A technician's home of its own: configuration and state directories that
// no other test and no real user shares.
class BenchHome {
 public:
  BenchHome() {
    std::filesystem::create_directories(ConfigDirectory());
    std::filesystem::create_directories(StateHome());
  }
  std::string ConfigDirectory() const { return home.Path() + "/config/type7402"; }
  std::string StateHome() const { return home.Path() + "/state"; }
  void Configure(const std::string& text) const {
    std::ofstream(ConfigDirectory() + "/config") << text;
  }

  // The program run in `directory` with this home; stdin /dev/null, stdout
  // and stderr captured.
  ProgramResult Program(const std::string& directory, const Words& arguments) const {
    const std::string outPath = home.Path() + "/.out";
    const std::string errPath = home.Path() + "/.err";
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
      setenv("XDG_STATE_HOME", StateHome().c_str(), 1);
      std::vector<char*> argv = {const_cast<char*>(TYPE7402_PROGRAM)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      alarm(60);
      ExecCaptured(directory, outPath, errPath, argv.data());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramResult run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
  }

 private:
  TemporaryDirectory home{"type7402-home"};
};

std::unique_ptr<PhoneProcess> StartPhone(Words options = {}) {
  auto phone = std::make_unique<PhoneProcess>(std::move(options), std::string(), false);
  EXPECT_FALSE(phone->SlavePath().empty());
  return phone;
}

TEST(BenchWorkflow, TheBenchPortsOfTheConfigurationServeACommandWithoutPort) {
  BenchHome home;
  auto first = StartPhone();
  auto second = StartPhone();
  TemporaryDirectory traces("type7402-traces");
  home.Configure("delay = 00\ntrace = " + traces.Path() + "\nlog = off\n[bench]\nports = " +
                 first->SlavePath() + "\n  " + second->SlavePath() + "\n");
  ProgramResult run = home.Program(first->Directory(), {"esn"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            first->SlavePath() + ": 82/61/03/45729\n" + second->SlavePath() + ": 82/61/03/45729\n");
  // One trace of the run, named by its start and its ports.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(traces.Path())) {
    names.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(names.size(), 1U);
  const std::string ports = std::filesystem::path(first->SlavePath()).filename().string() + "+" +
                            std::filesystem::path(second->SlavePath()).filename().string();
  EXPECT_TRUE(names[0].ends_with("-" + ports + ".trace")) << names[0];
  EXPECT_EQ(names[0].size(), std::string("20270102-080135-").size() + ports.size() + 6);
}

TEST(BenchWorkflow, ARefusedConfigurationStopsEveryRunWithItsLine) {
  BenchHome home;
  TemporaryDirectory work("type7402-work");
  const std::string file = home.ConfigDirectory() + "/config";
  home.Configure("com1 = /dev/ttyUSB0\nspeed = 600\n");
  for (const Words& command : {Words{"esn", "--port=/dev/null"}, Words{"/com1"}}) {
    SCOPED_TRACE(command.front());
    const ProgramResult run = home.Program(work.Path(), command);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "type7402: " + file + ":2: unknown key speed\n");
    EXPECT_EQ(run.out, "");
  }
  // --help and the example are had whatever the file holds; --config names
  // another file.
  EXPECT_EQ(home.Program(work.Path(), {"--help"}).status, 0);
  const ProgramResult example = home.Program(work.Path(), {"--config-example"});
  EXPECT_EQ(example.status, 0);
  EXPECT_NE(example.out.find("[bench]"), std::string::npos);
  const ProgramResult named =
      home.Program(work.Path(), {"esn", "--config=nowhere", "--port=/dev/null"});
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.err, "type7402: nowhere:0: No such file or directory\n");
}

std::string Hex(char byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned char>(byte));
  return text;
}

TEST(BenchWorkflow, EveryDifferenceListedByCompareAndByDiff) {
  BenchHome home;
  auto phone = StartPhone({"--write-config", "TYPE7402.CNF"});
  const std::string dir = phone->Directory();
  const std::string port = "--port=" + phone->SlavePath();
  ProgramResult run = home.Program(dir, {"read", port, "Station.sav"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string station = ReadFile(dir + "/Station.sav");
  std::string other = station;
  // Country Data byte 5 of the record in slot 1, which the telephone uses.
  other[93 + 5] = static_cast<char>(other[93 + 5] ^ 0x21);
  std::ofstream(dir + "/other.sav", std::ios::binary) << other;

  run = home.Program(dir, {"compare", port, "--list", "other.sav"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            "Customer Data match\nCountry Data failed\nAlter. Texts match\n"
            "Country record 1 byte 5: memory " +
                Hex(other[98]) + ", telephone " + Hex(station[98]) + "\n");
  // For a script the same list, with the count.
  run = home.Program(dir, {"compare", port, "--list", "--json", "other.sav"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::optional<type7402::Json> record = type7402::ParseJson(run.out);
  ASSERT_TRUE(record) << run.out;
  ASSERT_NE(type7402::JsonMember(*record, "difference_list"), nullptr) << run.out;
  EXPECT_EQ(type7402::JsonLine(*type7402::JsonMember(*record, "differences")), "1");
  EXPECT_EQ(type7402::JsonLine(*type7402::JsonMember(*record, "difference_list")),
            "[{\"area\":\"country_data\",\"record\":1,\"byte\":5,\"memory\":" +
                std::to_string(static_cast<unsigned char>(other[98])) +
                ",\"telephone\":" + std::to_string(static_cast<unsigned char>(station[98])) + "}]");
  run = home.Program(dir, {"compare", port, "--json", "other.sav"});
  record = type7402::ParseJson(run.out);
  ASSERT_TRUE(record) << run.out;
  EXPECT_EQ(type7402::JsonMember(*record, "difference_list"), nullptr) << run.out;

  run = home.Program(dir, {"--diff", "Station.sav", "other.sav"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            "Customer Data match\nCountry Data failed\n"
            "Country record 1 byte 5: first " +
                Hex(station[98]) + ", second " + Hex(other[98]) + "\n");
  EXPECT_EQ(home.Program(dir, {"--diff", "Station.sav", "Station.sav"}).status, 0);
  run = home.Program(dir, {"--diff", "Station.sav", "none.sav"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
}

// The lines of a JSON Lines text, each parsed; a line that is not JSON
// fails the test.
std::vector<type7402::Json> JsonLines(const std::string& text) {
  std::vector<type7402::Json> values;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    std::optional<type7402::Json> value = type7402::ParseJson(line);
    EXPECT_TRUE(value) << line;
    if (value) values.push_back(*value);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return values;
}

std::string Text(const type7402::Json& record, const char* name) {
  const type7402::Json* member = type7402::JsonMember(record, name);
  if (member == nullptr || !member->is_string()) return "(none)";
  return member->get<std::string>();
}

std::int64_t Number(const type7402::Json& record, const char* name) {
  const type7402::Json* member = type7402::JsonMember(record, name);
  return member != nullptr && member->is_number_integer() ? member->get<std::int64_t>() : -1;
}

TEST(BenchWorkflow, JsonForScriptsAndTheServiceLogOfEveryPort) {
  BenchHome home;
  auto first = StartPhone({"--write-config", "TYPE7402.CNF"});
  auto second = StartPhone();
  const std::string dir = first->Directory();
  const std::string missing = dir + "/no-such-port";
  // --esn reads the ESN before the operation, so that the log knows which
  // telephone was programmed.
  ProgramResult run =
      home.Program(dir, {"program", "--json", "--esn", "--port=" + first->SlavePath(),
                         "--port=" + second->SlavePath(), "--port=" + missing, "TYPE7402.CNF"});
  EXPECT_EQ(run.status, 3) << run.err;
  const std::vector<type7402::Json> objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 3U) << run.out;
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Text(objects[i], "command"), "program");
    EXPECT_EQ(Number(objects[i], "status"), 0);
    EXPECT_EQ(Text(objects[i], "esn"), "82/61/03/45729");
    EXPECT_TRUE(type7402::JsonMember(objects[i], "message")->is_null());
  }
  EXPECT_EQ(Text(objects[0], "device"), first->SlavePath());
  EXPECT_EQ(Text(objects[2], "device"), missing);
  EXPECT_EQ(Number(objects[2], "status"), 3);
  EXPECT_EQ(Text(objects[2], "reason"), "No such file or directory");
  EXPECT_NE(run.err.find(missing), std::string::npos) << "stderr is as without --json";

  // A compare that fails, without --json: its lines on stdout, its record in the log.
  std::string station = ReadFile(dir + "/TYPE7402.CNF");
  station[16 + 77 + 3] = static_cast<char>(station[16 + 77 + 3] ^ 1);
  std::ofstream(dir + "/other.cnf", std::ios::binary) << station;
  run = home.Program(dir, {"compare", "--list", "--port=" + first->SlavePath(), "other.cnf"});
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  const std::string compared = run.out;

  const std::string logPath = home.StateHome() + "/type7402/service.log";
  struct stat status {};
  ASSERT_EQ(stat(logPath.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  const std::vector<type7402::Json> lines = JsonLines(ReadFile(logPath));
  ASSERT_EQ(lines.size(), 4U);
  for (const type7402::Json& line : lines) {
    EXPECT_TRUE(type7402::ParseRfc3339(Text(line, "time"))) << Text(line, "time");
  }
  EXPECT_EQ(Text(lines[1], "device"), second->SlavePath());
  EXPECT_EQ(Text(lines[1], "esn"), "82/61/03/45729");
  EXPECT_EQ(type7402::JsonLine(*type7402::JsonMember(lines[1], "files")), "[\"TYPE7402.CNF\"]");
  EXPECT_EQ(Text(lines[3], "command"), "compare");
  EXPECT_EQ(Number(lines[3], "status"), 1);
  // As many differences as compare --list listed as bytes after its three
  // verdicts (the programming date is none).
  EXPECT_EQ(Number(lines[3], "differences"),
            std::count(compared.begin(), compared.end(), '\n') - 3 -
                (compared.find("\nprogrammed ") != std::string::npos ? 1 : 0))
      << compared;
  EXPECT_NE(compared.find("Country record 1 byte 3: memory"), std::string::npos) << compared;
  const type7402::Json* verdicts = type7402::JsonMember(lines[3], "verdicts");
  ASSERT_NE(verdicts, nullptr);
  EXPECT_EQ(type7402::JsonLine(*type7402::JsonMember(*verdicts, "country_data")), "false");
  EXPECT_EQ(type7402::JsonLine(*type7402::JsonMember(*verdicts, "alternative_texts")), "true");

  // The log as a table, and what a query selects.
  run = home.Program(dir, {"log", "--esn=82610345729"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
  EXPECT_TRUE(run.out.starts_with("time")) << run.out;
  run = home.Program(dir, {"log", "--json", "--since=2000-01-01"});
  EXPECT_EQ(JsonLines(run.out).size(), 4U);
  run = home.Program(dir, {"log", "--since=2999-01-01"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "type7402: service log: no operation matches --since=2999-01-01\n");

  // --no-log leaves the log as it was.
  run = home.Program(dir, {"esn", "--no-log", "--port=" + missing});
  EXPECT_EQ(JsonLines(ReadFile(logPath)).size(), 4U);
}

TEST(BenchWorkflow, TheFullScreenProgramLogsItsOperations) {
  BenchHome home;
  ProgramRun::Setup setup = WithoutConfigFile();
  setup.environment = {"XDG_STATE_HOME=" + home.StateHome(),
                       "XDG_CONFIG_HOME=" + home.ConfigDirectory()};
  ProgramRun run(setup);
  ASSERT_TRUE(run.Terminal().WaitForText("Unable to open LOAD file.", 10000));
  ASSERT_TRUE(run.Dismiss("Unable to open LOAD file."));
  ASSERT_TRUE(run.RunOperation(keys::kF2)) << run.Terminal().Screen();
  EXPECT_EQ(run.Quit(), 0);
  const std::vector<type7402::Json> lines =
      JsonLines(ReadFile(home.StateHome() + "/type7402/service.log"));
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(Text(lines[0], "command"), "read");
  EXPECT_EQ(Text(lines[0], "device"), run.Phone().SlavePath());
  EXPECT_EQ(Number(lines[0], "status"), 0);
}

// Waits until status-line row 26 of a 30-row terminal matches `pattern`.
bool StatusShows(TerminalDriver& terminal, const std::string& pattern, int timeoutMs) {
  const std::regex wanted(pattern);
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (std::regex_search(terminal.Row(26), wanted)) return true;
    terminal.Pump(20);
  }
  return false;
}

// The telephone's line unplugged (its link removed, the line hung up) and
// plugged in again under the same path: the program opens it again by
// itself, within a second.
TEST(BenchWorkflow, AReplugIsOpenedAgainWithinASecond) {
  TemporaryDirectory links("type7402-replug");
  const std::string link = links.Path() + "/telephone";
  ProgramRun::Setup setup;
  setup.rows = 30;
  setup.phoneOptions = {"--link", link};
  setup.programArguments = {"--com1=" + link};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();
  ASSERT_TRUE(StatusShows(terminal, "^COM1 \\S*telephone open", 5000)) << terminal.Row(26);

  run.Phone().Terminate();
  ASSERT_TRUE(StatusShows(terminal, "^COM1 (\\S*telephone )?lost", 5000)) << terminal.Row(26);
  terminal.Pump(1000);
  EXPECT_TRUE(StatusShows(terminal, "lost", 0)) << "nothing there yet: " << terminal.Row(26);

  PhoneProcess again({"--link", link}, std::string(), false);
  ASSERT_FALSE(again.SlavePath().empty());
  EXPECT_TRUE(StatusShows(terminal, "^COM1 (\\S*telephone )?open  \\S*telephone is back", 1000))
      << terminal.Row(26);
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace

// The bench workflow against the virtual telephone: the configuration file
// in a temporary XDG_CONFIG_HOME, the listed differences, JSON for scripts
// and the service log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "phone_process.h"
#include "program_run.h"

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
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
      setenv("XDG_STATE_HOME", StateHome().c_str(), 1);
      std::vector<char*> argv = {const_cast<char*>(TYPE7402_PROGRAM)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      alarm(60);
      execv(TYPE7402_PROGRAM, argv.data());
      _exit(127);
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
            "Country Data slot 1 byte 5: memory " +
                Hex(other[98]) + ", telephone " + Hex(station[98]) + "\n");

  run = home.Program(dir, {"--diff", "Station.sav", "other.sav"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            "Customer Data match\nCountry Data failed\n"
            "Country Data slot 1 byte 5: first " +
                Hex(station[98]) + ", second " + Hex(other[98]) + "\n");
  EXPECT_EQ(home.Program(dir, {"--diff", "Station.sav", "Station.sav"}).status, 0);
  run = home.Program(dir, {"--diff", "Station.sav", "none.sav"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
}

}  // namespace

/*
 * Tests how a configuration file is found, read and merged with the command line. Most fixture
 * tests write a file into a temporary directory, load it, and compare either the values or the one
 * error line with its path and line number. The plain tests build the configuration in memory. For
 * the full-screen program it becomes the default settings that parsing starts from; for a batch
 * command it becomes options placed ahead of the operator's own.
 */
#include "shell/command_line/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell/command_line/options.h"
#include "support/temporary_directory.h"

namespace type7402 {
namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so the file is closed and complete when the statement ends. Binary
  // mode keeps the bytes as given, and a second call with the same name replaces the content.
  std::string Write(const std::string& content, const std::string& name = "config") {
    const std::string path = directory.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  TemporaryDirectory directory{"type7402-config"};
};

TEST_F(ConfigFileTest, EveryKeyIsRead) {
  // A # or ; starts a comment after a space but not inside a word, so /dev/ttyUSB1#2 keeps its
  // end. The indented line continues the list of ports, and 7001-7002 is expanded to two entries.
  const std::string path = Write(
      "# bench at the back\n"
      "com1 = /dev/serial/by-id/usb-FTDI_A1-if00-port0\n"
      "com2=/dev/ttyUSB1#2 ; the spare\n"
      "delay = 07\n"
      "trace = " +
      directory.Path() +
      "  # into the bench's folder\n"
      "log = off ; for now\n"
      "\n"
      "[bench]\n"
      "ports = /dev/ttyUSB0 /dev/ttyUSB1 # the front\n"
      "   /dev/ttyACM0 rfc2217://bench2:7001-7002\n");
  const ConfigLoad load = LoadConfigFile(path, true);
  ASSERT_EQ(load.error, "");
  const ConfigFile& config = load.config;
  EXPECT_EQ(config.com1, "/dev/serial/by-id/usb-FTDI_A1-if00-port0");
  EXPECT_EQ(config.com2, "/dev/ttyUSB1#2");
  EXPECT_EQ(config.delayFactor, 7);
  EXPECT_EQ(config.traceDirectory, directory.Path());
  EXPECT_EQ(config.serviceLog, false);
  EXPECT_EQ(config.benchPorts,
            (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0",
                                      "rfc2217://bench2:7001", "rfc2217://bench2:7002"}));
}

TEST_F(ConfigFileTest, RefusalsNameTheFileAndLine) {
  struct Case {
    const char* name;
    std::string content;
    std::string expected;  // after "type7402: PATH:"
  };
  const std::string longLine = "com1 = /dev/" + std::string(200, 'x') + "\n";
  const Case cases[] = {
      {"unknown key", "com1 = /dev/ttyS0\nbaud = 9600\n", "2: unknown key baud"},
      {"key of the bench outside it", "ports = /dev/ttyUSB0\n", "1: unknown key ports"},
      {"unknown key in bench", "[bench]\ncom1 = /dev/ttyS0\n", "2: unknown key com1 in [bench]"},
      {"unknown section", "\n[serial]\nspeed = 600\n", "3: unknown section [serial]"},
      {"delay of one digit", "delay = 7\n", "1: delay needs exactly two digits, 00 to 99"},
      {"delay not a number", "delay = ab\n", "1: delay needs exactly two digits, 00 to 99"},
      {"log neither on nor off", "log = yes\n", "1: log is on or off"},
      {"empty device", "com2 =\n", "1: com2 needs a device"},
      {"key twice", "com1 = /dev/a\ncom1 = /dev/b\n", "2: com1 given twice"},
      {"continued single value", "log = on\n  off\n", "2: log given twice"},
      {"port twice", "[bench]\nports = /dev/a /dev/b\n   /dev/a\n", "3: ports names /dev/a twice"},
      {"remote port in a range twice", "[bench]\nports = rfc2217://b:7001-7003 rfc2217://b:7002\n",
       "2: ports names rfc2217://b:7002 twice"},
      {"remote port without a port", "[bench]\nports = /dev/a rfc2217://b\n",
       "2: rfc2217://b names no port: rfc2217://HOST:PORT"},
      {"remote com1 out of range", "com1 = rfc2217://b:0\n",
       "1: rfc2217://b:0: the port 0 is not in 1-65535"},
      {"no equals sign", "com1 /dev/ttyS0\n", "1: neither [SECTION] nor KEY = VALUE"},
      {"open section", "[bench\n", "1: neither [SECTION] nor KEY = VALUE"},
      {"first of two errors", "delay = 1\nfoo = 2\n",
       "1: delay needs exactly two digits, 00 to 99"},
      {"syntax before a bad key", "x\nfoo = 2\n", "1: neither [SECTION] nor KEY = VALUE"},
      {"line too long", "log = on\n" + longLine,
       "2: line longer than 198 characters (continue a list on an indented line)"},
      {"one endless line", std::string(8 << 20, 'x'),
       "1: line longer than 198 characters (continue a list on an indented line)"},
      {"a NUL byte in a value", "log = on\ncom1 = /dev/tty" + std::string(1, '\0') + "S0\n",
       "2: a NUL byte in the line"},
      {"a trace directory that is not there", "\ntrace = /nonexistent/traces # gone\n",
       "2: trace: /nonexistent/traces: No such file or directory"},
      {"a trace directory that is a file", "trace = /dev/null\n",
       "1: trace: /dev/null is not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.content);
    EXPECT_EQ(LoadConfigFile(path, false).error, "type7402: " + path + ":" + c.expected);
  }
}

TEST_F(ConfigFileTest, AMissingFileCountsOnlyWhenNamed) {
  const std::string missing = directory.Path() + "/none";
  EXPECT_EQ(LoadConfigFile(missing, false).error, "");
  EXPECT_EQ(LoadConfigFile(missing, true).error,
            "type7402: " + missing + ":0: No such file or directory");
  EXPECT_EQ(LoadConfigFile(directory.Path(), false).error,
            "type7402: " + directory.Path() + ":0: Is a directory");
  // Other kinds of file are refused at once, never waited on or read
  // without end.
  const std::string fifo = directory.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadConfigFile(fifo, false).error,
            "type7402: " + fifo + ":0: a FIFO, not a regular file");
  EXPECT_EQ(LoadConfigFile("/dev/zero", true).error,
            "type7402: /dev/zero:0: a character device, not a regular file");
  // Root may read a file whatever its mode, so the refusal expected here would not come.
  if (getuid() != 0) {
    const std::string locked = Write("log = on\n", "locked");
    chmod(locked.c_str(), 0);
    EXPECT_EQ(LoadConfigFile(locked, false).error, "type7402: " + locked + ":0: Permission denied");
  }
}

TEST(ConfigPaths, XdgConfigHomeThenHome) {
  EXPECT_EQ(DefaultConfigPath("/x/cfg", "/home/t"), "/x/cfg/type7402/config");
  EXPECT_EQ(DefaultConfigPath("", "/home/t"), "/home/t/.config/type7402/config");
  // A relative directory is passed over as if it were not set.
  EXPECT_EQ(DefaultConfigPath("relative", "/home/t"), "/home/t/.config/type7402/config");
  EXPECT_EQ(DefaultConfigPath(nullptr, nullptr), "");
}

TEST(ConfigSettings, TheCommandLineWinsOverTheFile) {
  ConfigFile config;
  config.com1 = "/dev/ttyUSB3";
  config.com2 = "/dev/ttyUSB4";
  config.delayFactor = 5;
  config.serviceLog = false;
  // These stand where the built-in defaults would. Parsing then replaces what the parameters name,
  // so com2, which they leave alone, keeps the file's device.
  const Settings defaults = SettingsFrom(config);

  const ProgramOptions fromFile = ParseOptions(std::vector<std::string>{}, defaults);
  EXPECT_EQ(fromFile.settings.com1Device, "/dev/ttyUSB3");
  EXPECT_TRUE(fromFile.settings.com1Given);
  EXPECT_EQ(fromFile.settings.com2Device, "/dev/ttyUSB4");
  EXPECT_EQ(fromFile.settings.delayFactor, 5);
  EXPECT_FALSE(fromFile.settings.serviceLog);

  const std::vector<std::string> parameters = {"--com1=/dev/ttyACM0", "/D30",
                                               "--config=/elsewhere"};
  const ProgramOptions overridden = ParseOptions(parameters, defaults);
  EXPECT_EQ(overridden.action, ProgramOptions::Action::kRun);
  EXPECT_EQ(overridden.settings.com1Device, "/dev/ttyACM0");
  EXPECT_EQ(overridden.settings.com2Device, "/dev/ttyUSB4");
  EXPECT_EQ(overridden.settings.delayFactor, 30);

  EXPECT_FALSE(SettingsFrom(ConfigFile{}).com1Given);
}

TEST(ConfigBatch, TheConfigurationGoesInFrontOfTheCommandsOwnOptions) {
  ConfigFile config;
  config.delayFactor = 9;
  config.benchPorts = {"/dev/ttyUSB0", "/dev/serial/by-id/usb-B"};
  config.traceDirectory = "/nonexistent-dir";
  config.serviceLog = false;
  LocalTime start;
  start.year = 2027;
  start.month = 1;
  start.day = 2;
  start.hour = 8;
  start.minute = 1;
  start.second = 35;

  const std::vector<std::string> bare = {"esn", "--config=/c"};
  // The command word is cut off before the call, and --config is left out of the result. The
  // factor 9 becomes 09, as --delay takes exactly two digits. The trace name joins the start time
  // and the last path part of each port, with a plus sign between ports.
  EXPECT_EQ(BatchParameters(std::span(bare).subspan(1), config, start),
            (std::vector<std::string>{
                "--delay=09", "--port=/dev/ttyUSB0", "--port=/dev/serial/by-id/usb-B", "--no-log",
                "--trace=/nonexistent-dir/20270102-080135-ttyUSB0+usb-B.trace"}));

  const std::vector<std::string> own = {"--port=/dev/ttyACM1", "--trace=t.log", "--delay=20"};
  // Ports add up when a command is parsed, so the file's ports are dropped once the operator gives
  // one; the file's trace directory gives way in the same manner. The file's delay stays, ahead of
  // the operator's 20.
  EXPECT_EQ(BatchParameters(own, config, start),
            (std::vector<std::string>{"--delay=09", "--no-log", "--port=/dev/ttyACM1",
                                      "--trace=t.log", "--delay=20"}));
  EXPECT_EQ(BatchParameters(own, ConfigFile{}, start), own);
}

TEST_F(ConfigFileTest, TraceFilesOfOneSecondDoNotReplaceEachOther) {
  const LocalTime start;
  const std::string first = TraceFileIn(directory.Path(), start, {"/dev/ttyUSB0"});
  EXPECT_EQ(first, directory.Path() + "/19700101-000000-ttyUSB0.trace");
  // An empty file is enough to take the name; the next trace of the same second gets .2 after the
  // time.
  std::ofstream(first) << "";
  EXPECT_EQ(TraceFileIn(directory.Path(), start, {"/dev/ttyUSB0"}),
            directory.Path() + "/19700101-000000.2-ttyUSB0.trace");
}

TEST_F(ConfigFileTest, TheExampleIsAFileTheProgramTakes) {
  // Every key uncommented, as a technician would start from it.
  std::string example = ConfigExampleText();
  std::string uncommented;
  // Each pass handles one line. The text must end in a line break: otherwise find gives npos, and
  // end + 1 wraps to 0.
  for (std::size_t start = 0; start < example.size();) {
    const std::size_t end = example.find('\n', start);
    std::string line = example.substr(start, end - start);
    // Only the # is erased, so the example must have the key right behind it: a space left in
    // front would make the line a continuation. Comment lines without an equals sign between
    // spaces are prose and stay as they are.
    if (line.starts_with("#") && line.find(" = ") != std::string::npos) line.erase(0, 1);
    // The trace directory must be there.
    if (line.starts_with("trace = ")) line = "trace = " + directory.Path();
    uncommented += line + "\n";
    start = end + 1;
  }
  const ConfigLoad load = LoadConfigFile(Write(uncommented), true);
  ASSERT_EQ(load.error, "");
  EXPECT_TRUE(load.config.com1 && load.config.com2 && load.config.delayFactor &&
              load.config.traceDirectory && load.config.serviceLog);
  EXPECT_EQ(load.config.benchPorts.size(), 2U);
}

}  // namespace
}  // namespace type7402

// Telephones on another machine's serial port: the real RFC 2217 server
// (ser2net) on 127.0.0.1 serving the virtual telephone's line, and the
// commands run against it as against a local port, failures blamed on the
// right party, a server gone mid-read and a slow link.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "phone_process.h"
#include "program_run.h"
#include "shell/service_log/json_value.h"
#include "terminal_driver.h"

namespace {

using Words = std::vector<std::string>;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kServer = "/usr/sbin/ser2net";

struct BatchRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in `directory`; `during` runs while it does. With a
// `stateHome` the run writes its service log there, else it writes none.
BatchRun RunBatch(const std::string& directory, const Words& arguments,
                  const std::function<void()>& during = nullptr,
                  const std::string& stateHome = std::string()) {
  const std::string outPath = directory + "/.batch.out";
  const std::string errPath = directory + "/.batch.err";
  std::vector<char*> argv = {const_cast<char*>(TYPE7402_PROGRAM)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  if (stateHome.empty()) argv.push_back(const_cast<char*>("--no-log"));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!stateHome.empty()) setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    ExecCaptured(directory, outPath, errPath, argv.data());
  }
  if (during) during();
  const auto deadline = SteadyClock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (SteadyClock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(5000);
  }
  BatchRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
std::uint16_t FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

bool Accepts(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return accepted;
}

std::string Url(std::uint16_t port) { return "rfc2217://127.0.0.1:" + std::to_string(port); }

// ser2net serving `device` on two ports: telnet with RFC 2217 (`telnet`),
// and raw TCP (`raw`) as a wrongly set up bench would have it. Ended by
// its PID.
class Ser2net {
 public:
  Ser2net(const std::string& directory, const std::string& device)
      : config(directory + "/ser2net.yaml"), pidFile(directory + "/ser2net.pid") {
    std::ofstream(config) << "connection: &phone\n"
                             "  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,"
                          << telnet
                          << "\n"
                             "  options:\n"
                             "    kickolduser: false\n"
                             "    max-connections: 1\n"
                             "  connector: serialdev,"
                          << device
                          << ",9600n81,local\n"
                             "connection: &raw\n"
                             "  accepter: tcp,127.0.0.1,"
                          << raw << "\n  connector: serialdev," << device << ",600n81,local\n";
    Start();
  }
  ~Ser2net() { Stop(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  void Start() {
    pid = fork();
    if (pid == 0) {
      execl(kServer, kServer, "-n", "-c", config.c_str(), "-P", pidFile.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    while (!Accepts(raw) && SteadyClock::now() < deadline) usleep(20000);
  }
  void Stop(int signal = SIGTERM) {
    if (pid <= 0) return;
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  const std::uint16_t telnet = FreePort();
  const std::uint16_t raw = FreePort();

 private:
  std::string config;
  std::string pidFile;
  pid_t pid = -1;
};

// A relay between the program and the server that holds every chunk for
// a fixed time each way, and once, when `stallAfterMs` has passed since the
// connection, holds the server's bytes for `stallMs` more.
class Relay {
 public:
  Relay(std::uint16_t upstream, int givenDelayMs, int givenStallAfterMs = -1, int givenStallMs = 0)
      : target(upstream),
        delayMs(givenDelayMs),
        stallAfterMs(givenStallAfterMs),
        stallMs(givenStallMs) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(listener, 4), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    thread = std::thread([this] { Serve(); });
  }
  ~Relay() {
    done = true;
    shutdown(listener, SHUT_RDWR);
    thread.join();
    close(listener);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  std::uint16_t port = 0;

 private:
  struct Chunk {
    SteadyClock::time_point due;
    std::vector<char> bytes;
  };

  void Serve() {
    while (!done) {
      const int client = accept(listener, nullptr, nullptr);
      if (client < 0) return;
      const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(target);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        Pump(client, server);
      }
      close(server);
      close(client);
    }
  }

  // Writes the chunks of `queue` that are due to `to`; false when it failed.
  static bool SendDue(std::deque<Chunk>& queue, int to, SteadyClock::time_point now) {
    while (!queue.empty() && queue.front().due <= now) {
      const std::vector<char>& bytes = queue.front().bytes;
      if (write(to, bytes.data(), bytes.size()) < 0) return false;
      queue.pop_front();
    }
    return true;
  }

  // Reads a chunk from `from` into `queue`, due after the delay (and for
  // the server's bytes, not before a stall ends); false at the end.
  bool Take(int from, std::deque<Chunk>& queue, bool fromServer) const {
    std::vector<char> bytes(4096);
    const ssize_t got = read(from, bytes.data(), bytes.size());
    if (got <= 0) return false;
    bytes.resize(static_cast<std::size_t>(got));
    auto due = SteadyClock::now() + std::chrono::milliseconds(delayMs);
    if (fromServer && due < stallUntil) due = stallUntil;
    queue.push_back(Chunk{due, std::move(bytes)});
    return true;
  }

  // Moves bytes both ways, each chunk sent when it is due.
  void Pump(int client, int server) {
    const auto start = SteadyClock::now();
    std::deque<Chunk> up;
    std::deque<Chunk> down;
    bool stalled = false;
    for (;;) {
      const auto now = SteadyClock::now();
      if (!stalled && stallAfterMs >= 0 && now - start > std::chrono::milliseconds(stallAfterMs)) {
        stalled = true;
        for (Chunk& chunk : down) chunk.due += std::chrono::milliseconds(stallMs);
        stallUntil = now + std::chrono::milliseconds(stallMs);
      }
      if (!SendDue(up, server, now) || !SendDue(down, client, now)) return;
      pollfd watch[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(watch, 2, 2) < 0 || done) return;
      constexpr short kReadable = POLLIN | POLLHUP | POLLERR;
      if ((watch[0].revents & kReadable) != 0 && !Take(client, up, false)) return;
      if ((watch[1].revents & kReadable) != 0 && !Take(server, down, true)) return;
    }
  }

  std::uint16_t target;
  int delayMs;
  int stallAfterMs;
  int stallMs;
  SteadyClock::time_point stallUntil{};
  int listener = -1;
  std::atomic<bool> done{false};
  std::thread thread;
};

class RemotePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kServer, X_OK) != 0) GTEST_SKIP() << kServer << " is not installed";
    phone = std::make_unique<PhoneProcess>(Words{"--write-config", "TYPE7402.CNF"}, std::string(),
                                           false);
    ASSERT_FALSE(phone->SlavePath().empty());
    server = std::make_unique<Ser2net>(phone->Directory(), phone->SlavePath());
  }

  std::string Dir() const { return phone->Directory(); }

  std::unique_ptr<PhoneProcess> phone;
  std::unique_ptr<Ser2net> server;
};

TEST_F(RemotePortTest, CommandsGiveWhatALocalPortGives) {
  const std::string remote = "--port=" + Url(server->telnet);
  BatchRun run = RunBatch(Dir(), {"esn", remote});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "82/61/03/45729\n");

  run = RunBatch(Dir(), {"read", remote, "remote.cnf"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The same telephone read over its local line once the server lets it go.
  server->Stop();
  run = RunBatch(Dir(), {"read", "--port=" + phone->SlavePath(), "local.cnf"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(Dir() + "/remote.cnf"), ReadFile(Dir() + "/local.cnf"));
  server->Start();

  run = RunBatch(Dir(), {"program", remote, "remote.cnf"});
  EXPECT_EQ(run.status, 0) << run.err;
}

// Every byte value, CR NUL pairs and a run of 0xFF (the telnet escape) in
// the Alternative Texts reach the telephone unchanged and read back equal.
TEST_F(RemotePortTest, EveryByteValueCrossesTheServerUnchanged) {
  std::string texts;
  for (int value = 0; value < 256; ++value) texts += static_cast<char>(value);
  for (int value = 255; value >= 0; --value) texts += static_cast<char>(value);
  for (int pair = 0; pair < 64; ++pair) texts += std::string("\r\0", 2);
  texts += std::string(80, '\xff');
  ASSERT_EQ(texts.size(), 720U);
  std::ofstream(Dir() + "/T.SAV", std::ios::binary) << "7402TEEXTP1AU*U*" + texts;
  const std::string remote = "--port=" + Url(server->telnet);

  BatchRun run = RunBatch(Dir(), {"program", remote, "--texts=T.SAV", "TYPE7402.CNF"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The telephone stores a block at its end byte, which nothing answers:
  // the program may have ended while the byte was still on its way
  // through the server.
  const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
  while (phone->Log().find("stored block 5") == std::string::npos &&
         SteadyClock::now() < deadline) {
    usleep(5000);
  }
  EXPECT_EQ(StateSection(phone->State(), "texts"),
            std::vector<std::uint8_t>(texts.begin(), texts.end()));

  run = RunBatch(Dir(), {"read", remote, "R.CNF"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string snapshot = ReadFile(Dir() + "/R.CNF");
  ASSERT_EQ(snapshot.size(), 1917U);
  EXPECT_EQ(snapshot.substr(16 + 77 + 1104), texts);
  EXPECT_EQ(phone->Log().find("violation"), std::string::npos) << phone->Log();
}

// A remote port is named by its URL in --json and in the service log.
TEST_F(RemotePortTest, JsonAndTheServiceLogNameTheUrl) {
  const std::string url = Url(server->telnet);
  const std::string stateHome = Dir() + "/state";
  std::filesystem::create_directories(stateHome);
  const BatchRun run = RunBatch(Dir(), {"esn", "--json", "--port=" + url}, nullptr, stateHome);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string logged = ReadFile(stateHome + "/type7402/service.log");
  for (const std::string& line : {run.out, logged}) {
    ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    const std::optional<type7402::Json> record =
        type7402::ParseJson(line.substr(0, line.size() - 1));
    ASSERT_TRUE(record) << line;
    const type7402::Json* device = type7402::JsonMember(*record, "device");
    ASSERT_TRUE(device != nullptr && device->is_string()) << line;
    EXPECT_EQ(device->get<std::string>(), url);
  }
}

TEST_F(RemotePortTest, OpenFailuresSayWhoseTheyAre) {
  const std::string hostPort = "127.0.0.1:" + std::to_string(server->telnet);
  const std::string raw = "127.0.0.1:" + std::to_string(server->raw);
  const std::uint16_t nothing = FreePort();
  struct Case {
    std::string url;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {Url(nothing), 3,
       "type7402: " + Url(nothing) + ": Unable to open Comport. (connection refused by 127.0.0.1:" +
           std::to_string(nothing) + ")\n"},
      {"rfc2217://" + raw, 3,
       "type7402: rfc2217://" + raw + ": Unable to open Comport. (" + raw +
           " does not answer RFC 2217; serve it with accepter telnet(rfc2217),tcp(nodelay)," +
           std::to_string(server->raw) + ")\n"},
      {"rfc2217://127.0.0.1", 2,
       "type7402: rfc2217://127.0.0.1 names no port: rfc2217://HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const BatchRun run = RunBatch(Dir(), {"esn", "--port=" + c.url});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(run.err.find("hint"), std::string::npos) << run.err;
  }
  // Not a byte of the probes reached the telephone's line.
  EXPECT_EQ(phone->Log().find("test mode"), std::string::npos) << phone->Log();

  // A second client is refused by the server, in its own words. The first
  // holds the port once the server has spoken to it.
  const int first = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server->telnet);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(first, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  pollfd spoken{first, POLLIN, 0};
  ASSERT_EQ(poll(&spoken, 1, 10000), 1) << "the server never spoke to its first client";
  const BatchRun second = RunBatch(Dir(), {"esn", "--port=" + Url(server->telnet)});
  close(first);
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(second.err, "type7402: " + Url(server->telnet) + ": Unable to open Comport. (" +
                            hostPort + " answered \"Port already in use\")\n");
}

TEST_F(RemotePortTest, AServerGoneMidReadIsNamed) {
  const BatchRun run = RunBatch(Dir(), {"read", "--port=" + Url(server->telnet), "R.CNF"}, [&] {
    // Once the telephone is in the exchange.
    const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
    while (phone->Log().find("test mode") == std::string::npos && SteadyClock::now() < deadline) {
      usleep(5000);
    }
    server->Stop(SIGKILL);
  });
  EXPECT_EQ(run.status, 6);
  const std::string hostPort = "127.0.0.1:" + std::to_string(server->telnet);
  EXPECT_NE(run.err.find("(connection to " + hostPort), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("unplugged"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Dir() + "/R.CNF"));
}

TEST_F(RemotePortTest, ASlowLinkWorksUntilItStallsAndThenTheNetworkIsBlamed) {
  {
    // 100 ms each way: a 200 ms round trip.
    const Relay relay(server->telnet, 100);
    const BatchRun run = RunBatch(Dir(), {"esn", "--port=" + Url(relay.port)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "82/61/03/45729\n");
  }
  // The server's bytes held for 12 s a second into a read: the probe after
  // the time-out is held too.
  const Relay relay(server->telnet, 5, 1000, 12000);
  const BatchRun run = RunBatch(Dir(), {"read", "--port=" + Url(relay.port), "R.CNF"});
  EXPECT_EQ(run.status, 6);
  EXPECT_NE(run.err.find("(the network to 127.0.0.1 "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("; the telephone allows about 0.4 s)"), std::string::npos) << run.err;
}

// The full-screen program names the remote port, says why it was lost
// when the server goes, and opens it again on its own once the server is
// back, between operations.
TEST_F(RemotePortTest, TheFullScreenProgramReconnectsWhenTheServerIsBack) {
  constexpr int kStatusRow = 26;
  const std::string hostPort = "127.0.0.1:" + std::to_string(server->telnet);
  TerminalDriver terminal(TYPE7402_PROGRAM, {"/com1", "--com1=" + Url(server->telnet), "--no-log"},
                          Dir(), {}, {}, 30);
  const auto rowShows = [&terminal](const std::string& text, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
      if (terminal.Row(kStatusRow).find(text) != std::string::npos) return true;
      terminal.Pump(50);
    }
    return false;
  };
  ASSERT_TRUE(rowShows("COM1 " + hostPort + " open", 10000)) << terminal.Row(kStatusRow);
  server->Stop();
  EXPECT_TRUE(rowShows("connection to " + hostPort + " closed by the server", 5000))
      << terminal.Row(kStatusRow);
  EXPECT_EQ(terminal.Row(kStatusRow).find("unplugged"), std::string::npos);
  server->Start();
  EXPECT_TRUE(rowShows(hostPort + " is back", 12000)) << terminal.Row(kStatusRow);
  EXPECT_TRUE(rowShows("COM1 " + hostPort + " open", 1000)) << terminal.Row(kStatusRow);
  // And the port works again.
  terminal.Type(keys::kF5);
  EXPECT_TRUE(terminal.WaitForText("45729", 30000)) << terminal.Screen();
}

}  // namespace

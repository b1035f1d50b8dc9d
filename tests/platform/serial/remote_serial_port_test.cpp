// A remote serial port against a scripted server on loopback: the open
// refuses what is not a usable RFC 2217 line with the server blamed in the
// technician's words, and an open line carries every byte value both ways.
#include "platform/serial/remote_serial_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/device_watch.h"
#include "platform/serial/termios_serial_driver.h"
#include "platform/serial_driver.h"
#include "platform/time/monotonic_clock.h"
#include "platform/wait_source.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kRxSize = 4000;
constexpr std::uint16_t kTxSize = 2000;

// What the server of the remote port opens with.
const Bytes kOpening = {255, 251, 3, 255, 253, 3, 255, 251, 0, 255, 253, 0, 255, 253, 44};
// The answers to the line settings as a conforming server gives them.
const Bytes kAnswers = {255, 250,  44,  112, 1,   255, 240, 255, 250, 44,  101, 0,   0,
                        2,   0x58, 255, 240, 255, 250, 44,  102, 8,   255, 240, 255, 250,
                        44,  103,  1,   255, 240, 255, 250, 44,  105, 1,   255, 240};

// A socket listening on 127.0.0.1:`port` (0: a free one) with `backlog`,
// its connections' receive buffer `receiveBuffer` bytes (0: the system's);
// `port` is then the one it listens on.
int LoopbackListener(std::uint16_t& port, int backlog, int receiveBuffer = 0) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (receiveBuffer > 0) {
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  EXPECT_EQ(listen(listener, backlog), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return listener;
}

// A listening socket on 127.0.0.1 whose one connection a script plays on
// a thread of its own.
class ScriptedServer {
 public:
  using Script = std::function<void(int connection, ScriptedServer& server)>;

  // On `givenPort`, or on a free one; `receiveBuffer` as LoopbackListener.
  explicit ScriptedServer(Script givenScript, std::uint16_t givenPort = 0, int receiveBuffer = 0)
      : script(std::move(givenScript)), port(givenPort) {
    listener = LoopbackListener(port, 1, receiveBuffer);
    thread = std::thread([this] {
      const int connection = accept(listener, nullptr, nullptr);
      if (connection < 0) return;
      script(connection, *this);
      close(connection);
    });
  }
  ~ScriptedServer() {
    Finish();
    close(listener);
  }
  // Waits for the script to end (the listener shut if nothing connected).
  void Finish() {
    if (!thread.joinable()) return;
    shutdown(listener, SHUT_RDWR);
    thread.join();
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port); }

  static void Write(int connection, const Bytes& bytes) {
    ASSERT_EQ(write(connection, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the client sends within `patienceMs` of quiet.
  Bytes ReadQuiet(int connection, int patienceMs) {
    Bytes got;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
      pollfd watch{connection, POLLIN, 0};
      if (poll(&watch, 1, patienceMs) <= 0) break;
      const ssize_t n = read(connection, chunk.data(), chunk.size());
      if (n <= 0) break;
      got.insert(got.end(), chunk.begin(), chunk.begin() + n);
    }
    heard.insert(heard.end(), got.begin(), got.end());
    return got;
  }

  Bytes heard;  // everything the client sent, read on the server's thread

 private:
  Script script;
  int listener = -1;
  std::uint16_t port = 0;
  std::thread thread;
};

// Opens COM1 on `url`; the reason of a failed open, empty after success.
struct OpenedPort {
  WaitSources waits;
  TermiosSerialDriver driver{waits};
  std::array<std::uint8_t, kRxSize + kTxSize> buffers{};
  std::uint8_t status = 0;
  std::string reason;
  std::chrono::milliseconds took{};

  explicit OpenedPort(const std::string& url) {
    driver.SetDevicePath(1, url);
    const auto start = std::chrono::steady_clock::now();
    status = driver.DriverOpen(1, kRxSize, kTxSize, 0, 0, buffers);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
    reason = driver.OpenFailure(1).Reason();
  }
};

TEST(RemoteSerialPortTest, AFailedOpenSaysWhoseFaultItIs) {
  struct Case {
    const char* name;
    ScriptedServer::Script script;
    std::string reason;  // with HOST:PORT for the server's address
    // Not even a negotiation may reach a line that is not telnet's.
    bool nothingSent = false;
  };
  // The server stays until the client gives up.
  const auto answersWith = [](Bytes answers) {
    return [answers](int connection, ScriptedServer& server) {
      ScriptedServer::Write(connection, kOpening);
      server.ReadQuiet(connection, 100);
      ScriptedServer::Write(connection, answers);
      server.ReadQuiet(connection, 2500);
    };
  };
  Bytes slowBaud = kAnswers;
  slowBaud[13] = 0x25;  // 0x2580: 9600
  slowBaud[14] = 0x80;
  const Case cases[] = {
      {"a port that passes bytes straight to the line",
       [](int connection, ScriptedServer& server) { server.ReadQuiet(connection, 1500); },
       "HOST:PORT does not answer RFC 2217; serve it with accepter "
       "telnet(rfc2217),tcp(nodelay),PORT",
       true},
      {"the server's own text before it closes",
       [](int connection, ScriptedServer& server) {
         ScriptedServer::Write(connection, kOpening);
         server.ReadQuiet(connection, 100);
         const std::string text = "Port already in use\r\n";
         ScriptedServer::Write(connection, Bytes(text.begin(), text.end()));
       },
       "HOST:PORT answered \"Port already in use\""},
      {"a server that closes without a word",
       [](int connection, ScriptedServer& server) {
         ScriptedServer::Write(connection, kOpening);
         server.ReadQuiet(connection, 100);
       },
       "connection to HOST:PORT closed by the server"},
      {"binary refused",
       [](int connection, ScriptedServer& server) {
         ScriptedServer::Write(connection, {255, 251, 3, 255, 253, 44});
         server.ReadQuiet(connection, 100);
         ScriptedServer::Write(connection, {255, 254, 0});
         server.ReadQuiet(connection, 300);
       },
       "HOST:PORT refuses binary transmission"},
      {"another baud rate answered", answersWith(slowBaud),
       "HOST:PORT set the baud rate to 9600, not 600"},
      {"another parity answered",
       answersWith({255, 250, 44, 112, 1, 255, 240, 255, 250, 44, 103, 3, 255, 240}),
       "HOST:PORT set the parity to even, not none"},
      {"settings never answered", answersWith({}),
       "HOST:PORT did not answer the line settings within 2 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    const std::string hostPort = server.Url().substr(std::string("rfc2217://").size());
    std::string expected = c.reason;
    expected.replace(expected.find("HOST:PORT"), 9, hostPort);
    if (const std::size_t at = expected.find(",PORT"); at != std::string::npos) {
      expected.replace(at + 1, 4, hostPort.substr(hostPort.find(':') + 1));
    }
    OpenedPort port(server.Url());
    EXPECT_NE(port.status, kDriverDone);
    EXPECT_EQ(port.reason, expected);
    EXPECT_LT(port.took.count(), c.nothingSent ? 1300 : 2500);
    server.Finish();
    if (c.nothingSent) {
      EXPECT_EQ(server.heard, Bytes{});
    }
  }
}

TEST(RemoteSerialPortTest, AnOpenLineCarriesEveryByteValueBothWays) {
  Bytes values;
  for (int value = 0; value <= 255; ++value) values.push_back(static_cast<std::uint8_t>(value));
  Bytes framed;  // 0xFF doubled, as the server sends the line's bytes
  for (const std::uint8_t value : values) {
    framed.push_back(value);
    if (value == 0xFF) framed.push_back(0xFF);
  }
  Bytes clientSent;
  ScriptedServer server([&](int connection, ScriptedServer& s) {
    ScriptedServer::Write(connection, kOpening);
    s.ReadQuiet(connection, 100);
    // Line bytes before the flush's answer are dropped, as a local open drops them.
    ScriptedServer::Write(connection, {'o', 'l', 'd'});
    ScriptedServer::Write(connection, kAnswers);
    ScriptedServer::Write(connection, framed);
    s.heard.clear();
    clientSent = s.ReadQuiet(connection, 300);
  });
  OpenedPort port(server.Url());
  ASSERT_EQ(port.status, kDriverDone) << port.reason;
  for (const std::uint8_t value : values) port.driver.DriverSend(1, value);
  Bytes got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (got.size() < values.size() && std::chrono::steady_clock::now() < deadline) {
    std::uint8_t byte = 0;
    if (port.driver.DriverReceive(1, byte) == kDriverDone) {
      got.push_back(byte);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_EQ(got, values);
  server.Finish();
  EXPECT_EQ(clientSent, framed);
}

// A close with the server's bytes still unread ends the connection in
// order: what the program sent reaches the server even while the server
// is slow to take it, then the end of the stream, never a reset (which
// throws away what the network still carries).
TEST(RemoteSerialPortTest, ACloseEndsTheConnectionInOrder) {
  Bytes frames;
  for (int i = 0; i < 8000; ++i) frames.push_back(static_cast<std::uint8_t>(i % 251));
  Bytes heard;
  bool reset = false;
  ScriptedServer server(
      [&](int connection, ScriptedServer& s) {
        ScriptedServer::Write(connection, kOpening);
        s.ReadQuiet(connection, 100);
        ScriptedServer::Write(connection, kAnswers);
        // The telephone's display, which the program does not read before it closes.
        ScriptedServer::Write(connection, Bytes(64, 0x20));
        // Slow to take what comes: most of it waits at the program's end.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::array<std::uint8_t, 4096> chunk{};
        for (;;) {
          pollfd watch{connection, POLLIN, 0};
          if (poll(&watch, 1, 5000) <= 0) break;
          const ssize_t n = read(connection, chunk.data(), chunk.size());
          if (n <= 0) {
            reset = n < 0 && errno == ECONNRESET;
            break;
          }
          heard.insert(heard.end(), chunk.begin(), chunk.begin() + n);
        }
      },
      0, 2048);
  OpenedPort port(server.Url());
  ASSERT_EQ(port.status, kDriverDone) << port.reason;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const std::uint8_t byte : frames) ASSERT_EQ(port.driver.DriverSend(1, byte), kDriverDone);
  ASSERT_EQ(port.driver.DriverClose(1), kDriverDone);
  server.Finish();
  EXPECT_FALSE(reset);
  ASSERT_GE(heard.size(), frames.size());
  EXPECT_EQ(Bytes(heard.end() - static_cast<std::ptrdiff_t>(frames.size()), heard.end()), frames);
}

// A listener on 127.0.0.1 that never accepts, its backlog full: the kernel
// drops further connection requests, so a connect to it hangs, as to a
// server behind a network that drops packets.
class FullListener {
 public:
  FullListener() : listener(LoopbackListener(port, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const socklen_t length = sizeof(address);
    // Connections until one is not made within a while.
    for (int tries = 0; tries < 16 && !hangs; ++tries) {
      const int client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      clients.push_back(client);
      if (connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0) continue;
      EXPECT_EQ(errno, EINPROGRESS);
      pollfd watch{client, POLLOUT, 0};
      hangs = poll(&watch, 1, 300) == 0;
    }
  }
  ~FullListener() { Close(); }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  void Close() {
    for (const int client : clients) close(client);
    clients.clear();
    if (listener >= 0) close(listener);
    listener = -1;
  }

  std::uint16_t port = 0;
  bool hangs = false;

 private:
  int listener = -1;
  std::vector<int> clients;
};

// Stands for the keyboard: a pipe the idle wait watches.
class KeySource final : public WaitSource {
 public:
  explicit KeySource(WaitSources& waits) {
    EXPECT_EQ(pipe(ends.data()), 0);
    registration = std::make_unique<WaitRegistration>(waits, this);
  }
  ~KeySource() override {
    registration.reset();
    close(ends[0]);
    close(ends[1]);
  }
  KeySource(const KeySource&) = delete;
  KeySource& operator=(const KeySource&) = delete;

  void Press() { ASSERT_EQ(write(ends[1], "k", 1), 1); }
  WaitInterest Interest() const override {
    WaitInterest interest;
    interest.fd = ends[0];
    return interest;
  }
  void OnReady(bool readable, bool /*writable*/) override {
    char key = 0;
    if (readable && read(ends[0], &key, 1) == 1) ++answered;
  }

  int answered = 0;

 private:
  std::array<int, 2> ends{-1, -1};
  std::unique_ptr<WaitRegistration> registration;
};

// A lost remote port is connected to again without blocking: while the
// connection hangs, every key is answered at once, and the connection
// made once the server is back is the one the port's open goes on from.
TEST(RemoteSerialPortTest, AConnectionBeingMadeAgainStallsNoKey) {
  using Steady = std::chrono::steady_clock;
  FullListener hanging;
  ASSERT_TRUE(hanging.hangs) << "no connection request was left hanging";
  const std::string url = "rfc2217://127.0.0.1:" + std::to_string(hanging.port);
  WaitSources waits;
  TermiosSerialDriver driver(waits);
  driver.SetDevicePath(1, url);
  std::array<std::uint8_t, kRxSize + kTxSize> buffers{};
  MonotonicClock clock(waits);
  KeySource keys(waits);
  constexpr std::uint32_t kRetryMs = 100;
  DeviceWatch watch(waits, &driver, kRetryMs);
  ASSERT_TRUE(watch.Watch(url));

  // What the program does between keys: wait, answer the key, and open the
  // port once the watch says it may be back. The longest such pass.
  bool opened = false;
  const auto pass = [&] {
    const auto start = Steady::now();
    const int before = keys.answered;
    keys.Press();
    while (keys.answered == before && Steady::now() - start < std::chrono::seconds(5)) {
      clock.IdleWait();
    }
    if (watch.TakeChange()) {
      opened = driver.DriverOpen(1, kRxSize, kTxSize, 0, 0, buffers) == kDriverDone;
      if (opened) watch.Stop();
    }
    return Steady::now() - start;
  };
  const auto connecting = [&waits] {
    const std::span<WaitSource* const> sources = waits.Sources();
    return std::any_of(sources.begin(), sources.end(),
                       [](WaitSource* source) { return source->Interest().wantsWrite; });
  };
  Steady::duration longest{};
  bool sawConnecting = false;
  for (const auto end = Steady::now() + std::chrono::milliseconds(10 * kRetryMs);
       Steady::now() < end;) {
    longest = std::max(longest, pass());
    sawConnecting = sawConnecting || connecting();
  }
  EXPECT_TRUE(sawConnecting) << "the connection being made is a source of the wait";
  EXPECT_FALSE(opened);
  // An open that connected would take two seconds here.
  EXPECT_LT(longest, std::chrono::milliseconds(1000));

  hanging.Close();
  ScriptedServer server(
      [](int connection, ScriptedServer& s) {
        ScriptedServer::Write(connection, kOpening);
        s.ReadQuiet(connection, 100);
        ScriptedServer::Write(connection, kAnswers);
        s.ReadQuiet(connection, 300);
      },
      hanging.port);
  for (const auto end = Steady::now() + std::chrono::seconds(10); !opened && Steady::now() < end;) {
    pass();
  }
  // The server takes one connection only: the one the watch made.
  EXPECT_TRUE(opened) << driver.OpenFailure(1).Reason();
}

TEST(RemoteSerialPortTest, NothingListening) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string hostPort = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  close(probe);  // bound, never listening: the port is refused
  OpenedPort port("rfc2217://" + hostPort);
  EXPECT_EQ(port.reason, "connection refused by " + hostPort);
  EXPECT_EQ(port.driver.OpenFailure(1).path, "rfc2217://" + hostPort);
}

}  // namespace
}  // namespace type7402

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The virtual telephone started for one test in a temporary directory of its
// own (its working directory, which holds its state file and stderr log), and
// the slave side of its pseudo-terminal opened the way the service program
// opens it.
class PhoneProcess {
 public:
  // stateText, when not empty, is written as the state file before start.
  // openLine false leaves the line to the program under test.
  explicit PhoneProcess(std::vector<std::string> options, const std::string& stateText = {},
                        bool openLine = true);
  ~PhoneProcess();
  PhoneProcess(const PhoneProcess&) = delete;
  PhoneProcess& operator=(const PhoneProcess&) = delete;

  bool Started() const { return line >= 0; }
  const std::string& Directory() const { return directory; }
  const std::string& SlavePath() const { return slavePath; }
  std::string StatePath() const { return directory + "/state.txt"; }

  void Send(const std::vector<std::uint8_t>& bytes);
  // Exactly count bytes, or fewer when timeoutMs passes first.
  std::vector<std::uint8_t> Receive(std::size_t count, int timeoutMs = 2000);
  // Everything that arrives within the time.
  std::vector<std::uint8_t> ReceiveFor(int ms);

  void CloseLine();
  // Waits for the process to end; its exit status, or -1 after timeoutMs.
  int WaitExit(int timeoutMs);
  void Terminate();
  void Signal(int signal);
  bool Running();

  std::string Log() const;
  std::string State() const;

 private:
  std::string directory;
  std::string slavePath;
  int pid = -1;
  int line = -1;
};

std::string ReadFile(const std::string& path);

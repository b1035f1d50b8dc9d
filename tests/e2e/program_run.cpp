/*
 * Starts the virtual telephone and then the program on a terminal, and gives the tests ways to
 * drive and inspect that pair. Construction fixes the order: the telephone supplies the line and
 * the working directory that the program is started with. The waiting methods judge progress by
 * the text on the screen, while the checks read the telephone's log or the process's open
 * descriptors. The free functions at the end parse state text and set up a forked child.
 */
#include "program_run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

ProgramRun::ProgramRun(const Setup& setup) {
  std::vector<std::string> phoneOptions = setup.phoneOptions;
  if (setup.configFile) {
    phoneOptions.push_back("--write-config");
    phoneOptions.push_back("TYPE7402.CNF");
  }
  phone = std::make_unique<PhoneProcess>(phoneOptions, std::string(), false);
  std::vector<std::string> arguments;
  if (setup.com1) arguments.push_back("/com1");
  arguments.push_back("--com1=" + phone->SlavePath());
  arguments.insert(arguments.end(), setup.programArguments.begin(), setup.programArguments.end());
  // Written before the terminal starts the program, so that it can find them from its first
  // moment.
  for (const auto& [name, bytes] : setup.files) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string program = setup.program;
  if (setup.underShell) {
    // After the -c script, "bash" becomes $0 and setup.program $1, so "$@" expands to the program
    // followed by the arguments already collected.
    arguments.insert(
        arguments.begin(),
        {"--norc", "--noprofile", "-c",
         "set -m; \"$@\"; echo SUSPENDED; fg >/dev/null; echo EXITED=$?", "bash", setup.program});
    program = "/bin/bash";
  }
  terminal = std::make_unique<TerminalDriver>(program, arguments, phone->Directory(),
                                              setup.environment, setup.errorFile, setup.rows);
}

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp fills in the X's within the pattern itself; on failure path stays empty and the
  // destructor removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path = std::filesystem::canonical(pattern).string();
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

ProgramRun::Setup WithoutConfigFile() {
  ProgramRun::Setup setup;
  setup.configFile = false;
  return setup;
}

std::string ProgramRun::File(const std::string& name) const { return ReadFile(Path(name)); }

bool ProgramRun::WaitResting(int timeoutMs) {
  // All three of one screen: the form shows behind a box too, so seeing it
  // first and the box gone later would pass while the box still stands.
  return terminal->WaitForScreen(
      [](const std::string& shown) {
        return shown.find("Customer Data") != std::string::npos &&
               shown.find("Please wait") == std::string::npos &&
               shown.find(kErrorTitle) == std::string::npos;
      },
      timeoutMs);
}

int ProgramRun::Quit() {
  terminal->Type(keys::Alt('x'));
  return terminal->WaitExit(10000);
}

bool ProgramRun::HoldsLine() const {
  namespace fs = std::filesystem;
  std::error_code failure;
  const fs::path fds = "/proc/" + std::to_string(terminal->Pid()) + "/fd";
  // With the error code passed, a directory that can't be opened gives an empty loop, and so
  // false.
  for (const auto& entry : fs::directory_iterator(fds, failure)) {
    if (fs::read_symlink(entry.path(), failure) == phone->SlavePath()) return true;
  }
  return false;
}

bool ProgramRun::Dismiss(const std::string& text, int timeoutMs) {
  // Each pass counts as 250 ms, so the default 15000 allows at most 60 clicks; the check after the
  // loop covers the last one.
  for (int waited = 0; waited < timeoutMs; waited += 250) {
    if (terminal->Screen().find(text) == std::string::npos) return true;
    terminal->Click(TerminalDriver::kColumns, TerminalDriver::kRows);
    terminal->Pump(200);
  }
  return terminal->Screen().find(text) == std::string::npos;
}

bool ProgramRun::RunOperation(std::string_view shortcut, int timeoutMs) {
  terminal->Type(shortcut);
  // Gives the program time to leave the resting screen, which WaitResting could otherwise match
  // before the operation begins.
  terminal->Pump(300);
  return WaitResting(timeoutMs);
}

std::string ProgramRun::Violations() const {
  std::istringstream log(phone->Log());
  std::string line, violations;
  while (std::getline(log, line))
    if (line.find("violation") != std::string::npos) violations += line + "\n";
  return violations;
}

std::vector<std::uint8_t> StateSection(const std::string& state, const std::string& section) {
  std::istringstream lines(state);
  std::string line;
  std::vector<std::uint8_t> bytes;
  bool inside = false;
  while (std::getline(lines, line)) {
    const std::string content = line.substr(0, line.find('#'));
    // An unindented line is a header and must equal the name exactly; blank and comment-only lines
    // don't end a section. Under a matching header, "  0C ff # x" yields 12 and 255.
    if (!content.empty() && content[0] != ' ') {
      inside = content == section;
      continue;
    }
    if (!inside) continue;
    std::istringstream words(content);
    std::string word;
    while (words >> word) bytes.push_back(static_cast<std::uint8_t>(std::stoi(word, nullptr, 16)));
  }
  return bytes;
}

void ExecCaptured(const std::string& directory, const std::string& outPath,
                  const std::string& errPath, char* const* argv) {
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Both output files are opened before chdir, so relative paths refer to the caller's directory.
  // _exit skips the exit handlers and stdio buffers inherited from the parent.
  if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  execv(argv[0], argv);
  _exit(127);
}

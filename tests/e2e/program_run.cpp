#include "program_run.h"

#include <filesystem>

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
  terminal = std::make_unique<TerminalDriver>(TYPE7402_PROGRAM, arguments, phone->Directory());
}

std::string ProgramRun::File(const std::string& name) const { return ReadFile(Path(name)); }

bool ProgramRun::WaitResting(int timeoutMs) {
  return terminal->WaitForText("Customer Data", timeoutMs) &&
         terminal->WaitForNoText("Please wait", timeoutMs) &&
         terminal->Screen().find(kErrorTitle) == std::string::npos;
}

int ProgramRun::Quit() {
  terminal->Type(keys::Alt('x'));
  return terminal->WaitExit(10000);
}

bool ProgramRun::HoldsLine() const {
  namespace fs = std::filesystem;
  std::error_code failure;
  const fs::path fds = "/proc/" + std::to_string(terminal->Pid()) + "/fd";
  for (const auto& entry : fs::directory_iterator(fds, failure)) {
    if (fs::read_symlink(entry.path(), failure) == phone->SlavePath()) return true;
  }
  return false;
}

// type7402-phone: a virtual ETACS Pocket Type 7402 telephone on a
// pseudo-terminal or a serial device, for trying the service program without
// the hardware.

#include <cstdio>
#include <string>
#include <vector>

#include "phone_options.h"
#include "phone_state.h"
#include "platform/base/option_parser.h"
#include "report.h"
#include "serial_line.h"
#include "stop_signal.h"
#include "telephone.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

}  // namespace

int main(int argc, char** argv) {
  using namespace type7402::vphone;
  std::string error;
  const auto options = ParsePhoneOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "%s\n", type7402::RefusalLine("type7402-phone", error).c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(kPhoneUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::fputs("type7402-phone " TYPE7402_VERSION "\n", stdout);
    return 0;
  }
  InstallStopSignals();

  PhoneState state = DefaultPhoneState();
  if (!options->statePath.empty() && !LoadOrCreateState(options->statePath, state, error)) {
    std::fprintf(stderr, "type7402-phone: %s\n", error.c_str());
    return kExitFailure;
  }
  if (!options->configPath.empty() && !WriteConfigFile(options->configPath, state, error)) {
    std::fprintf(stderr, "type7402-phone: %s\n", error.c_str());
    return kExitFailure;
  }

  auto line = options->devicePath.empty() ? SerialLine::OpenPseudoTerminal(options->linkPath, error)
                                          : SerialLine::OpenDevice(options->devicePath, error);
  if (!line) {
    std::fprintf(stderr, "type7402-phone: %s\n", error.c_str());
    return kExitFailure;
  }
  line->SetPace(options->pace);
  // The path on stdout tells whoever started the telephone that it is ready.
  std::printf("%s\n", line->Path().c_str());
  std::fflush(stdout);

  Telephone telephone(*line, state, *options);
  telephone.Run();
  return 0;
}

#include "shell/batch/port_failure_report.h"

#include <array>
#include <optional>
#include <string_view>

#include "platform/base/remote_port_url.h"
#include "platform/serial/port_diagnosis.h"

namespace type7402 {
namespace {

struct PortName {
  std::uint8_t port;
  std::string_view label;
  std::string_view option;  // what a hint's ready-to-paste device option is called
};
constexpr std::array<PortName, 2> kPorts = {{{1, "COM1", "--com1"}, {2, "COM2", "--com2"}}};

}  // namespace

std::string PortFailureReport(const SerialDriver& driver, const SystemRoots& roots,
                              const std::function<UserGroups()>& user) {
  std::string report;
  std::optional<UserGroups> groups;
  for (const PortName& name : kPorts) {
    const CallResult failure = driver.OpenFailure(name.port);
    // Error 0: the driver refused on its own, with no reason from the system.
    if (failure.path.empty() || failure.error == 0) continue;
    if (IsRemotePort(failure.path)) {
      report += FormatPortFailure(name.label, failure.path, PortDiagnosis{failure.Reason(), {}});
      continue;
    }
    if (!groups) groups = user();
    report += FormatPortFailure(
        name.label, failure.path,
        DiagnosePortFailure(failure.path, failure.error, name.option, roots, *groups));
  }
  return report;
}

}  // namespace type7402

#include "shell/app/adapter_choice.h"

#include <vector>

#include "platform/serial/serial_by_id.h"

namespace type7402 {

std::optional<std::string> OnlyAdapter(const Settings& settings, const SystemRoots& roots) {
  if (settings.com1Given || settings.demo) return std::nullopt;
  const std::vector<std::string> adapters = SerialByIdEntries(roots);
  if (adapters.size() != 1) return std::nullopt;
  return adapters.front();
}

}  // namespace type7402

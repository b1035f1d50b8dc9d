#include "platform/base/error_text.h"

#include <locale.h>
#include <string.h>

namespace type7402 {

std::string ErrorText(int error) {
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c == static_cast<locale_t>(nullptr)) return "error " + std::to_string(error);
  std::string text = strerror_l(error, c);
  freelocale(c);
  return text;
}

}  // namespace type7402

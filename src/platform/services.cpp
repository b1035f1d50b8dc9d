/*
 * Hands every caller the same instance, whose pointers start null.
 */
#include "platform/services.h"

namespace type7402 {

Services& Platform() {
  static Services services;
  return services;
}

}  // namespace type7402

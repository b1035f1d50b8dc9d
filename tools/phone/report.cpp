/*
 * Writes one-line messages to stderr. Each line is put together in full, written with a single
 * call and flushed, so its parts stay together and it appears at once.
 */
#include "report.h"

#include <cstdio>

namespace type7402::vphone {

namespace {

void Report(std::string_view kind, std::string_view what) {
  std::string line = "type7402-phone: ";
  line += kind;
  line += what;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ReportViolation(std::string_view what) { Report("violation: ", what); }

void ReportNote(std::string_view what) { Report("", what); }

std::string HexByte(std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
}

}  // namespace type7402::vphone

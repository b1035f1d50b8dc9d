/*
 * Passes the command line and build settings to RunProgram and returns its result as the exit
 * code.
 */
#include "shell/program.h"

int main(int argc, char** argv) {
  const type7402::ProgramInfo info{TYPE7402_VERSION, TYPE7402_BUILD_DATA_DIR};
  return type7402::RunProgram(argc, argv, info);
}

#pragma once

namespace type7402 {

// The whole program: command line, start-up in its fixed order, the main
// body, and the exit steps (which run however the program ends).
int RunProgram(int argc, char** argv);

}  // namespace type7402

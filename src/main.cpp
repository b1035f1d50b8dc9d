#include "shell/program.h"

int main(int argc, char** argv) { return type7402::RunProgram(argc, argv); }

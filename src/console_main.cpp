// The console launcher of the Windows program (veldrakken.com).
#include "Port/System/ConsoleLauncher.h"

int main(int argc, char** argv) { return Port::RunConsoleLauncher(argc, argv); }

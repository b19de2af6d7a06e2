#include "Port/ProgramEntry.h"

int main(int argc, char** argv) { return Port::ProgramMain(argc, argv); }

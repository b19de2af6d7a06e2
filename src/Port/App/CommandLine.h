#pragma once
// The options of the command line, and the one-line usage errors that
// refuse what the program does not understand.

namespace Port {

// The option names of the command line.
bool IsKnownOption(const char* arg);

// The usage errors, one line each on the error stream, naming the argument.
void PrintUnknownOption(const char* arg, const char* programName);
void PrintMissingValue(const char* option, const char* programName);
void PrintEmptyArgument(int index, const char* programName);
void PrintUnexpectedArgument(const char* arg, const char* programName);
void PrintUnknownGame(const char* id);

// Reads the arguments left to right up to "--extract-data", "--help" or
// "-h", which read the rest themselves: every option has its value, the
// game id and the window sizes are valid, no argument is empty, and nothing
// else begins with "-". The first fault prints its line and answers false
// (the caller exits with 2).
bool CheckArguments(int argc, char** argv, const char* programName);

// The data location named on the command line: 0 when it is a folder or a
// file that opens as a package; else prints why and answers the exit code
// (1 when nothing is there, 2 when it is neither a folder nor a package, a
// device or a text file for one).
int CheckDataLocation(const char* path, const char* programName);

}  // namespace Port

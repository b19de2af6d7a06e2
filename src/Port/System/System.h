#pragma once
// The few operating-system services the program takes from Windows, each
// with its Linux form: console attachment, the roaming application-data
// folder, the program's own executable, the environment and process
// creation. (Sockets join this layer with their users.)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace Port::System {

// True when the standard error stream already goes somewhere: a file, a
// pipe or a terminal.
bool ErrorStreamIsValid();

// Windows attaches a windowed program to its parent's console and reopens
// the standard output and error streams on it; true when that worked. A
// Linux program always inherits its parent's streams, so there this is a
// no-op that answers false (nothing was attached).
bool AttachParentConsole();

// Windows: a windowed program whose error stream is a console handed on to
// it (by the console launcher, veldrakken.com) joins that console too, so
// the console's Ctrl+C, Ctrl+Break and closing reach it; its streams stay
// as they are. True when it joined. Linux: a no-op that answers false.
bool JoinConsoleOfErrorStream();

// The program's arguments in UTF-8: on Windows taken from the system's wide
// command line (the narrow argv of the C run time is in the code page), on
// Linux argv as given.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The user's roaming application-data folder, in UTF-8, without a trailing
// separator; empty when it cannot be found. On Windows: %APPDATA%, else the
// shell's folder (SHGetFolderPathW, CSIDL_APPDATA), which the system sets it
// to. On Linux: $XDG_DATA_HOME, else $HOME/.local/share (the folder SDL's
// preference paths live in); a value that is not an absolute path is
// ignored, as the XDG rules say.
std::string RoamingAppDataFolder();

// The separator placed between the application-data folder and a name.
#ifdef _WIN32
constexpr char kAppDataSeparator = '\\';
#else
constexpr char kAppDataSeparator = '/';
#endif

// The program's own executable (Windows: GetModuleFileNameW; Linux: the
// link /proc/self/exe), in UTF-8; empty when it cannot be found or its path
// is 32768 characters or longer.
std::string ExecutablePath();

// Tests point the program's own executable somewhere else; empty restores it.
void SetExecutablePathOverride(const std::string& path);

// Sets (value not null) or removes (null) a variable of the process's own
// environment, which a started process inherits.
void SetEnvironmentValue(const char* name, const char* value);

// True when the variable is set, to an empty value too. (Windows' C run time
// drops empty values, so there the system's copy is asked.)
bool HasEnvironmentValue(const char* name);

// Starts a program as a new process with an argument list (the program's
// path is put before it as the first argument), the current environment and
// the current folder, without a shell, and does not wait for it. The
// standard streams are passed on when the error stream is valid
// (ErrorStreamIsValid); otherwise the new process gets none of them (they
// read and write nothing). True when the process started; otherwise
// *error holds the system's error code.
// On Windows CreateProcessW with a command line quoted for the C run time
// (Port::AppendQuotedArgument).
bool StartProcess(const std::string& program, const std::vector<std::string>& args, unsigned long* error);

// Runs a program with a whole argument list, argv[0] (the name the program
// sees itself called by) included, the current environment and folder and
// the three standard streams as they are, and waits for it to end. True with
// *exitCode set to its exit code when it ran (on Linux 128 plus the number
// of the signal that ended it); otherwise *error holds the system's error
// code. While the program runs, Ctrl+C and Ctrl+Break of the console are
// left to it (it shares the console): this process does not end on them.
bool RunProcessAndWait(const std::string& program, const std::vector<std::string>& argv, int* exitCode,
                       unsigned long* error);

// A started program whose standard input is a pipe that this process
// writes. Closing the pipe is the end of the program's input; the handle's
// end closes it and waits, as Close does.
class InputPipe {
 public:
  InputPipe() = default;
  ~InputPipe();
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;

  // Writes all `size` bytes, blocking while the program does not read.
  // False with *error set to the system's error code when a write failed
  // (the program has closed its input or ended: EPIPE on Linux,
  // ERROR_NO_DATA or ERROR_BROKEN_PIPE on Windows), or after Close.
  bool Write(const void* data, std::size_t size, unsigned long* error);
  // Closes the pipe and waits for the program to end: its exit code (on
  // Linux 128 plus the number of the signal that ended it), -1 when it
  // could not be waited for. A second call gives the same again.
  int Close();

 private:
  friend std::unique_ptr<InputPipe> StartProcessWithInput(const std::string&, const std::vector<std::string>&,
                                                          unsigned long*);
#ifdef _WIN32
  void* pipe_ = nullptr;
  void* process_ = nullptr;
#else
  int pipe_ = -1;
  int pid_ = -1;
#endif
  bool closed_ = false;
  int exitCode_ = -1;
};

// Starts a program with an argument list (the program's name is put before
// it as the first argument), the current environment and folder, without a
// shell, with its standard input a pipe of its own; its output and error
// streams are this process's when the error stream is valid
// (ErrorStreamIsValid), else it gets none. A name without a folder is looked
// for as the system looks for commands: on Linux along PATH (execvp's
// search), on Windows by CreateProcessW's search (this program's folder,
// the current one, the system's, then PATH; ".exe" added). The new process
// gets no other descriptor or handle of this one, and a process group of its
// own, so that Ctrl+C at a terminal reaches this process alone, which then
// ends the program's input itself. Null with *error set to the system's error code when it cannot be
// started (a program that is not found among them).
// On Linux SIGPIPE is ignored from the first call on: a write into a pipe
// whose reader is gone then fails instead of ending this process (the
// started program gets the default action back).
// On Windows CreateProcessW with a command line quoted for the C run time
// (Port::AppendQuotedArgument) and only the pipe's reading end and the
// output streams inherited.
std::unique_ptr<InputPipe> StartProcessWithInput(const std::string& program, const std::vector<std::string>& args,
                                                 unsigned long* error);

// The system's own text for an error code of StartProcess,
// RunProcessAndWait or an InputPipe, in UTF-8, without a line end.
std::string ErrorText(unsigned long error);

// Renames a file or folder (UTF-8 paths); a file already at `to` is
// replaced in the same step, as rename() does on Linux. A plain rename onto
// an existing file fails on Windows: there MoveFileExW with
// MOVEFILE_REPLACE_EXISTING. False with `error` set (errno values where the
// system's error has one: no such file, access denied, exists, not empty)
// when it failed.
bool MoveReplacing(const std::string& from, const std::string& to, std::error_code& error);

// This process's id (getpid, GetCurrentProcessId): the name of a temporary
// file that another program's process may write beside it at the same time.
unsigned long ProcessId();

// What tells one file or folder from every other on the machine: its
// device and inode on Linux (stat), its volume's serial number and file
// index on Windows (GetFileInformationByHandle; the C run time's stat has no
// inodes there). False when the path cannot be looked at.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};
bool IdentifyFile(const std::string& path, FileIdentity* identity);

// True when the path itself is a symbolic link (lstat); on Windows any
// reparse point, so junctions too. A path that cannot be looked at is none.
bool IsLink(const std::string& path);

// The absolute path with every link on the way resolved (Linux: realpath;
// Windows: GetFinalPathNameByHandleW of the opened path), in UTF-8; empty
// when it cannot be resolved (a link that leads nowhere, a missing path).
std::string ResolvedPath(const std::string& path);

// Requests to end the program from outside it: on Linux SIGTERM and SIGINT,
// on Windows the console's Ctrl+C, Ctrl+Break, closing, log-off and
// shut-down. WatchEndRequests takes them over: the first request sets
// EndRequested and calls onRequest on a thread of its own (the program's
// quit event), and when the program has not begun to end (EndingBegins)
// kEndGraceMs later, a line is written and the process ends at once,
// without its saves: a program stuck somewhere still ends.
constexpr unsigned kEndGraceMs = 3000;
void WatchEndRequests(void (*onRequest)());
bool EndRequested();
// The program's own ending has begun (its saves); the watch stands down.
void EndingBegins();

#ifdef _WIN32
// UTF-8 and the wide (UTF-16) form of Windows' interfaces; invalid sequences
// become U+FFFD.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
#endif

}  // namespace Port::System

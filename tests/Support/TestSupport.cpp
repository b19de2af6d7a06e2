/*
 * Gives the tests temporary folders, changes to the environment and the error stream that
 * destructors undo, and child programs with their output kept. StartProgram lays the caller's
 * variables over the test's own, sends the child's output to files in a TempDir and returns a
 * RunningProgram. WaitForProgram takes that, collects the exit code and reads the files back;
 * RunProgram does both in turn. The process code exists twice, for Windows and for POSIX, behind
 * the same functions, so a change in behaviour has to be made in both.
 */
#include "Support/TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Port/System/Paths.h"
#include "Port/Package/DataInstall.h"

#ifdef _WIN32
#include "Port/App/GameSwitch.h"
#include "Port/System/System.h"
#else
extern char** environ;
#endif

namespace vktest {

#ifdef _WIN32
// Joins process id, a counter and the clock into a name, so the third try in process 1234 begins
// with "vktest-1234-3-". create_directory returns false both for a name already taken and for an
// error, and either leads to the next name until 1,000 tries are used up.
TempDir::TempDir() {
  static unsigned counter = 0;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path candidate =
        base / ("vktest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + "-" +
                std::to_string(GetTickCount64() % 100000));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate.generic_string();  // '/' between names, as the tests join them
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}
#else
TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vktest-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself and makes the folder, so afterwards tmpl holds
  // the real name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}
#endif

// The six X's must stay at the very end, since mkstemp and _mktemp_s fill them in there.
std::string TempFileTemplate(const std::string& stem) {
  return (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
}

namespace {
// A null value removes the variable, which is not the same as setting it to an empty string.
void SetVariable(const std::string& name, const char* value) {
#ifdef _WIN32
  Port::System::SetEnvironmentValue(name.c_str(), value);
#else
  if (value) setenv(name.c_str(), value, 1);
  else unsetenv(name.c_str());
#endif
}
}  // namespace

// old_ is read in the initialiser list, before the body sets the new path.
UserDataFolder::UserDataFolder() : old_(Port::GetUserDataPath()) { Port::SetUserDataPath(dir_.path()); }
// The body runs before dir_ is destroyed, so the old path is back in place before the temporary
// folder is removed.
UserDataFolder::~UserDataFolder() { Port::SetUserDataPath(old_); }

TempDir::~TempDir() {
  // With the install's retries: on Windows a program that has just ended
  // can hold its files (its own copy of the program among them) a moment
  // longer, and a folder left behind stays in Wine's temporary folder.
  std::error_code ec;
  // Under Wine removing a folder of the sample package's 1,500 files takes
  // seconds of the Wine server: the run there has a trash folder beside the
  // sample cache, which the host empties when the run ends.
  if (const char* cache = std::getenv("VKTEST_SAMPLE_CACHE"); cache && *cache) {
    const std::filesystem::path trash = Utf8(std::string(cache) + "/trash");
    const std::filesystem::path self = Utf8(path_);
    if (std::filesystem::is_directory(trash, ec)) {
      // The folder's own name is unique already and is kept in the trash. A rename that fails, as
      // it does across file systems, falls through to the removal below.
      std::filesystem::rename(self, trash / self.filename(), ec);
      if (!ec) return;
    }
  }
  if (Port::RemoveTree(Utf8(path_), ec)) return;
  // The program's removal stops at a depth some tests pass on purpose.
  std::filesystem::remove_all(Utf8(path_), ec);
}

void EnvGuard::Remember(const std::string& name) {
  // Only the value from before the first change is kept: after Set to "a" and then to "b", the
  // destructor still restores the original.
  if (saved_.count(name)) return;
  const char* v = std::getenv(name.c_str());
  // std::nullopt records that the variable was not set, so the destructor removes it instead of
  // leaving it empty.
  saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
}

void EnvGuard::Set(const std::string& name, const std::string& value) {
  Remember(name);
  SetVariable(name, value.c_str());
}

void EnvGuard::Unset(const std::string& name) {
  Remember(name);
  SetVariable(name, nullptr);
}

EnvGuard::~EnvGuard() {
  for (auto& [name, value] : saved_) {
    SetVariable(name, value ? value->c_str() : nullptr);
  }
}

std::filesystem::path Utf8(const std::string& path) {
  // The char8_t type is what tells std::filesystem::path that the bytes are UTF-8; the bytes
  // themselves are not changed.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(Utf8(path)); }

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  // Going on one character after each match finds "aa" twice in "aaa". An empty `what` matches at
  // each position and at the end, so it counts 4 there.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// With the prefix "a: " the text "a: 1\nb\na: 2" gives "1" and "2"; a last line without a line end
// counts too.
std::vector<std::string> LinesWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The length check keeps a prefix that itself contains a line end from matching across two
    // lines, where the length passed to substr would wrap around.
    if (text.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size())
      lines.push_back(text.substr(start + prefix.size(), end - start - prefix.size()));
    start = end + 1;
  }
  return lines;
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::filesystem::path p = Utf8(path);
  // A bare file name has no parent, and there is no folder to make for it.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << contents;
}

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(Utf8(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

StderrCapture::StderrCapture() {
#ifdef _WIN32
  // mkstemp's file denies all sharing: it could not be read back while a
  // process the test started still holds it as its error stream.
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // _mktemp_s overwrites the template, so each attempt starts from a new one. _O_EXCL makes the
    // open fail if another process took the name in between, and the loop then tries again.
    std::string name = TempFileTemplate("vkstderr");
    if (_mktemp_s(name.data(), name.size() + 1) != 0) continue;
    _wsopen_s(&fd, Port::System::Widen(name).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO,
              _S_IREAD | _S_IWRITE);
    if (fd >= 0) file_ = name;
  }
  if (fd < 0) throw std::runtime_error("cannot make the capture file");
#else
  std::string name = TempFileTemplate("vkstderr");
  int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  file_ = name;
#endif
  // Text still buffered belongs to the real error stream and has to leave before fd 2 points to
  // the file.
  std::fflush(stderr);
  // This duplicate is the only way back to the real stream; Take puts it on fd 2 again.
  saved_ = dup(2);
  dup2(fd, 2);
  close(fd);
#ifdef _WIN32
  _setmode(2, _O_BINARY);  // line ends as written
#endif
}

// Flushes while fd 2 is still the file, so the last text is captured, then restores the stream and
// reads the file. done_ lets later calls return the same text and keeps the destructor from
// restoring a second time.
std::string StderrCapture::Take() {
  if (!done_) {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    text_ = ReadFile(file_);
    std::remove(file_.c_str());
    done_ = true;
  }
  return text_;
}

StderrCapture::~StderrCapture() { Take(); }

#ifdef _WIN32
RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::optional<std::string>>& env) {
  using Port::System::Narrow;
  using Port::System::Widen;
  std::map<std::string, std::string> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a row of null-terminated strings that ends with an empty one.
    for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
      const std::string entry = Narrow(e);
      // In "=C:=C:\work" the search from index 1 finds the second '=' at 3, which gives the name
      // "=C:" and the value "C:\work".
      const std::size_t eq = entry.find('=', 1);  // names of the hidden drive folders begin with '='
      if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [k, v] : env) {
    if (v) vars[k] = *v;
    else vars.erase(k);
  }
  std::wstring envBlock;
  for (const auto& [k, v] : vars) envBlock += Widen(k + "=" + v) + L'\0';
  // A further null after the last entry's own marks the end of the block.
  envBlock += L'\0';

  std::wstring commandLine;
  // The program's path goes first because the child reads its arguments from this one line and
  // expects its own name as argument 0.
  Port::AppendQuotedArgument(commandLine, Widen(program));
  for (const std::string& arg : args) Port::AppendQuotedArgument(commandLine, Widen(arg));

  RunningProgram running;
  running.dir = std::make_shared<TempDir>();
  running.outFile = *running.dir / "out";
  running.errFile = *running.dir / "err";
  // TRUE makes the handles inheritable; without it the child could not use them as its streams.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Sharing lets ErrorOutputSoFar read the file while the child still has it open for writing.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, share, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(Widen(running.outFile).c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(Widen(running.errFile).c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it needs the string's own buffer and not a
  // constant.
  const bool started = CreateProcessW(Widen(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, envBlock.data(), nullptr, &startup, &process);
  // The child has its own inherited copies. The parent's are closed whether or not the start
  // succeeded.
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (started) {
    CloseHandle(process.hThread);
    running.pid = static_cast<int>(process.dwProcessId);
    // The process handle stays open for WaitForProgram, which closes it.
    running.process = process.hProcess;
  }
  return running;
}

namespace {
// The program's streams are in text mode: its line ends read as written.
std::string TextLines(std::string text) {
  // Once the '\r' is erased, `at` is the position of the '\n', so the search can go on from there.
  // A '\r' without '\n' after it stays.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}
}  // namespace

std::string ErrorOutputSoFar(const RunningProgram& running) { return TextLines(ReadFile(running.errFile)); }

ProgramResult WaitForProgram(RunningProgram& running, int timeoutSeconds) {
  ProgramResult result;
  if (!running.process) return result;
  HANDLE process = static_cast<HANDLE>(running.process);
  // A timeout of 5 waits 5,000 ms; 0 or less waits without limit.
  const DWORD waited = WaitForSingleObject(process, timeoutSeconds > 0 ? DWORD(timeoutSeconds) * 1000 : INFINITE);
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(process, 128 + 9);  // as a SIGKILL reads on Linux
    // TerminateProcess returns before the process has ended, so this second wait is needed for a
    // final exit code.
    WaitForSingleObject(process, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  // With the handle cleared, a second call returns the default result with exit code -1 instead of
  // using a closed handle.
  running.process = nullptr;
  running.pid = -1;
  result.exitCode = static_cast<int>(code);
  result.out = TextLines(ReadFile(running.outFile));
  result.err = TextLines(ReadFile(running.errFile));
  return result;
}
#else
RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::optional<std::string>>& env) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Splits at the first '=', so a value may contain more of them.
    if (eq) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [k, v] : env) {
    if (v) vars[k] = *v;
    else vars.erase(k);
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // The pointers lead into envStrings, so that vector must be complete first: a later push_back
  // could move the strings. argStrings and argv below follow the same order.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  RunningProgram running;
  running.dir = std::make_shared<TempDir>();
  running.outFile = *running.dir / "out";
  running.errFile = *running.dir / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens happen in the child before the program starts, so the test's own streams are
  // untouched.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, running.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, running.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn takes the program as a path and does not search PATH for it.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // After a failed start pid stays -1, and WaitForProgram then returns exit code -1 with empty
  // output.
  if (rc == 0) running.pid = pid;
  return running;
}

std::string ErrorOutputSoFar(const RunningProgram& running) { return ReadFile(running.errFile); }

ProgramResult WaitForProgram(RunningProgram& running, int timeoutSeconds) {
  ProgramResult result;
  if (running.pid <= 0) return result;
  int status = 0;
  if (timeoutSeconds > 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // With WNOHANG waitpid returns 0 while the child runs, so the loop looks every 50 ms until it
    // ends or the time is up.
    while (waitpid(running.pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(running.pid, SIGKILL);
        // The killed child still has to be collected, which also fills status with the signal.
        waitpid(running.pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  } else {
    waitpid(running.pid, &status, 0);
  }
  // The system may give a collected pid to another process, so it must not be waited for or killed
  // again.
  running.pid = -1;
  // A normal exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(running.outFile);
  result.err = ReadFile(running.errFile);
  return result;
}
#endif

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env) {
  // `running` owns the folder with the output files, which goes when this function returns; the
  // result already holds the text. No timeout is passed, so a program that hangs also holds up the
  // test.
  RunningProgram running = StartProgram(program, args, env);
  return WaitForProgram(running);
}

}  // namespace vktest

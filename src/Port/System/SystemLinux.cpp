/*
 * Implements the services on POSIX calls and a few of Linux's own, such as pipe2 and
 * /proc/self/exe. Programs are started by posix_spawn or posix_spawnp with a null-ended pointer
 * array over strings that outlive the call, and failures come back as errno values that ErrorText
 * can turn into words. StartProcessWithInput hands the pipe's writing end and the process id to an
 * InputPipe, whose Close ends the input first and then collects the exit code. An end request
 * travels from the signal handler through a semaphore to a detached thread, which calls the
 * callback and then polls the flag that EndingBegins sets. WatchEndRequests puts that chain in
 * place and has to come first.
 */
#include "Port/System/System.h"

#include "Port/System/Folders.h"

// The Linux forms; SystemWindows.cpp holds the Windows ones.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace Port::System {

// A closed descriptor makes fstat fail, which answers false. /dev/null is a character device, so
// an error stream sent there counts as valid and is handed on as it is.
bool ErrorStreamIsValid() {
  struct stat st {};
  if (fstat(STDERR_FILENO, &st) != 0) return false;
  return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool AttachParentConsole() { return false; }

bool JoinConsoleOfErrorStream() { return false; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
  return args;
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool MoveReplacing(const std::string& from, const std::string& to, std::error_code& error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) {
    error.clear();
    return true;
  }
  // The generic category holds errno values, so callers can compare the result with std::errc.
  error = std::error_code(errno, std::generic_category());
  return false;
}

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  struct stat st {};
  // stat follows links, so a link and its target give the same identity. On failure *identity
  // keeps what it held.
  if (stat(path.c_str(), &st) != 0) return false;
  identity->device = static_cast<std::uint64_t>(st.st_dev);
  identity->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string ResolvedPath(const std::string& path) {
  // With a null buffer realpath allocates the result itself, which is why it is freed after the
  // copy.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string text = resolved;
  std::free(resolved);
  return text;
}

OpenFolder::OpenFolder(const std::string& path) : dir_(opendir(path.c_str())) {}

OpenFolder::~OpenFolder() {
  if (dir_ != nullptr) closedir(static_cast<DIR*>(dir_));
}

// The source gives up its stream, so that just one of the two destructors closes it.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept : dir_(other.dir_) { other.dir_ = nullptr; }

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  // Without this test a self-move would close the stream and leave the object empty.
  if (this != &other) {
    if (dir_ != nullptr) closedir(static_cast<DIR*>(dir_));
    dir_ = other.dir_;
    other.dir_ = nullptr;
  }
  return *this;
}

bool OpenFolder::IsOpen() const { return dir_ != nullptr; }

OpenFolder OpenFolder::Sub(const std::string& name) const {
  OpenFolder sub;
  if (dir_ == nullptr) return sub;
  // The name is looked up from the open folder's descriptor, so renaming the parent in the
  // meantime changes nothing. O_DIRECTORY makes a plain file fail here.
  const int fd = openat(dirfd(static_cast<DIR*>(dir_)), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return sub;
  // On success the stream owns the descriptor and closedir closes it too; on failure it still
  // belongs to this method.
  sub.dir_ = fdopendir(fd);
  if (sub.dir_ == nullptr) close(fd);
  return sub;
}

bool OpenFolder::List(std::vector<FolderEntry>& out) const {
  if (dir_ == nullptr) return false;
  DIR* dir = static_cast<DIR*>(dir_);
  // The read position lives in the shared stream, so a second List would find nothing without
  // going back to the start. Entries are appended to `out`, which is not cleared.
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    // Skips just "." and "..": a name such as ".cfg" or "..." has a further character and stays.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    FolderEntry& e = out.emplace_back();
    e.name = name;
    if (entry->d_type == DT_REG) {
      e.kind = EntryKind::File;
    } else if (entry->d_type == DT_DIR) {
      e.kind = EntryKind::Folder;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // For a link the kind of its target counts, and some file systems report no type at all, so
      // both cases ask fstatat. A link that leads nowhere keeps the kind it was created with.
      struct stat st {};
      if (fstatat(dirfd(dir), name, &st, 0) == 0) {
        e.kind = S_ISREG(st.st_mode) ? EntryKind::File : S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
      }
    }
  }
  return true;
}

// Appends to `text`; when a read fails midway, the bytes read up to then stay in it.
bool OpenFolder::ReadFile(const std::string& name, std::string& text) const {
  if (dir_ == nullptr) return false;
  const int fd = openat(dirfd(static_cast<DIR*>(dir_)), name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[16384];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ok = n == 0;
    break;
  }
  close(fd);
  return ok;
}

std::string RoamingAppDataFolder() {
  // The first absolute value wins, and trailing slashes are then cut: "/data//" gives "/data",
  // while "/" stays because one character is always left.
  std::string folder;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    folder = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    folder = std::string(home) + "/.local/share";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

namespace {
std::string g_executableOverride;
constexpr std::size_t kMaxPath = 32768;
}  // namespace

std::string ExecutablePath() {
  if (!g_executableOverride.empty()) return g_executableOverride;
  std::vector<char> buffer(kMaxPath);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path silently and adds no ending 0. A result that fills the buffer may be
  // cut, so at most 32767 bytes are accepted, and the length comes from n.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

void SetExecutablePathOverride(const std::string& path) { g_executableOverride = path; }

void SetEnvironmentValue(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

bool HasEnvironmentValue(const char* name) { return std::getenv(name) != nullptr; }

// The program's name and its arguments as exec takes them, null-ended.
class ArgumentVector {
 public:
  // The pointers are taken once all strings are in place, since a growing vector moves its strings
  // and a short string keeps its characters inside itself. Program "p" with arguments "a" and "b"
  // gives p, a, b, null.
  ArgumentVector(const std::string& program, const std::vector<std::string>& args) {
    items_.reserve(args.size() + 1);
    items_.push_back(program);
    items_.insert(items_.end(), args.begin(), args.end());
    for (std::string& item : items_) pointers_.push_back(item.data());
    pointers_.push_back(nullptr);
  }
  // A copy would hold pointers into the other object's strings.
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;
  char* const* data() const { return pointers_.data(); }

 private:
  std::vector<std::string> items_;
  std::vector<char*> pointers_;
};

bool StartProcess(const std::string& program, const std::vector<std::string>& args, unsigned long* error) {
  ArgumentVector argv(program, args);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!ErrorStreamIsValid()) {
    // No streams to hand on: the new process reads and writes nothing.
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  // `program` is used as a path, without a search along PATH. posix_spawn returns its error code
  // instead of setting errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = static_cast<unsigned long>(rc);
    return false;
  }
  if (error) *error = 0;
  return true;
}

bool RunProcessAndWait(const std::string& program, const std::vector<std::string>& argv, int* exitCode,
                       unsigned long* error) {
  std::vector<std::string> items = argv;
  // argv[0] may differ from `program`; an empty list gets the program's path, so that the new
  // process still sees a name.
  if (items.empty()) items.push_back(program);
  std::vector<char*> pointers;
  for (std::string& item : items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, pointers.data(), environ);
  if (rc != 0) {
    if (error) *error = static_cast<unsigned long>(rc);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      if (error) *error = static_cast<unsigned long>(errno);
      return false;
    }
  }
  // An exit code of 3 is passed on as 3; an end by SIGTERM (15) gives 143.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (error) *error = 0;
  return true;
}

namespace {

// A descriptor at 3 or above, close-on-exec: a pipe end made while one of
// the standard streams was closed would take that stream's number.
int AboveStandardStreams(int fd) {
  if (fd > 2) return fd;
  // Takes the lowest free number from 3 up and gives up the old one: the caller must go on with
  // the returned descriptor, which is -1 on failure.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

// Waits for the process, whatever signals come in between.
int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

InputPipe::~InputPipe() { Close(); }

bool InputPipe::Write(const void* data, std::size_t size, unsigned long* error) {
  if (closed_ || pipe_ < 0) {
    if (error) *error = EBADF;
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(pipe_, bytes, size);
    // A write may take only part of the bytes, for example 40000 of 100000; the loop then goes on
    // with the other 60000. One interrupted before its first byte is repeated.
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = static_cast<unsigned long>(errno);
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  if (error) *error = 0;
  return true;
}

int InputPipe::Close() {
  if (closed_) return exitCode_;
  closed_ = true;
  // The pipe is closed before the wait: a program that reads to the end of its input would
  // otherwise not end, and both would wait for each other.
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  exitCode_ = pid_ > 0 ? WaitForExit(pid_) : -1;
  pid_ = -1;
  return exitCode_;
}

std::unique_ptr<InputPipe> StartProcessWithInput(const std::string& program, const std::vector<std::string>& args,
                                                 unsigned long* error) {
  // A reader that goes away must not end this process: its write fails.
  static std::once_flag ignorePipeSignal;
  std::call_once(ignorePipeSignal, [] { std::signal(SIGPIPE, SIG_IGN); });

  int fds[2];
  // Close-on-exec is set as the pipe is made, so a process started by another thread at that
  // moment does not keep an end open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    if (error) *error = static_cast<unsigned long>(errno);
    return nullptr;
  }
  const int readEnd = AboveStandardStreams(fds[0]);
  const int writeEnd = AboveStandardStreams(fds[1]);
  if (readEnd < 0 || writeEnd < 0) {
    if (error) *error = static_cast<unsigned long>(errno);
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
    return nullptr;
  }

  ArgumentVector argv(program, args);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy at descriptor 0 has no close-on-exec flag and survives into the program, unlike the
  // original.
  posix_spawn_file_actions_adddup2(&actions, readEnd, 0);
  if (!ErrorStreamIsValid()) {
    for (int fd = 1; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
  }
  // Whatever else this process has open, the program gets none of it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // No signal blocked, SIGPIPE at its default action, a group of its own.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly. Group 0
  // means a new group numbered like the process, and each attribute counts only with its flag set
  // below.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a reading end, writing to an ended program would fill the pipe and
  // block instead of failing.
  close(readEnd);
  if (rc != 0) {
    close(writeEnd);
    if (error) *error = static_cast<unsigned long>(rc);
    return nullptr;
  }
  auto process = std::make_unique<InputPipe>();
  process->pipe_ = writeEnd;
  process->pid_ = pid;
  if (error) *error = 0;
  return process;
}

std::string ErrorText(unsigned long error) { return std::strerror(static_cast<int>(error)); }

namespace {

std::atomic<bool> g_endRequested{false};
std::atomic<bool> g_endingBegun{false};
void (*g_onEndRequest)() = nullptr;
// Posted by the signal handler (sem_post may be called there), waited for
// by the watch.
sem_t g_endRequest;

void OnEndSignal(int) {
  // The exchange lets only the first signal post; later ones change nothing.
  if (!g_endRequested.exchange(true)) sem_post(&g_endRequest);
}

void WatchForTheEnd() {
  // sem_wait also returns when a signal interrupts it, so only a real post ends the loop.
  while (sem_wait(&g_endRequest) != 0) {
  }
  if (g_onEndRequest) g_onEndRequest();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndGraceMs);
  while (std::chrono::steady_clock::now() < until) {
    if (g_endingBegun) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (g_endingBegun) return;
  std::fprintf(stderr, "veldrakken: the program did not end within %u s of the request to end: it ends now, "
                       "without its saves\n", kEndGraceMs / 1000);
  // Ends without destructors or exit handlers, where a stuck program could hang again.
  std::_Exit(1);
}

}  // namespace

void WatchEndRequests(void (*onRequest)()) {
  static std::once_flag once;
  std::call_once(once, [onRequest] {
    // Callback and semaphore are ready before the thread and the handlers use them, as a signal
    // may arrive right after sigaction. Later calls do nothing, so the first callback stays.
    g_onEndRequest = onRequest;
    sem_init(&g_endRequest, 0, 0);
    std::thread(WatchForTheEnd).detach();
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts go on where the system can restart them.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  });
}

bool EndRequested() { return g_endRequested.load(std::memory_order_relaxed); }

void EndingBegins() { g_endingBegun = true; }

}  // namespace Port::System

#endif  // _WIN32

/*
 * Implements the services on the wide Win32 interfaces: UTF-8 texts pass through Widen on the way
 * in and Narrow on the way out. A program is started from one command-line string that
 * AppendQuotedArgument extends argument by argument, with the standard handles marked inheritable
 * beforehand. StartProcessWithInput limits inheritance to a list of handles and leaves the pipe's
 * writing end and the process handle to an InputPipe, whose Close closes the first and then waits
 * on the second. An end request goes from the console's handler thread through an event to a
 * detached watch thread, which calls the callback and polls the flag that EndingBegins sets.
 * WatchEndRequests must create the event before it registers the handler.
 */
#include "Port/System/System.h"

#include "Port/System/Folders.h"

// The Windows forms; SystemLinux.cpp holds the Linux ones.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "Port/System/CommandLine.h"

namespace Port::System {

// The first conversion call only measures and the second fills the string. The length is passed
// explicitly, so 0 characters inside the text survive and no ending 0 is counted. Empty text
// returns early because the call treats a length of 0 as an error.
std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// Measures and fills like Widen, the other way round: the one wide character U+00E9 becomes two
// bytes.
std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  }
  return utf8;
}

namespace {

// A windowed program may have no standard handles at all, and a stored value may no longer name an
// open object, which GetFileType reports as unknown.
bool HandleIsValid(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::string g_executableOverride;
// Counted in wide characters with the ending 0, so the longest path that fits has 32767.
constexpr DWORD kMaxPath = 32768;

}  // namespace

bool ErrorStreamIsValid() { return HandleIsValid(GetStdHandle(STD_ERROR_HANDLE)); }

namespace {
// The new process gets this one's three standard streams.
void HandOnStandardStreams(STARTUPINFOW& startup) {
  // CreateProcessW reads the three handle fields only with this flag. A handle crosses over only
  // when it is marked inheritable and the caller also passes TRUE for inheritance; the mark set
  // here stays on after the start.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
}
}  // namespace

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool MoveReplacing(const std::string& from, const std::string& to, std::error_code& error) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, as rename does on Linux, instead
  // of becoming a copy and a delete. Write-through makes the call return only once the move is
  // done on the disk.
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error.clear();
    return true;
  }
  const DWORD code = GetLastError();
  // Common codes become errno values, so that callers can compare with std::errc on both systems:
  // a file held open by another program (ERROR_SHARING_VIOLATION) reads as permission_denied.
  // Other codes keep their number in the system category.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      error = std::make_error_code(std::errc::no_such_file_or_directory);
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      error = std::make_error_code(std::errc::permission_denied);
      break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      error = std::make_error_code(std::errc::file_exists);
      break;
    case ERROR_DIR_NOT_EMPTY:
      error = std::make_error_code(std::errc::directory_not_empty);
      break;
    default:
      error = std::error_code(static_cast<int>(code), std::system_category());
  }
  return false;
}

// Opening the path follows links, so a link and its target give the same identity. Sharing is
// allowed for reading, writing and deleting, so that programs which have the file open are no
// obstacle.
bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  // Backup semantics open folders too; no access is asked, only attributes.
  HANDLE file = CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!ok) return false;
  identity->device = info.dwVolumeSerialNumber;
  // Joins the two halves of the index: high 1 and low 5 give 4294967301.
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string ResolvedPath(const std::string& path) {
  HANDLE file = CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::wstring resolved(kMaxPath, L'\0');
  // The path comes from the opened object, so links are already followed. It carries the "\\?\"
  // prefix that this call puts in front, and that prefix stays in the result.
  const DWORD n = GetFinalPathNameByHandleW(file, resolved.data(), kMaxPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(file);
  // On success n leaves out the ending 0; when the buffer is too small it is the size needed, so a
  // value from kMaxPath up is a failure.
  if (n == 0 || n >= kMaxPath) return {};
  resolved.resize(n);
  return Narrow(resolved);
}

// No handle is kept, just the path and whether it was a folder at this moment. List, Sub and
// ReadFile go through the path again, so they follow whatever is there by then. The error_code
// form keeps a failed look from throwing.
OpenFolder::OpenFolder(const std::string& path) : path_(path) {
  std::error_code ec;
  open_ = std::filesystem::is_directory(std::filesystem::path(Widen(path)), ec);
}

OpenFolder::~OpenFolder() = default;

// The source is marked closed because its path is no longer usable after the move.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept : path_(std::move(other.path_)), open_(other.open_) {
  other.open_ = false;
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    path_ = std::move(other.path_);
    open_ = other.open_;
    other.open_ = false;
  }
  return *this;
}

bool OpenFolder::IsOpen() const { return open_; }

OpenFolder OpenFolder::Sub(const std::string& name) const {
  if (!open_) return OpenFolder();
  // The constructor checks the joined path, so a missing name or a plain file gives an object that
  // is not open.
  return OpenFolder(path_ + "/" + name);
}

bool OpenFolder::List(std::vector<FolderEntry>& out) const {
  namespace fs = std::filesystem;
  if (!open_) return false;
  std::error_code ec;
  fs::directory_iterator it(fs::path(Widen(path_)), ec);
  if (ec) return false;
  // The iterator leaves out "." and ".." by itself. Entries are appended to `out`, and the type
  // tests follow links; what is neither file nor folder keeps the kind it was created with.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    FolderEntry& e = out.emplace_back();
    e.name = Narrow(it->path().filename().wstring());
    std::error_code typeError;
    if (it->is_regular_file(typeError)) {
      e.kind = EntryKind::File;
    } else if (it->is_directory(typeError)) {
      e.kind = EntryKind::Folder;
    }
  }
  return true;
}

bool OpenFolder::ReadFile(const std::string& name, std::string& text) const {
  if (!open_) return false;
  // Binary mode keeps line ends and a 0x1A byte as they are in the file.
  std::FILE* file = _wfopen(Widen(path_ + "/" + name).c_str(), L"rb");
  if (file == nullptr) return false;
  char buffer[16384];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // fread gives 0 both at the end of the file and on an error; ferror tells the two apart. Text
  // read before an error stays appended.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

bool AttachParentConsole() {
  // Fails when the parent has no console or when this process already has one; the streams are
  // then left untouched.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  // Attaching alone does not redirect the C run time's streams, so both are reopened on the
  // console's output.
  std::FILE* out = std::freopen("CONOUT$", "w", stdout);
  std::FILE* err = std::freopen("CONOUT$", "w", stderr);
  return out != nullptr && err != nullptr;
}

bool JoinConsoleOfErrorStream() {
  // A console handle reads as a character device; so does NUL, for which
  // there is no console of the parent to join, or one that does no harm.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!HandleIsValid(err) || GetFileType(err) != FILE_TYPE_CHAR) return false;
  return ::AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
}

std::vector<std::string> ProgramArguments(int, char**) {
  int argc = 0;
  // The system returns the array and its strings as one block, so a single LocalFree releases it.
  // If the call fails, the list stays empty.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; wide && i < argc; ++i) args.push_back(Narrow(wide[i]));
  if (wide) LocalFree(wide);
  return args;
}

std::string RoamingAppDataFolder() {
  std::string folder;
  // An empty APPDATA counts as missing. Trailing separators of either kind are cut afterwards:
  // "D:\Data\/" gives "D:\Data".
  if (const wchar_t* env = _wgetenv(L"APPDATA"); env && *env) {
    folder = Narrow(env);
  } else {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) folder = Narrow(path);
  }
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

std::string ExecutablePath() {
  if (!g_executableOverride.empty()) return g_executableOverride;
  std::wstring buffer(kMaxPath, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), kMaxPath);
  // GetModuleFileNameW cuts a path that is too long and returns the buffer size, so n equal to
  // kMaxPath means an incomplete path.
  if (n == 0 || n >= kMaxPath) return {};
  buffer.resize(n);
  return Narrow(buffer);
}

void SetExecutablePathOverride(const std::string& path) { g_executableOverride = path; }

void SetEnvironmentValue(const char* name, const char* value) {
  // The C run time keeps its own copy of the environment beside the
  // system's: both are changed. The run time cannot hold an empty value; the
  // system's copy, which a started process inherits, can.
  const std::wstring wideName = Widen(name);
  const std::wstring wideValue = value ? Widen(value) : std::wstring();
  // An empty value removes the variable here, in the system's copy as well. The system call
  // therefore has to come second: with the order reversed, setting "" would end with no variable
  // at all.
  _wputenv((wideName + L"=" + wideValue).c_str());
  SetEnvironmentVariableW(wideName.c_str(), value ? wideValue.c_str() : nullptr);
}

bool HasEnvironmentValue(const char* name) {
  wchar_t ignored[1];
  // Only the presence matters, so the buffer holds one character: "abc" does not fit, and the call
  // answers 4, the size it needs.
  return GetEnvironmentVariableW(Widen(name).c_str(), ignored, 1) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

bool StartProcess(const std::string& program, const std::vector<std::string>& args, unsigned long* error) {
  const std::wstring application = Widen(program);
  std::wstring commandLine;
  AppendQuotedArgument(commandLine, application);
  for (const std::string& arg : args) AppendQuotedArgument(commandLine, Widen(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  BOOL inherit = FALSE;
  if (ErrorStreamIsValid()) {
    // Hand the three standard streams on; with no valid error stream the new
    // process gets none of them.
    HandOnStandardStreams(startup);
    inherit = TRUE;
  }
  PROCESS_INFORMATION process{};
  // With an application name given there is no search for the program. The command line is passed
  // as a writable buffer because CreateProcessW may change it in place.
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr,
                      &startup, &process)) {
    if (error) *error = GetLastError();
    return false;
  }
  AllowSetForegroundWindow(process.dwProcessId);
  // Closing the handles does not end the program; it only lets the system drop its records once
  // the program is gone.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (error) *error = 0;
  return true;
}

namespace {
// Ctrl+C and Ctrl+Break go to every process of the console; the program
// that is waited for decides what they do.
BOOL WINAPI LeaveCtrlEventsToTheProgram(DWORD event) {
  // TRUE marks the event as handled, so the default handler, which would end this process, does
  // not run. Other events go on to the next handler.
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}
}  // namespace

bool RunProcessAndWait(const std::string& program, const std::vector<std::string>& argv, int* exitCode,
                       unsigned long* error) {
  const std::wstring application = Widen(program);
  std::wstring commandLine;
  for (const std::string& arg : argv) AppendQuotedArgument(commandLine, Widen(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  HandOnStandardStreams(startup);
  // Registered before the start, so there is no moment in which Ctrl+C would end this process
  // while the program already runs. Both ways out below remove it again.
  SetConsoleCtrlHandler(LeaveCtrlEventsToTheProgram, TRUE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    if (error) *error = GetLastError();
    SetConsoleCtrlHandler(LeaveCtrlEventsToTheProgram, FALSE);
    return false;
  }
  // The windowed program may bring its window to the front.
  AllowSetForegroundWindow(process.dwProcessId);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  // Stands as the result if the exit code cannot be read, so that case does not look like success.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  SetConsoleCtrlHandler(LeaveCtrlEventsToTheProgram, FALSE);
  if (exitCode) *exitCode = static_cast<int>(code);
  if (error) *error = 0;
  return true;
}

InputPipe::~InputPipe() { Close(); }

bool InputPipe::Write(const void* data, std::size_t size, unsigned long* error) {
  if (closed_ || pipe_ == nullptr) {
    if (error) *error = ERROR_INVALID_HANDLE;
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // WriteFile counts in 32 bits, while size_t may be wider. Blocks of at most 1 GiB keep the
    // conversion exact: 2.5 GiB go out as 1, 1 and 0.5, provided each block is taken whole.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(pipe_), bytes, chunk, &written, nullptr)) {
      if (error) *error = GetLastError();
      return false;
    }
    bytes += written;
    size -= written;
  }
  if (error) *error = 0;
  return true;
}

int InputPipe::Close() {
  if (closed_) return exitCode_;
  closed_ = true;
  // Closed before the wait, since a program that reads to the end of its input would otherwise
  // keep running and this call would not return.
  if (pipe_ != nullptr) CloseHandle(static_cast<HANDLE>(pipe_));
  pipe_ = nullptr;
  exitCode_ = -1;
  if (process_ != nullptr) {
    DWORD code = 0;
    // Only when both the wait and the query succeed does the exit code replace the -1 set above.
    if (WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(static_cast<HANDLE>(process_), &code)) {
      exitCode_ = static_cast<int>(code);
    }
    CloseHandle(static_cast<HANDLE>(process_));
    process_ = nullptr;
  }
  return exitCode_;
}

std::unique_ptr<InputPipe> StartProcessWithInput(const std::string& program, const std::vector<std::string>& args,
                                                 unsigned long* error) {
  // Neither end is inheritable as made; the reading end becomes so for the
  // new process alone (the handle list below), the writing end stays here.
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof(security);
  security.bInheritHandle = FALSE;
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &security, 0)) {
    if (error) *error = GetLastError();
    return nullptr;
  }
  // Only the reading end is marked; if the program inherited the writing end too, it would hold
  // its own input open and not see it end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  // Without an application name CreateProcessW finds the program as a
  // command prompt does, from the first argument of the command line.
  std::wstring commandLine;
  AppendQuotedArgument(commandLine, Widen(program));
  for (const std::string& arg : args) AppendQuotedArgument(commandLine, Widen(arg));

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = readEnd;
  std::vector<HANDLE> inherited = {readEnd};
  if (ErrorStreamIsValid()) {
    HANDLE* streams[] = {&startup.StartupInfo.hStdOutput, &startup.StartupInfo.hStdError};
    const DWORD which[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 2; ++i) {
      HANDLE handle = GetStdHandle(which[i]);
      // An invalid stream leaves its field null, and the other one is still handed on.
      if (!HandleIsValid(handle)) continue;
      *streams[i] = handle;
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      // Output and errors may share one handle, as on a common redirection. It is entered once,
      // because the list must not name a handle twice.
      if (std::find(inherited.begin(), inherited.end(), handle) == inherited.end()) inherited.push_back(handle);
    }
  }
  SIZE_T listSize = 0;
  // This first call is expected to fail: it only reports how many bytes the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> listBytes(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  // The list stores a pointer to the handles instead of copying them, so `inherited` must stay
  // alive and unchanged until CreateProcessW has returned.
  const bool listMade = InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
                        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                                  inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  if (!listMade) {
    // Read before the handles are closed, since those calls may set an error code of their own.
    const DWORD code = GetLastError();
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    if (error) *error = code;
    return nullptr;
  }
  startup.lpAttributeList = list;

  // A windowed program without a console starts the console program
  // without a console window of its own.
  DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_PROCESS_GROUP;
  if (GetConsoleWindow() == nullptr) flags |= CREATE_NO_WINDOW;
  PROCESS_INFORMATION process{};
  // Inheritance has to be TRUE for the handle list to work; the list then limits it to the handles
  // named there.
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                      &startup.StartupInfo, &process);
  // Kept before the cleanup below, which could overwrite the system's last error.
  const DWORD code = started ? 0 : GetLastError();
  DeleteProcThreadAttributeList(list);
  // The program has its own copy by now. With this one still open, writes after the program's end
  // would fill the pipe and block instead of failing.
  CloseHandle(readEnd);
  if (!started) {
    CloseHandle(writeEnd);
    if (error) *error = code;
    return nullptr;
  }
  CloseHandle(process.hThread);
  auto pipe = std::make_unique<InputPipe>();
  // From here the InputPipe owns both handles, and its Close releases them.
  pipe->pipe_ = writeEnd;
  pipe->process_ = process.hProcess;
  if (error) *error = 0;
  return pipe;
}

std::string ErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  // The system allocates the text and stores its address through the cast pointer, so LocalFree
  // has to release it. Inserts are ignored because no arguments are supplied for placeholders such
  // as %1.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // System messages usually end in a full stop and a line break, which the loop below strips:
  // "Access is denied.\r\n" becomes "Access is denied". A code without a text falls back to its
  // number, as in "error 12345".
  std::wstring wide = (n > 0 && text) ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!wide.empty() && std::wstring_view(L"\r\n .").find(wide.back()) != std::wstring_view::npos) wide.pop_back();
  if (wide.empty()) return "error " + std::to_string(error);
  return Narrow(wide);
}

namespace {

std::atomic<bool> g_endRequested{false};
std::atomic<bool> g_endingBegun{false};
void (*g_onEndRequest)() = nullptr;
HANDLE g_endRequest = nullptr;

// The console's handler runs on a thread the system makes for it.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  // Only the first request wakes the watch; a second Ctrl+C is swallowed without further effect.
  if (!g_endRequested.exchange(true)) SetEvent(g_endRequest);
  // The system ends the process once the handler of a closed console, a
  // log-off or a shut-down returns: it waits for the program's own end (or
  // the watch's).
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    for (;;) Sleep(1000);
  }
  return TRUE;
}

void WatchForTheEnd() {
  WaitForSingleObject(g_endRequest, INFINITE);
  // The callback runs on this thread and not on the main one. The grace time starts after it
  // returns.
  if (g_onEndRequest) g_onEndRequest();
  // The tick count is independent of changes to the clock, and in 64 bits it does not wrap around.
  // With 3000 ms of grace and a look every 20 ms, a begun ending is noticed quickly.
  const ULONGLONG until = GetTickCount64() + kEndGraceMs;
  while (GetTickCount64() < until) {
    if (g_endingBegun) return;
    Sleep(20);
  }
  if (g_endingBegun) return;
  std::fprintf(stderr, "veldrakken: the program did not end within %u s of the request to end: it ends now, "
                       "without its saves\n", kEndGraceMs / 1000);
  // Leaves out destructors and exit handlers, in which a stuck program could hang again.
  std::_Exit(1);
}

}  // namespace

void WatchEndRequests(void (*onRequest)()) {
  static std::once_flag once;
  std::call_once(once, [onRequest] {
    // Callback and event exist before the thread and the handler use them, since a console event
    // may come as soon as the handler is registered. Later calls are ignored together with their
    // callback.
    g_onEndRequest = onRequest;
    g_endRequest = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread(WatchForTheEnd).detach();
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  });
}

// Relaxed order is enough because the flag stands alone: no other data is read on the strength of
// it.
bool EndRequested() { return g_endRequested.load(std::memory_order_relaxed); }

void EndingBegins() { g_endingBegun = true; }

}  // namespace Port::System

#endif  // _WIN32

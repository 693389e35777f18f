// Windows backend of the system seam: each call is the Windows function of
// the same purpose.  Files are opened without sharing, so a file this
// program holds is refused to every other opener and the other way round.
#include <windows.h>

#include "textio/system.h"

namespace textio {
namespace {

HANDLE toWindows(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

Handle fromWindows(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return noHandle;
  return reinterpret_cast<Handle>(handle);
}

// Share mode 0 keeps every other writer out of an output.
DWORD accessFor(Access access) { return access == Access::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE; }

DWORD stdHandleId(StdStream stream) {
  switch (stream) {
    case StdStream::input:
      return STD_INPUT_HANDLE;
    case StdStream::output:
      return STD_OUTPUT_HANDLE;
    case StdStream::error:
      break;
  }
  return STD_ERROR_HANDLE;
}

// OPEN_ALWAYS, with `created` told apart: an existing file is opened as
// it is; a missing one is created with DELETE access besides, so that a
// failed run can remove it through its handle.  A file made or removed by
// another process in between is tried again.
HANDLE openOrCreate(const char* name, DWORD access, bool& created) {
  for (int tries = 0; tries < 4; ++tries) {
    HANDLE file = CreateFileA(name, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return file;
    file = CreateFileA(name, access | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      created = true;
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

class Win32System final : public System {
 public:
  Handle openFile(const char* name, Access access, Creation creation, bool& created) override {
    created = false;
    HANDLE file = creation == Creation::openAlways
                      ? openOrCreate(name, accessFor(access), created)
                      : CreateFileA(name, accessFor(access), 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return noHandle;
    // Inputs must be disk files; an output may also be a character device.
    DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK && (access == Access::read || type != FILE_TYPE_CHAR)) {
      CloseHandle(file);
      return noHandle;
    }
    return fromWindows(file);
  }

  bool fileSize(Handle file, std::uint64_t& size) override {
    DWORD high = 0;
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(toWindows(file), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    size = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
  }

  bool seekFile(Handle file, SeekFrom from, std::uint64_t& offset) override {
    LONG high = 0;
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(toWindows(file), 0, &high, from == SeekFrom::begin ? FILE_BEGIN : FILE_END);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    offset = (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
    return true;
  }

  bool readFile(Handle file, void* into, std::uint32_t count, std::uint32_t& got) override {
    DWORD n = 0;
    BOOL ok = ReadFile(toWindows(file), into, count, &n, nullptr);
    got = n;
    return ok != FALSE;
  }

  bool writeFile(Handle file, const void* from, std::uint32_t count, std::uint32_t& put) override {
    DWORD n = 0;
    BOOL ok = WriteFile(toWindows(file), from, count, &n, nullptr);
    put = n;
    return ok != FALSE;
  }

  bool closeFile(Handle file) override { return CloseHandle(toWindows(file)) != FALSE; }

  Handle duplicateFile(Handle file) override {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), toWindows(file), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return noHandle;
    return fromWindows(copy);
  }

  bool truncateFile(Handle file, std::uint64_t size) override {
    if (GetFileType(toWindows(file)) != FILE_TYPE_DISK) return false;
    LONG high = static_cast<LONG>(size >> 32);
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(toWindows(file), static_cast<LONG>(size & 0xFFFFFFFFu), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    return SetEndOfFile(toWindows(file)) != FALSE;
  }

  // Marked for deletion through the handle, which a created file was opened
  // with DELETE access for: the file this program holds goes, and nothing
  // that the name may lead to by then.  It goes when its last handle is
  // closed, at the latest as the process ends, however it ends.
  bool removeFile(Handle file, const char*) override {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(toWindows(file), FileDispositionInfo, &disposition, sizeof disposition) !=
           FALSE;
  }

  // Opened for no access at all, so that a file held without sharing (the
  // output, by this program) can still be looked at.
  bool fileIdentity(const char* name, FileIdentity& identity) override {
    HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }

  void* allocate(std::size_t bytes) override { return GlobalAlloc(GMEM_FIXED, bytes); }
  void release(void* block) override { GlobalFree(block); }
  // A fixed block may move (GMEM_MOVEABLE) to the room it needs.
  void* reallocate(void* block, std::size_t bytes) override {
    return GlobalReAlloc(block, bytes, GMEM_MOVEABLE);
  }

  Handle stdHandle(StdStream stream) override { return fromWindows(GetStdHandle(stdHandleId(stream))); }
  bool allocConsole() override { return AllocConsole() != FALSE; }

  // A windowed program attached to its starter's console may still have no
  // standard output or error handle; the console's own output is then
  // opened and made the stream that is missing.
  bool attachParentConsole() override {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    const DWORD streams[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (DWORD stream : streams) {
      if (fromWindows(GetStdHandle(stream)) != noHandle) continue;
      HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
      if (output == INVALID_HANDLE_VALUE) return false;
      SetStdHandle(stream, output);
    }
    return true;
  }
  bool setConsoleTitle(const char* title) override { return SetConsoleTitleA(title) != FALSE; }

  bool getConsoleMode(Handle input, std::uint32_t& mode) override {
    DWORD value = 0;
    if (!GetConsoleMode(toWindows(input), &value)) return false;
    mode = value;
    return true;
  }

  // While the key wait has changed the input mode, Ctrl+C, Ctrl+Break and
  // the console's closing count as the key: the mode is put back and the
  // process ends with status -1, as the wait would have.
  bool setConsoleMode(Handle input, std::uint32_t mode) override {
    DWORD current = 0;
    if (!guarding && GetConsoleMode(toWindows(input), &current) && current != mode) {
      guardedInput = toWindows(input);
      guardedMode = current;
      guarding = SetConsoleCtrlHandler(endOnControl, TRUE) != FALSE;
    } else if (guarding && mode == guardedMode) {
      SetConsoleCtrlHandler(endOnControl, FALSE);
      guarding = false;
    }
    return SetConsoleMode(toWindows(input), mode) != FALSE;
  }

  [[noreturn]] void exitProcess(int status) override { ExitProcess(static_cast<UINT>(status)); }
  // Not called: no signal is caught here (see catchEndingSignals).
  [[noreturn]] void endBySignal(int) override { ExitProcess(0xFFFFFFFFu); }

 private:
  static BOOL WINAPI endOnControl(DWORD) {
    SetConsoleMode(guardedInput, guardedMode);
    ExitProcess(0xFFFFFFFFu);  // a key wait only follows a fatal stop: status -1
  }

  static inline HANDLE guardedInput = nullptr;
  static inline DWORD guardedMode = 0;
  static inline bool guarding = false;
};

}  // namespace

System& nativeSystem() {
  static Win32System backend;
  return backend;
}

}  // namespace textio

#pragma once
// Ownership of what the Windows program gets from the system, outside GDI (GdiHandles.h): each
// kind is an Owned value (platform/Owned.h), released exactly once when its owner goes. Make the
// owner where the object is made, through ownedOrLogged (LastError.h) where a failure matters.

#include <windows.h>

#include "platform/Owned.h"

namespace zorvi {

// A kernel object: a file, pipe end, process, thread, job, waitable timer or snapshot. Some calls
// (CreateFileW, CreateToolhelp32Snapshot) say "nothing made" with INVALID_HANDLE_VALUE, the others
// with null: both are owned as nothing.
struct KernelHandle : NullMeansNone<HANDLE> {
  static bool isValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void close(HANDLE handle) { CloseHandle(handle); }
};
using UniqueHandle = Owned<KernelHandle>;

struct RegistryKey : NullMeansNone<HKEY> {
  static void close(HKEY key) { RegCloseKey(key); }
};
using UniqueRegistryKey = Owned<RegistryKey>;

// Removed by the thread that installed it, which must still run (low-level hooks: its message loop).
struct InstalledHook : NullMeansNone<HHOOK> {
  static void close(HHOOK hook) { UnhookWindowsHookEx(hook); }
};
using UniqueHook = Owned<InstalledHook>;

// Destroyed on the thread that created it.
struct CreatedWindow : NullMeansNone<HWND> {
  static void close(HWND window) { DestroyWindow(window); }
};
using UniqueWindow = Owned<CreatedWindow>;

// A global block until the clipboard takes it (release() once SetClipboardData succeeds).
struct GlobalMemory : NullMeansNone<HGLOBAL> {
  static void close(HGLOBAL memory) { GlobalFree(memory); }
};
using UniqueGlobalMemory = Owned<GlobalMemory>;

// What the system allocates for the caller with LocalAlloc (FormatMessageW's text, say).
struct LocalMemory : NullMeansNone<HLOCAL> {
  static void close(HLOCAL memory) { LocalFree(memory); }
};
using UniqueLocalMemory = Owned<LocalMemory>;

// One reference to a COM object.
template <class Interface>
struct ComReference : NullMeansNone<Interface*> {
  static void close(Interface* object) { object->Release(); }
};
template <class Interface>
using ComPointer = Owned<ComReference<Interface>>;

// The clipboard, opened for the calling thread while this lives; another program may hold it, so
// check isOpen() (a failed open is for the caller to log).
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~OpenedClipboard() {
    if (open_) {
      CloseClipboard();
    }
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;

  bool isOpen() const { return open_; }

 private:
  bool open_;
};

}  // namespace zorvi

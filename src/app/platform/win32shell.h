#pragma once

// The Windows shell and system services the program uses, on the Win32 API alone
// (no Qt), so that this file can be compiled and checked by any Windows compiler.

#include <string>

namespace kelvaro::win32 {

// Writes "<desktop>\Kelvaro.lnk" to the running executable, working directory the
// executable's folder, icon 0 of the executable; makes the desktop folder if it is not
// there yet, and leaves a link that already says the same alone. Failures are ignored.
void writeDesktopShortcut();

// Adds the global atom "hotkey" and registers F1 (no modifiers) for the window under it.
// Returns false when another program holds F1.
bool registerHelpHotKey(void* windowHandle);
// Unregisters the hot key and releases the global atom.
void releaseHelpHotKey(void* windowHandle);
// True for the WM_HOTKEY message that names F1. message points to a MSG.
bool isHelpHotKey(const void* message);

// The shell opens a file with the verb "open" (SW_SHOW), or a web address with the default verb.
void openFile(const std::wstring& path);
void openUrl(const std::wstring& url);

} // namespace kelvaro::win32

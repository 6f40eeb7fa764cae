/*
 * Wraps the Windows shell for the platform layer: a desktop link to the running executable, a
 * global F1 hot key, and ShellExecute for files and addresses. writeDesktopShortcut asks
 * linkAlreadyWritten about the existing link and writes a new one only when it differs,
 * initialising COM for the call. The hot key is registered under a global atom held in
 * g_hotKeyAtom: registerHelpHotKey adds it, and releaseHelpHotKey or a failed registration deletes
 * it. isHelpHotKey picks out the WM_HOTKEY message that names F1.
 */
#include "win32shell.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <objidl.h>

namespace kelvaro::win32 {

namespace {

// Zero means no atom is held; register and release share it, so release frees the atom that
// register added.
ATOM g_hotKeyAtom = 0;

// Doubles the buffer until GetModuleFileNameW returns less than its size, since a result equal to
// the size means the path was cut. Example: a 300-character path fills the 260-character buffer,
// then fits in 520. Empty on failure.
std::wstring executablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Releases a COM pointer and nulls it, so a second call, or one on an object never created, does
// nothing.
template <typename T>
void release(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Whether the link at linkPath already points at target, in folder, with target's icon 0.
bool linkAlreadyWritten(const std::wstring& linkPath, const std::wstring& target, const std::wstring& folder)
{
    IShellLinkW* existing = nullptr;
    IPersistFile* file = nullptr;
    bool same = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&existing)))
        && SUCCEEDED(existing->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))
        && SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ))) {
        // 32768 characters holds the longest extended-length path, so no field is cut short before
        // the comparison.
        std::wstring path(32768, L'\0');
        std::wstring directory(32768, L'\0');
        std::wstring icon(32768, L'\0');
        int iconIndex = -1;
        // Comparing path.c_str() with a wstring stops at the first null, so the padding of each
        // buffer takes no part in the comparison.
        same = SUCCEEDED(existing->GetPath(path.data(), static_cast<int>(path.size()), nullptr, SLGP_RAWPATH))
            && SUCCEEDED(existing->GetWorkingDirectory(directory.data(), static_cast<int>(directory.size())))
            && SUCCEEDED(existing->GetIconLocation(icon.data(), static_cast<int>(icon.size()), &iconIndex))
            && path.c_str() == target && directory.c_str() == folder && icon.c_str() == target && iconIndex == 0;
    }
    release(file);
    release(existing);
    return same;
}

} // namespace

void writeDesktopShortcut()
{
    const std::wstring target = executablePath();
    if (target.empty())
        return;
    // Up to and including the last separator.
    const std::wstring folder = target.substr(0, target.find_last_of(L"\\/") + 1);

    // A desktop folder not made yet (a new profile) is made where the shell keeps it.
    wchar_t desktop[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE))
        return;
    const std::wstring linkPath = std::wstring(desktop) + L"\\Kelvaro.lnk";

    // CoCreateInstance needs COM on this thread. S_FALSE (already initialised the same way) counts
    // as success and is paired with CoUninitialize; RPC_E_CHANGED_MODE fails SUCCEEDED, so no
    // CoUninitialize is called.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    // The same link is left as it is.
    if (!linkAlreadyWritten(linkPath, target, folder)
        && SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&link)))) {
        link->SetPath(target.c_str());
        link->SetWorkingDirectory(folder.c_str());
        link->SetIconLocation(target.c_str(), 0);
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
            file->Save(linkPath.c_str(), TRUE);
    }
    release(file);
    release(link);
    if (SUCCEEDED(initialised))
        CoUninitialize();
}

bool registerHelpHotKey(void* windowHandle)
{
    if (!g_hotKeyAtom)
        g_hotKeyAtom = GlobalAddAtomW(L"hotkey");
    if (!g_hotKeyAtom)
        return false;
    // Modifier 0 means plain F1; the atom serves as the hot key's id, which UnregisterHotKey needs
    // later.
    if (RegisterHotKey(static_cast<HWND>(windowHandle), g_hotKeyAtom, 0, VK_F1))
        return true;
    // Another program holds F1: the atom is system-wide, so give it back at once.
    GlobalDeleteAtom(g_hotKeyAtom);
    g_hotKeyAtom = 0;
    return false;
}

void releaseHelpHotKey(void* windowHandle)
{
    if (!g_hotKeyAtom)
        return;
    UnregisterHotKey(static_cast<HWND>(windowHandle), g_hotKeyAtom);
    GlobalDeleteAtom(g_hotKeyAtom);
    g_hotKeyAtom = 0;
}

bool isHelpHotKey(const void* message)
{
    const MSG* msg = static_cast<const MSG*>(message);
    // For WM_HOTKEY the high word of lParam holds the virtual key; a null message gives false.
    return msg && msg->message == WM_HOTKEY && HIWORD(msg->lParam) == VK_F1;
}

void openFile(const std::wstring& path)
{
    // The result of ShellExecuteW is not checked, so a failure passes silently.
    ShellExecuteW(nullptr, L"open", path.c_str(), L"", L"", SW_SHOW);
}

void openUrl(const std::wstring& url)
{
    ShellExecuteW(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace kelvaro::win32

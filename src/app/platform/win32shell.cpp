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

ATOM g_hotKeyAtom = 0;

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

template <typename T>
void release(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

void writeDesktopShortcut()
{
    const std::wstring target = executablePath();
    if (target.empty())
        return;
    // Up to and including the last separator.
    const std::wstring folder = target.substr(0, target.find_last_of(L"\\/") + 1);

    wchar_t desktop[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE))
        return;
    const std::wstring linkPath = std::wstring(desktop) + L"\\Kelvaro.lnk";

    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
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
    return msg && msg->message == WM_HOTKEY && HIWORD(msg->lParam) == VK_F1;
}

void openFile(const std::wstring& path)
{
    ShellExecuteW(nullptr, L"open", path.c_str(), L"", L"", SW_SHOW);
}

void openUrl(const std::wstring& url)
{
    ShellExecuteW(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace kelvaro::win32

// Links every Win32 service of the program into a tiny executable, so that the MinGW build
// proves the declarations, the COM interfaces and the libraries all fit together.
#include "app/platform/win32shell.h"

#include <windows.h>

int main(int argc, char**)
{
    using namespace kelvaro::win32;
    if (argc > 1) {
        writeDesktopShortcut();
        HWND window = GetConsoleWindow();
        if (registerHelpHotKey(window)) {
            MSG msg = {};
            msg.message = WM_HOTKEY;
            msg.lParam = MAKELPARAM(0, VK_F1);
            if (isHelpHotKey(&msg))
                openFile(L"使用帮助.chm");
            releaseHelpHotKey(window);
        }
        openUrl(L"http://www.kelvaro.example");
    }
    return 0;
}

#include "app/cli/commandline.h"
#include "app/startup.h"

int main(int argc, char** argv)
{
    // Without arguments this is the desktop program; with them, a command without windows.
    if (argc > 1)
        return kelvaro::cli::run(argc, argv);
    return kelvaro::runDesktopProgram(argc, argv);
}

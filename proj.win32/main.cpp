// The Windows entry point (built only on Windows): the GUI entry ignores its arguments.
#include <windows.h>

#include "app/GameMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return runGame();
}

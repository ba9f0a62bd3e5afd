// The Linux entry point: the game takes no command line.
#include "app/GameMain.h"

int main(int, char**) {
    return runGame();
}

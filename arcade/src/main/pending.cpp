// Placeholders of the arcade main until it exists.
#include "arcade/src/main/arcade_main.h"

// PENDING(main): registers no callback yet, so the first poll ends the game.
int arcade_main(int, char**) { return 0; }

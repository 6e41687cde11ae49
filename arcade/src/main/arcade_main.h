// The arcade main: the game's entry layer above the application objects.
#pragma once

// Sets the option defaults, reads the command line and registers the start-up callbacks.
int arcade_main(int argc, char** argv);

// The arcade options record.
void create_arcade_options();
void destroy_arcade_options();

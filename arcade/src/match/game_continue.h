// The continue task of the game in progress: the countdown in which a player chooses whether
// to continue.
#pragma once

// True while the continue task is alive and waits for the player's choice.
bool continue_waiting();

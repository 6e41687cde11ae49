// The continue task of the game in progress: the countdown in which a player chooses whether
// to continue.
#pragma once

#include <cstdint>

// True while the continue task is alive and waits for the player's choice.
bool continue_waiting();

// The continue handle of the game in progress; null when no game runs.
struct ContinueHandle;
ContinueHandle* get_continue();
// Offers a continue to a side with its selection (kind 0 single player, 1 versus).
void continue_setup(ContinueHandle* handle, int32_t side, int32_t chara, int32_t costume, int32_t color,
                    int32_t option, int32_t kind);
// Accepts the running countdown; the side and the kept selection stay readable.
bool continue_accept(ContinueHandle* handle);
// Runs the countdown from its start again.
void continue_restart(ContinueHandle* handle);
// Closes a running offer.
void continue_close(ContinueHandle* handle);
int32_t continue_get_side(ContinueHandle* handle);
int32_t continue_get_chara(ContinueHandle* handle);
int32_t continue_get_costume(ContinueHandle* handle);
int32_t continue_get_color(ContinueHandle* handle);
int32_t continue_get_option(ContinueHandle* handle);
// 0 single player, 1 versus.
int32_t continue_get_kind(ContinueHandle* handle);

// The continue object of a game: made with the game in progress and freed with it.
void continue_create();
void continue_destroy();

// Creation and teardown of every game system, in the fixed order.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameSystemStep {
    const char* name;
    void (*run)();
};

struct GameSystemList {
    const GameSystemStep* steps;
    size_t count;
};

// Allocates the token and runs the start-up list; nothing is created without a token.
void game_systems_create();
// Runs the teardown list and frees the token.
void game_systems_destroy();
void* game_systems_init(void* token);
void game_systems_term(void* token);
bool game_systems_exist();

// The two lists, in running order.
GameSystemList game_systems_startup_list();
GameSystemList game_systems_teardown_list();

// The token's 2 bytes (alignment 16) from the SDK allocator, returned to it.
void* game_systems_token_alloc();
void game_systems_token_free(void* token);

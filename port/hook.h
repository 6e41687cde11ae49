// The hook registry: 60 numbered events with listeners from a fixed pool of 128 entries.
#pragma once

#include <cstdint>

constexpr int32_t kHookEventCount = 60;
// The pool is shared by all events, so 128 is the limit on listeners in total, not per event.
constexpr int32_t kHookPoolSize = 128;

using HookFunc = void (*)(void* object, void* argument);

bool hook_init();
bool hook_term();
// Returns false for a listener already on the event and when the pool is used up; a nonzero append
// places it at the tail.
bool hook_add(int32_t event, HookFunc func, void* object, int32_t append);
bool hook_remove(int32_t event, HookFunc func, void* object);
void hook_call(int32_t event, void* argument);
bool hook_enable(int32_t event, HookFunc func, void* object);
bool hook_disable(int32_t event, HookFunc func, void* object);
bool hook_is_enabled(int32_t event, HookFunc func, void* object);
bool hook_enable_id(int32_t event);
bool hook_disable_id(int32_t event);
bool hook_enable_all();
bool hook_disable_all();

// Objects of the 2D layout player, by object id.
#pragma once

#include <cstdint>

// Schedules the object for deletion; nothing for an unknown id.
void aet_free_object(uint32_t id);

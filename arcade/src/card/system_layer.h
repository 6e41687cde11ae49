// Fixed answers of the arcade system layer.
#pragma once

#include <cstdint>
#include <string>

// The cabinet start-up kind: 0 satellite, 1 server, 2 tv, 3 terminal.
int32_t sys_get_start_up_mode();
// True unless the overseas flag of the system settings is set.
bool sys_is_domestic_region();
// Start-up hook of the platform for a start without the test mode; does nothing.
void sys_normal_start_hook();
// The base data path ("./").
void sys_get_base_path(std::string& out);
// The empty notification step called after the fighters' data are released.
void sys_notify_stub();
// The sprite id and sprite set id of a team emblem (0-based index); false with both -1 when
// the platform knows none.
bool team_emblem_lookup(int32_t emblem_index, int32_t* sprite_id, int32_t* set_id);

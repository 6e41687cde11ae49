// The object manager's display lists and the object drawing state, as the frame drives them.
#pragma once

// Once at game initialisation: entry defaults and the per-frame object buffer.
void init_object_manager();
// Frame reset before the task display pass: statistics rolled over, all lists emptied.
void reset_object_lists();
// Once at game initialisation: draw settings to their defaults, counters cleared.
void init_object_draw();
// Rolls the draw counters; once per frame.
void object_draw_frame_begin();

// Switches the object manager's view culling; the previous value.
int object_set_culling(int on);
// The shadow renderer's self-shadow switch.
void shadow_set_self_shadow(bool on);
// Asks the environment-map task to rebuild its maps.
void request_env_map_rebuild();

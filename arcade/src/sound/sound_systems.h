// The long-lived objects of the sound layer, made by the start-up list and freed by the teardown list.
#pragma once

void create_sound_system();
void destroy_sound_system();
// The three stream players; made right after the sound system, freed right before it.
void create_sound_streams();
void destroy_sound_streams();

// The long-lived objects of the sound layer, made by the start-up list and freed by the teardown list.
#pragma once

void create_sound_system();
void destroy_sound_system();
void create_sound_cue_slots();
void destroy_sound_cue_slots();

// The three fog slots of the effects.
#pragma once

// Slot 0 to linear fog with density 0; once at game initialisation.
void fog_init_default();

// The light set and the image-based lighting of the scene renderer.
#pragma once

// Start-up values of the light set, before the first lighting files are read.
void light_set_reset();
// Start-up: the cube textures and the test stage's ("tst") lighting, loaded synchronously.
void ibl_init();

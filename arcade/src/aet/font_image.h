// Font images: short texts rendered into the alpha channel of item textures.
#pragma once

// Empties the three glyph caches and clears the loaded flag; once at game initialisation.
void font_image_reset();
// Requests the face file of the font images.
void font_image_load();
// True while loading; builds the caches once the file has arrived.
bool font_image_is_loading();

// The post-process and screen filters of the scene renderer.
#pragma once

#include <cstdint>

class PostProcess {
public:
    // Full-screen fade strength; -1.0 turns the fade off.
    void set_fade_blend(float blend);
    // Fade type 0 to 5; values above 5 become 0.
    void set_fade_type(uint32_t type);
    // Frames of the temporal screen filter (0 switches it off); resets the blend weight to -1.0.
    void set_temporal_count(int32_t count);
};

// The post-process record; null until it has been created.
PostProcess* get_post_process();

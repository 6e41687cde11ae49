// The replay upload "put_replay" and the per-side make-video prompts "MAKE_VIDEO_IF".
#pragma once

#include <cstdint>

#include "port/task.h"

class TaskReplayUpload : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    int32_t handle = -1;
};

class TaskMkVideoIf : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    virtual void open(int32_t side);
    void show_layer(const char* layer);

    int32_t side = 2;
    int32_t state = 0;  // 0 no prompt, 1 information shown, 2 accepted
    uint32_t layer = 0;
    uint8_t team_battle = 0;
};

// The static tasks; null before they are built at load.
TaskReplayUpload* get_replay_upload_task();
TaskMkVideoIf* get_mkvideo_task(int32_t side);
// Any side's prompt is shown or accepted.
bool mkvideo_any_open();
// The side's player record asks for the video to be delivered.
bool mkvideo_delivery_flag(int32_t side);

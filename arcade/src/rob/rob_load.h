// The fighter loader "ROB LOAD": keeps the data of both players' fighters in memory, loading
// what a posted request adds and releasing what it drops, sharing what both players use.
#pragma once

#include <cstdint>
#include <string>

#include "port/task.h"

class RobImpl;
class RobItemWork;

// What one player's fighter needs loaded.
struct RobLoadRequest {
    int32_t player = 2;
    int32_t chara_id = 21;
    int32_t objset_id = 0;
    RobItemWork* item_work = nullptr;
    int32_t mot_file_a = -1;
    int32_t mot_file_b = -1;
    std::string se_names[3];
    int32_t item_ids[24] = {};

    bool differs(const RobLoadRequest& other) const;
};

struct RobLoadPlayer {
    RobLoadRequest current;
    RobLoadRequest requested;
    uint8_t changed = 0;
};

struct RobLoadWork {
    int32_t state = 0;
    RobLoadPlayer players[2];
};

class TaskRobLoad : public Task {
public:
    bool init() override { return true; }
    bool ctrl() override;
    bool dest() override;

    // Opens "ROB LOAD" unless it is alive.
    static void start();
    // False without the work, for a player above 1 or a null fighter; else posts the
    // fighter's request.
    static bool request_player(int32_t player, RobImpl* rob);
    // True while the work exists and a load is not yet done.
    static bool is_busy();
    static bool reset_player(int32_t player);
    // Clears both players' load requests.
    static void reset_requests();
    // Ends "ROB LOAD" once neither player asks for a character any more.
    static void end();
    // The work; null before start and after the task's end.
    static const RobLoadWork* get_work();

    RobLoadWork* work = nullptr;

private:
    void update_changed();
    void release_player(int32_t player);
    void load_player(int32_t player);
    bool player_loading(int32_t player) const;
};

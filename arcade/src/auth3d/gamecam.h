// The fight camera (GameCamera) and the replay camera (ReplayCamera) with what they read of
// the fighters, the stage and the round.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/auth3d/camera.h"
#include "fw/prj/vecmath/matrix4f.h"

// What the cameras read of the game. The defaults ask the fighters, the stage, the screen mode
// and the round; tests put scripted values in their place.
class CameraWorld {
public:
    virtual ~CameraWorld() = default;

    virtual void root_pos(int32_t slot, float* out);
    // Bit 2 of the fighter's state flags (down or stopped).
    virtual bool state_flag2(int32_t slot);
    // Bit 4 of the fighter's current state (a motion started).
    virtual bool state_flag_bit4(int32_t slot);
    // Bit 1 of the first flag byte of the fighter's current state.
    virtual bool state_bit1(int32_t slot);
    // Frames the camera must not turn for the fighter's motion (0, 1 or 10).
    virtual int32_t special_motion(int32_t slot);
    virtual int32_t chara_id(int32_t slot);
    virtual int16_t vitality(int32_t slot);
    // The first fighter in the camera-event state with its angle; -1 when none.
    virtual int32_t find_event(uint16_t* angle);
    virtual void camera_target(int32_t slot, prj::vecmath::Matrix4f* out, bool first_frame);
    // False when the fighter holds none.
    virtual bool shadow_matrix(int32_t slot, prj::vecmath::Matrix4f* out);

    virtual float stage_distance();
    virtual void stage_center(float* out);
    // The stage's two start points (6 floats).
    virtual void stage_points(float* out);
    virtual int32_t stage_number();
    // The game screen mode is of the wide family.
    virtual bool wide_screen();
    // The last round's winner side and result kind; false when no game is in progress.
    virtual bool round_result(int32_t* winner, int32_t* result_kind);
};

CameraWorld* camera_world();
// Null puts the game back.
void set_camera_world(CameraWorld* world);

struct CameraShake {
    const int16_t (*pattern)[2];
    int32_t kind;  // 0-3 pattern, 4 sine, 5 triangle, 6 none
    int32_t axis;  // 0, 1; 2 none
    int32_t index;
    float phase;
    float amplitude;
    float phase_step;
    float amplitude_decay;
    float pitch;  // radians
    float yaw;

    void reset();
    void start(int32_t preset);
    void update();
};

struct CameraHistory {
    struct Entry {
        float position[2][3];
        float screen[2][2];
    };
    Entry entries[12];
    int32_t index;

    void reset();
    const Entry& newest() const { return entries[(index + 11) % 12]; }
};

struct StartPose {
    float x, y, z, speed;
};

class GameCamera {
public:
    GameCamera();

    CameraShake shake;
    int32_t cut_state;
    int32_t cut_uid;
    int32_t cut_handle;
    uint8_t cut_mirror_bit;
    uint8_t cut_side_bit;
    uint8_t cut_is_throw;
    uint8_t cut_first_frame;
    uint8_t cut_blend;
    int32_t cut_slot_a;
    int32_t cut_slot_b;
    float cut_weight;
    float cut_blend_frames;
    float cut_fov_frames;
    float fighter_distance[2];
    uint8_t frozen;
    uint8_t intro;
    uint8_t intro_disabled;
    uint8_t hold_requested;
    uint8_t ignore_motion_hold;
    uint8_t custom_smoothing;
    float smoothing_value;
    int32_t start_pose_counter[3];
    int32_t hold_frames;
    int32_t forced_start_pose;
    int32_t start_pose;
    uint8_t request_pending;
    CameraRequest request;
    int32_t request_countdown;
    float request_weight;
    int32_t swapped;
    float smoothing;
    float distance;
    float eye_height;
    float interest_height;
    float fov;
    float fov_extra;
    float fov_override;
    float distance_factor;
    float min_distance;
    float min_distance_large;
    float height_factor;
    float eye_dead_zone;
    float interest_dead_zone;
    float height_dead_zone;
    float intro_speed;
    int16_t event_offset;
    int16_t dead_band;
    float separation[2];
    float left_position[3];
    float right_position[3];
    float interest[3];
    float midpoint[3];
    float eye[3];
    float eye_target[3];
    float request_eye[3];
    float request_interest[3];
    CameraHistory history;

    void clear_state();
    void set_mode(int32_t mode);
    void update_fight();
    void push_history();
    void read_positions();
    void update_interest();
    void update_distance();
    void update_eye();
    void update_heights();
    void update_near(bool fixed_near);
    // True while a cut drives the camera.
    bool update_scene();
    void follow_cut();
    void select_mirrored_scene();
    void stop_scene();
    // The pose of the current stage's group for this round start; it becomes start_pose.
    const StartPose& next_start_pose();
    float min_distance_now();
    // Writes the view point and interest (S is the shaken interest); true while a request is active.
    bool apply_request(const float* shaken);
};

// The fight camera; null outside gamecam_create .. gamecam_destroy.
GameCamera* get_game_camera();
// The shuffled start-pose order of each stage group (eight lists; the first three are used).
std::vector<int32_t>* get_start_pose_order(int32_t group);
// The poses of a stage group, ended by the first whose speed is not above 0.
const StartPose* get_start_poses(int32_t group);
// Starts a shake preset; rows outside 0-10 use row 0.
void gamecam_start_shake(int32_t preset);
// The hook listeners: a fighter's event (0) and a motion's shake command (19).
void gamecam_on_fighter_event(void* object, void* argument);
void gamecam_on_motion_shake(void* object, void* argument);

struct CamPointRank {
    float axis_distance;
    float look_distance;
    const float* point;
};

struct CameraSway {
    float phase_a, phase_b;
    float amplitude_a, amplitude_b;
    float step_a, step_b;
    float x, z, y;

    void reset();
    void step();
};

// The values it holds from load until the first reset are constant, as the global is.
class ReplayCamera {
public:
    float history[12][2][3] = {};
    int64_t history_index = 0;
    uint8_t initialised = 0;
    float grid[9][2] = {};
    CameraSway sway{0.0f, 0.0f, 0.05f, 0.03f, 0.045f, 0.1f, 0.0f, 0.0f, 0.0f};
    int32_t frame_counter = 0;
    uint8_t reselect = 1;
    uint8_t near_centre = 0;
    int32_t side = 0;
    float centre_radius = 1.0f;
    float grid_spacing = 0.5f;
    float eye[3] = {1.0f, 1.0f, 1.0f};
    float look[3] = {0.0f, 1.0f, 0.0f};
    float fov = 0.0f;
    float fov_target = 0.0f;
    int32_t fov_hold = 0;
    bool continuous = false;

    void reset(bool continuous);
    void update(const float* p0, const float* p1);
    void push(const float* p0, const float* p1);
    void look_target(const float* p0, const float* p1, float* out) const;
    void choose_point();
};

ReplayCamera* get_replay_camera();

// Boot of the resident databases and the data-initialise task of the start-up mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/task.h"

// The boot loaders, run once by the module's start after the application's init.
void data_init_start();
// Releases what data_init_start loaded (the module's stop does not call it).
void data_init_stop();
// Releases everything the data-initialise task loaded, by the cabinet start-up kind.
void data_init_release();
// True once the data-initialise task has loaded everything (its last step).
bool data_init_is_done();
// Starts the data-initialise task (the start-up mode's first sub-mode).
void data_init_start_task();
// Kills the data-initialise task.
void data_init_kill();

// Constructs the data boot's objects built at load.
void static_objects_data_init();

// The step in which everything is loaded.
constexpr int32_t kDataInitDone = 12;

// "DATA_INITIALIZE": shows the maker's logo and, one step per frame, requests and waits for
// every resident resource of the game. It never finishes by itself; the start-up mode kills
// it once it reports its last step.
class TaskDataInit : public Task {
public:
    TaskDataInit();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override;

    // One loading step by `state`; after the common loads the cabinet start-up kind picks the
    // sets of that kind (0 satellite, 2 tv, 3 terminal; any other kind has none).
    void step(int32_t start_up_kind);
    // The maker's voice gets one chance, in the first frame in which the logo is beyond
    // `voice_frame`: true when it is to play now (a pad held decide or cancel). From then on
    // `voice_frame` is -1 whatever the answer.
    bool take_voice_chance(float logo_frame, bool pad_held);

    int32_t state;           // loading step 0 to 12
    int32_t logo;            // object id of the logo animation, 0 none
    const char* logo_layer;  // layer of the logo animation
    float voice_frame;       // logo frame after which the voice plays; -1 when played or not due
    int32_t loading_icon;    // object id of the loading icon, 0 none
};

// The static task object.
TaskDataInit* get_data_init_task();

// The logo animation by the platform's region code and the presentation.
struct DataInitLogo {
    const char* layer;
    const char* start_marker;
    const char* end_marker;
    float voice_frame;
};
DataInitLogo data_init_logo(int region_code, bool home_console);

// Whether the loading icon is shown: once the logo has stopped on its last frame, and never on
// the home-console presentation.
bool data_init_loading_icon_due(bool logo_ended, bool home_console);

// The boot loaders of data_init_start, in the order they run.
using DataInitLoader = void (*)();
const DataInitLoader* data_init_loaders(size_t* count);

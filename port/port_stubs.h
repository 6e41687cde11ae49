// The arcade screens and services this module does not carry, kept as placeholders because
// the start-up mode and the select screens refer to them, and a few small port routines.
#pragma once

#include <cstdint>
#include <string>

#include "port/task.h"

// The shop closing notice: every phase finishes at once.
class TaskClosing : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
};

// The touch panel's area task: every phase finishes at once.
class TaskTouchArea : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
};

// The debug costume switch: keeps running until killed; nothing starts it.
class DbgSpecialCostumeCtrl : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override;

    uint64_t reserved = 0;  // unused
};

// The static placeholder tasks. The start-up mode starts the first two as "CLOSING" and
// "TOUCH AREA" when its system start-up ends; the select screens ask whether the third is alive.
TaskClosing* get_closing_task();
TaskTouchArea* get_touch_area_task();
DbgSpecialCostumeCtrl* get_debug_costume_task();
struct RankParams;
// The module's default rank parameter table, set to its unset defaults when the module loads.
const RankParams* get_rank_param_default();

// Constructs the three placeholder tasks at load.
void static_objects_port_stubs();

// An area of the touch panel the cabinet does not have: every operation does nothing.
class TouchAreaInterface {
public:
    virtual ~TouchAreaInterface() = default;
    virtual void op1() {}
    virtual void op2() {}
    virtual void op3() {}
    virtual void op4() {}
    virtual void op5() {}
    virtual void op6() {}
};

// Nothing in the game constructs one.
class TouchArea : public TouchAreaInterface {
public:
    int32_t values[7] = {};
    int32_t kind = 9;
};

// Thin forwarders to the GL layer.
void glColor3f(float r, float g, float b);
void port_enable_attrib_array(int32_t index);
void port_attrib_pointer(int32_t index, int32_t size, int32_t type, bool normalized, int32_t stride,
                         const void* pointer);
// Selects the buffer of a colour attachment; does nothing.
void port_gl_buffer_select(int32_t attachment);

// Prints through the text printer at its cursor with its flag word 0; the printer's result.
int32_t port_print_plain(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The equipment code's per-character table: 21 blocks of 32 64-bit words.
constexpr int32_t kItemTableCharacters = 21;
constexpr int32_t kItemTableBlockWords = 32;
void item_table_clear(uint64_t* table);

// "_" + the game code + "_" + the version number: the suffix of the item patch archive name.
std::string get_item_patch_suffix();
// The data root put in front of the "ram/" paths: empty, so those paths stay relative.
std::string get_data_root_string();

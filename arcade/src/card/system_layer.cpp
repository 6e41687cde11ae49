#include "arcade/src/card/system_layer.h"
#include "arcade/src/card/system_check.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/aet/print.h"
#include "port/platform_system.h"

namespace {

constexpr char kSerialText[] = "AAAA-00000000000";
constexpr uint8_t kIdBlock[64] = {};

}  // namespace

int32_t sys_get_start_up_mode() { return 0; }
// The module never sets an overseas flag.
bool sys_is_domestic_region() { return true; }
void sys_normal_start_hook() {}
void sys_get_base_path(std::string& out) { out = "./"; }
void sys_notify_stub() {}
bool arcade_system_test() { return true; }
int32_t sys_get_cabinet_type() { return get_cabinet_type_code(); }

const char* sys_get_serial_text(char* buffer)
{
    if (buffer) std::memcpy(buffer, kSerialText, sizeof(kSerialText));
    return kSerialText;
}

bool sys_information_busy() { return false; }
// The cabinet raises no system check: the title's start prompt is never held back.
int32_t sys_get_system_check() { return 0; }

// The cabinet knows no team emblems.
bool team_emblem_lookup(int32_t, int32_t* sprite_id, int32_t* set_id)
{
    if (sprite_id) *sprite_id = -1;
    if (set_id) *set_id = -1;
    return false;
}
void sys_wait_screen_notify(int32_t) {}
void sys_frame_stats_hook() {}
bool sys_databank_clear_hook_a() { return false; }
bool sys_databank_clear_hook_b() { return false; }
int32_t sys_statistics_reset_hook() { return 0; }
int32_t sys_fill_extra_record(void*) { return 0; }

uint8_t io_get_flag(const uint8_t* flags, int32_t side) { return side == 0 || side == 1 ? flags[side] : 0; }

void io_set_flag(uint8_t* flags, int32_t side)
{
    if (side == 0 || side == 1) flags[side] = 1;
}

void io_clear_flag(uint8_t* flags, int32_t side)
{
    if (side == 0 || side == 1) flags[side] = 0;
}

void io_flags_init(uint16_t* out) { *out = 0x0101; }

bool io_query_pair(int32_t, int32_t* out_a, int32_t* out_b)
{
    if (out_a) *out_a = -1;
    if (out_b) *out_b = -1;
    return false;
}

int32_t sys_get_id_digits(char* buffer)
{
    std::memcpy(buffer, "00000000000", 12);
    return 0;
}

const char* sys_get_na_text() { return "N/A"; }
const uint8_t* sys_get_id_block() { return kIdBlock; }

std::string sys_format_id_block()
{
    std::string text;
    char digits[4];
    for (size_t i = 0; i < sizeof(kIdBlock); ++i) {
        std::snprintf(digits, sizeof(digits), "%02X ", kIdBlock[i]);
        text += digits;
        if (i % 16 == 15) text += '\n';
    }
    return text;
}

void sys_dump_id_block()
{
    for (size_t row = 0; row < sizeof(kIdBlock); row += 16) {
        for (size_t i = row; i < row + 16; i += 4)
            print_printf("%02X %02X %02X %02X ", kIdBlock[i], kIdBlock[i + 1], kIdBlock[i + 2], kIdBlock[i + 3]);
        print_printf("\n");
    }
}

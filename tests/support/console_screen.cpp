#include "tests/support/console_screen.h"

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/sound/sound.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"
#include "port/input.h"
#include "port/module_entry.h"
#include "port/pad.h"
#include "port/task.h"
#include "tools/datagen/aet_writers.h"
#include "tools/datagen/cs_writers.h"

namespace {

ConsoleScreen* g_screen = nullptr;

SprArgs* keep_sprite(SprArgs& args)
{
    g_screen->sprites.push_back(args);
    return &g_screen->sprites.back();
}

void keep_print(const CsPrintRecord& record) { g_screen->prints.push_back(record); }

}  // namespace

ConsoleScreen::ConsoleScreen(bool with_scenes, uint64_t options) : with_scenes_(with_scenes), options_(options) {}

ConsoleScreen::~ConsoleScreen()
{
    cs_set_print_hook(nullptr);
    aet_set_sprite_put(nullptr);
    string_array_free();
    current_frame_record = nullptr;
    g_screen = nullptr;
}

bool ConsoleScreen::start()
{
    g_screen = this;
    root_.put("rom/2d/aet_db.bin", datagen::sample_aet_db());
    for (const datagen::SampleAetSetFile& f : datagen::sample_aet_set_files()) {
        // Without the console scenes, set 1 holds what an empty sample set holds.
        if (f.path == "rom/2d/aet_cmn.bin" && !with_scenes_) continue;
        root_.put(f.path, f.write());
        if (f.path == "rom/2d/aet_game_sel.bin" && !with_scenes_) root_.put("rom/2d/aet_cmn.bin", f.write());
    }
    root_.put("rom/string_array.farc", datagen::string_array_archive());
    for (const auto& [path, bytes] : extra_files) root_.put(path, bytes);
    root_.root().put_under_root("kovra_media/.keep", {});
    root_.set_media(&media_);
    if (!root_.start(options_)) return false;
    init_sound();
    aet_open();
    aet_load_set(1);
    MotionRoot::settle([] { return aet_is_set_loading(1); });
    current_frame_record = &record;
    string_array_request();
    for (int i = 0; i < 100 && string_array_load(); ++i) BootModule::settle_files();
    pad_adapter_init(get_pad_adapter());
    pad_layer_init();
    // The screen leaves the game input to the tests: they start from records with nothing
    // pressed or held, whatever an earlier screen or exchange in this process left in them.
    for (int32_t p = 0; p < 2; ++p) *get_input(p) = InputState{};
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 3; ++k) record.button_assign[row][k] = uint8_t(2 + k);
    aet_set_sprite_put(keep_sprite);
    cs_set_print_hook(keep_print);
    // The layout manager's task starts with the first frame.
    frame();
    MotionRoot::output();
    return sound_is_ready() && string_array_get(0) != nullptr;
}

void ConsoleScreen::frame(uint32_t pad0, uint32_t pad1)
{
    prints.clear();
    sprites.clear();
    sounds.clear();
    record.pad[0].buttons = pad0;
    record.pad[1].buttons = pad1;
    current_frame_record = &record;
    pad_layer_update();
    if (after_pads) after_pads();
    ctrl_task();
    disp_task();
    disp2_task();
    // The menu sounds are taken off the queue before the sound layer starts them.
    for (SoundRequestSlot& r : get_sound_system()->requests) {
        if (r.cue.empty()) continue;
        sounds.push_back(r.cue);
        r.cue.clear();
    }
}

std::vector<CsPrintRecord> ConsoleScreen::printed(const std::string& text) const
{
    std::vector<CsPrintRecord> out;
    for (const CsPrintRecord& p : prints)
        if (p.text == text) out.push_back(p);
    return out;
}

int ConsoleScreen::sounded(const std::string& cue) const
{
    int n = 0;
    for (const std::string& s : sounds) n += s == cue;
    return n;
}

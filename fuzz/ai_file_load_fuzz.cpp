// The AI files as a match loads them: the module started once on a scratch root, then per input
// the bytes written as AI file 0 of "rom/rob_ai/", queued for a brain on an AI file manager,
// requested, and the file layer pumped until the load is done (the completion restores the bytes
// into the brain: text, number only or record). The brain's learned data is then written as the
// developer save writes it and read back into a second brain, whose pairs must come out the same.
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/aidata/ai_file_mng.h"
#include "arcade/src/aidata/ai_text_file.h"
#include "fuzz/fuzz_common.h"
#include "fw/prj/prj_properties.h"
#include "port/file.h"

namespace {

std::string g_asked;
std::string g_path;

// One frame of the file layer: its control pass, then the workers' completions.
void frame() { (file_layer()->last_frame = -1, ctrl_file(), fuzz::drain_file_work()); }

// The pairs the save writes of the brain's learned data.
std::vector<std::pair<std::string, std::string>> pairs_written(const AiBrain& brain, std::string* text)
{
    Properties store;
    ai_file_write_text(&brain, &store);
    if (text) {
        std::ostringstream out;
        store.store(out, " for rob_ai_file");
        *text = out.str();
    }
    return fuzz::pairs_of(store);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    const std::string& root = fuzz::module_up();
    if (std::system(("mkdir -p '" + root + "/kovra_data/rom/rob_ai'").c_str()) != 0) __builtin_trap();
    g_asked = ai_file_path(1, 0, 3);
    g_path = root + "/kovra_data/" + g_asked;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::write_file(g_path, data, size)) __builtin_trap();
    AiBrain brain;
    {
        AiFileMng manager;
        ai_file_add_path(&brain, g_asked.c_str(), &manager);
        if (manager.request_all())
            for (int i = 0; i < 200 && manager.loading(); ++i) frame();
        manager.clear();
    }
    // What the save writes reads back as the same learned data.
    std::string text;
    const auto written = pairs_written(brain, &text);
    Properties store;
    std::istringstream in(text);
    store.load(in);
    AiBrain again;
    ai_file_read_text(&again, &store);
    if (pairs_written(again, nullptr) != written) __builtin_trap();
    frame();
    return 0;
}

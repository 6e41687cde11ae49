// The command-training data file as the training mode loads it: the module started once on a
// scratch root, then per input the bytes written as the first character's
// "rom/training/trn_cmd_<code>.bin", asked for by both players (one request, shared), the file
// layer pumped until no request is loading (the completion checks and relocates the file), the
// file asked for again as the training mode's reload does, and every record read through the
// accessors with the command list's texts by its indexes and judged as the command judgement and
// the stall watch judge it, against a motion history made of the record's own first sequence;
// then both players release the file.
#include <cstdint>
#include <string>

#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/training/trn_cmd_file.h"
#include "arcade/src/training/trn_cmd_judge.h"
#include "arcade/src/training/trn_mot_hist.h"
#include "fuzz/fuzz_common.h"
#include "port/file.h"

namespace {

constexpr int32_t kChara = 1;
std::string g_path;

// One frame of the file layer: its control pass, then the workers' completions.
void frame() { (file_layer()->last_frame = -1, ctrl_file(), fuzz::drain_file_work()); }

bool has_attack_entry(int32_t motion) { return (motion & 1) != 0; }

// A history whose newest records are the sequence (newest first, ended by -1), each counted as
// a counted command of `count` hits expects it.
void push_sequence(TrnMotHist* history, const int32_t* sequence, int32_t count, uint8_t variant)
{
    history->clear();
    int32_t n = 0;
    while (sequence && sequence[n] != -1 && n < TrnMotHist::kSize) ++n;
    for (int32_t i = n - 1; i >= 0; --i) {
        TrnHistBuf r;
        r.motion = sequence[i];
        r.state_word = variant & 1 ? 19 : 0;
        r.vm_word = n - i;
        r.ctrl_value = variant >> 4;
        r.start_stance = variant >> 1 & 3;
        r.event_flag = variant >> 3 & 1;
        r.hit_info_bit = variant >> 2 & 1;
        r.hit_count = count - i;
        r.hits = 1;
        history->push(r);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    const std::string& root = fuzz::module_up();
    if (std::system(("mkdir -p '" + root + "/kovra_data/rom/training'").c_str()) != 0) __builtin_trap();
    g_path = root + "/kovra_data/rom/training/trn_cmd_" + get_chara_file_code(kChara) + ".bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::write_file(g_path, data, size)) __builtin_trap();
    for (int32_t player = 0; player < 2; ++player) {
        request_trncmd_file_pair(player, kChara);
        request_load_trncmd_file(player, kChara);
    }
    for (int i = 0; i < 200 && is_trncmd_file_loading(); ++i) frame();
    // The training mode's reload asks for the same file again (checked and relocated anew).
    reload_trncmd_files();
    for (int i = 0; i < 200 && is_trncmd_file_loading(); ++i) frame();

    volatile int64_t sink = 0;
    TrnMotHist history;
    const TrnCmdHeader* header = get_trncmd_data(0);
    const int32_t count = header ? header->record_count : 0;
    for (int32_t n = 0; n < count && n < 256; ++n) {
        const TrnCmdRecord* r = get_trncmd_record(1, n);
        if (!r) continue;
        const uint8_t variant = uint8_t(r->text_index ^ r->group_pos);
        sink = sink + is_trncmd_record_usable(r, n & 1) + r->situation;
        // The command list's texts by the record's own indexes.
        for (const char* text : {get_trncmd_name(0, r->text_index), get_trncmd_notation(1, r->text_index),
                                 get_trncmd_group_name(0, r->group), get_trncmd_group_item_name(0, r->group, r->group_pos),
                                 get_trncmd_group_item_notation(1, r->group, r->group_pos)})
            sink = sink + (text ? text[0] : 0);
        sink = sink + get_trncmd_group_size(0, r->group);
        for (const int32_t* d = get_trncmd_demo(0, n); d && d[1] >= 0; d += 2) sink = sink + d[0];
        const int32_t* group_demo = get_trncmd_group_demo(0, r->group, r->group_pos);
        if (group_demo) sink = sink + group_demo[1];
        // The judgement of the command against its own first sequence, and of a history that
        // holds the first sequence of its exclusions.
        for (const uint64_t field : {r->motion_seqs, r->excluded_motion_seqs}) {
            const uint64_t* list = trncmd_ptr<uint64_t>(field);
            push_sequence(&history, list && *list ? trncmd_ptr<int32_t>(*list) : nullptr, r->req_count, variant);
            TrnJudgeFacts facts;
            facts.player_action_state = variant & 1 ? 5 : 0;
            facts.player_attack_phase = variant >> 1 & 1;
            facts.has_attack_entry = variant & 2 ? has_attack_entry : nullptr;
            sink = sink + trncmd_judge(*r, &history, variant & 0x1F, facts);
        }
        TrnStallFacts stall;
        const uint32_t flags[2] = {uint32_t(variant) << 8, uint32_t(r->group) << 16};
        stall.player_hit_info[0] = uint8_t(r->group);
        stall.player_hit_info[1] = variant;
        stall.player_ai_distance = float(variant & 7);
        stall.player_motion_flags = flags;
        stall.partner_motion_flags = flags;
        stall.player_kamae = r->kamae;
        stall.partner_kamae = variant & 0x80 ? 1 : 0;
        int32_t stall_count = 119;
        sink = sink + trncmd_stall_step(r, stall, n % 21, &stall_count) + trncmd_stall_step(r, stall, 11, &stall_count);
    }
    const char* title = get_trncmd_title(0);
    sink = sink + get_trncmd_text_count(0) + get_trncmd_group_count(1) + (title ? title[0] : 0);
    for (int32_t n = -1; header && n <= header->aux_count && n < 64; ++n)
        if (const TrnCmdAuxEntry* e = get_trncmd_aux_entry(0, n)) sink = sink + int64_t(e->offset != 0);
    for (int32_t player = 0; player < 2; ++player) release_trncmd_file(player);
    clear_trncmd_files();
    frame();
    return 0;
}

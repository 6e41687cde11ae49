// The command-training fixture of the in-process and host runs: on the sample root the player's
// P plays motion A from the standing motion and K plays motion B from A, through the command
// lists of the motion headers; the command file asks for B after A.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/motion_writers.h"
#include "tools/datagen/sample_root.h"
#include "tools/datagen/trn_cmd_writers.h"

namespace trn_cmd_fixture {

// Two common motions that neither the sample's control script nor its motion table starts.
constexpr int32_t kMotionA = int32_t(datagen::kSampleThrowMotion);
constexpr int32_t kMotionB = int32_t(datagen::kSampleReactionMotion);

// Command 0 {B, A}; command 1 plain; a counted command; a command with a demonstration.
inline datagen::Bytes command_file()
{
    datagen::TrnCmdFileIn in;
    datagen::TrnCmdRecordIn ba;
    ba.motion_seqs = {{kMotionB, kMotionA}};
    datagen::TrnCmdRecordIn plain;
    plain.text_index = 1;
    plain.group_pos = 1;
    plain.motion_seqs = {{0x11}};
    datagen::TrnCmdRecordIn counted;
    counted.text_index = 2;
    counted.group_pos = 2;
    counted.motion_seqs = {{kMotionB}};
    counted.req_count = 3;
    datagen::TrnCmdRecordIn demo;
    demo.text_index = 3;
    demo.group_pos = 3;
    demo.motion_seqs = {{0x11}};
    demo.demo = {{0x100, 10}, {0x0, 5}};
    in.records = {ba, plain, counted, demo};
    in.aux_entries = 1;
    in.aux_block_entries = 1;
    return datagen::trn_cmd_file_image(in);
}

// The common motion headers of the sample root as plain moves: the standing motion's command
// list starts A on a newly pressed P, A's starts B on a newly pressed K (input-condition rows 18
// and 19, windows to the end of the motion), each through a script of the header file that sets
// a move of type 1. B keeps the attack's timing without its attack entry, so the judgement takes
// B on the frame after it starts.
inline datagen::Bytes motion_headers()
{
    namespace op = datagen::sop;
    datagen::ScriptAssembler script;
    script.op(op::pushi, 1).op(op::pop, 0).op(op::halt);
    const auto set_move = [&](int32_t motion) {
        const int32_t entry = script.here();
        script.op(op::pushi, 1).op(op::pushi, motion).op(op::pushi, 0).op(op::pushi, 0).op(op::pushi, 0);
        script.op(op::pushi, 5).op(op::call_pse, 2).op(op::halt);
        return entry;
    };
    const int32_t to_a = set_move(kMotionA), to_b = set_move(kMotionB);
    datagen::MhdComdIn on_p;
    on_p.cm_start = 9999;
    on_p.entry = to_a;
    on_p.condition_a = 18;  // P newly pressed alone
    datagen::MhdComdIn on_k = on_p;
    on_k.entry = to_b;
    on_k.condition_a = 19;  // K newly pressed alone
    datagen::MhdHeaderIn stand;
    stand.flags[0] = 0x2;
    stand.blocks.push_back({1, 0, datagen::payload_s16({2, 10, 20})});
    stand.frames.push_back({3, 5, datagen::payload_s16({4, 0})});
    stand.commands.push_back(on_p);
    datagen::MhdHeaderIn b;
    b.flags[0] = 0x3;
    b.blocks.push_back({1, 0, datagen::payload_s16({4, 10, 20})});
    datagen::MhdHeaderIn a = b;
    a.commands = {on_k};
    constexpr int32_t kStand = 0x10;
    return datagen::mhd_file_image(uint32_t(kStand), uint32_t(datagen::kSampleGuardMotion),
                                   {{uint32_t(kStand), stand}, {uint32_t(kMotionA), a}, {uint32_t(kMotionB), b}},
                                   script.image());
}

// The sample root with every character's command file and the common motion headers replaced
// by the fixture's.
inline std::vector<datagen::SampleFile> root_files()
{
    std::vector<datagen::SampleFile> files = datagen::sample_root_files();
    for (datagen::SampleFile& f : files) {
        if (f.path.find("rom/training/trn_cmd_") != std::string::npos) f.write = command_file;
        if (f.path.find("rom/rob/mothead_cmn.bin") != std::string::npos) f.write = motion_headers;
    }
    return files;
}

// The console's first preset as the host's button assignment: codes 2, 3, 4 give P, K and G on
// pad bits 0, 1 and 3.
inline constexpr uint8_t kButtonAssign[8] = {2, 3, 4, 2, 5, 6, 7, 8};

}  // namespace trn_cmd_fixture

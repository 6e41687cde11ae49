// The seeds of the load-path targets of the boot, stage, training and AI files and of what the
// front end takes from the user's storage: the files the sample root holds, from the same
// writers, and a few variants that reach the deeper branches of their loaders.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "tools/datagen/aet_writers.h"
#include "tools/datagen/ai_writers.h"
#include "tools/datagen/cs_writers.h"
#include "tools/datagen/field_coli_writer.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/sprite_writers.h"
#include "tools/datagen/trn_cmd_writers.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes prefixed(std::vector<uint8_t> prefix, const Bytes& bytes)
{
    prefix.insert(prefix.end(), bytes.begin(), bytes.end());
    return prefix;
}

void motion_and_stage_seeds()
{
    write_fuzz_seed("bone_data_load", "sample", datagen::sample_bone_data());
    write_fuzz_seed("bone_data_load", "packed", datagen::sample_bone_data(true));
    write_fuzz_seed("field_coli_load", "sample", datagen::sample_field_coli());
    // Breakable walls in two slots, a layout polygon and an angled floor.
    datagen::FieldColiFileIn file;
    file.polygons = {datagen::field_floor(0, 0x20000, 0, 0, 5, 0), datagen::field_floor(1, 0x1, 0, 0, 5, 1),
                     datagen::field_floor(2, 0x2 | 0x40000, 3, 3, 2, 2), datagen::field_floor(3, 0x1, -3, 3, 1, 0)};
    file.polygons[1].wall_slot = 3;
    file.polygons[3].wall_slot = 9;
    write_fuzz_seed("field_coli_load", "walls", datagen::field_coli_image(file));
}

// The sample commands, then counted commands and commands with exclusions, conditions and
// situations the judgement and the stall watch test.
void training_seeds()
{
    write_fuzz_seed("trn_cmd_load", "sample", datagen::sample_trn_cmd_file());
    datagen::TrnCmdFileIn in = datagen::sample_trn_cmd_input();
    in.aux_block_entries = 2;
    in.empty_record_slot = true;
    datagen::TrnCmdRecordIn counted;
    counted.motion_seqs = {{12, 13, 14}};
    counted.req_count = 3;
    counted.situation = 7;
    in.records.push_back(counted);
    datagen::TrnCmdRecordIn excluded;
    excluded.motion_seqs = {{20, 21}, {22}};
    excluded.excluded_seqs = {{21}};
    excluded.situation = 17;
    excluded.kamae = 3;
    excluded.cond_flags = 0x09;
    excluded.demo = {{1, 2}, {3, 4}};
    in.records.push_back(excluded);
    for (const uint16_t situation : {uint16_t(6), uint16_t(9), uint16_t(24), uint16_t(28)}) {
        datagen::TrnCmdRecordIn r = excluded;
        r.situation = situation;
        r.group_pos = situation;
        in.records.push_back(r);
    }
    write_fuzz_seed("trn_cmd_load", "judged", datagen::trn_cmd_file_image(in));
}

// The AI files: the sample text of the first character and a binary record.
void ai_seeds()
{
    write_fuzz_seed("ai_file_load", "text", datagen::ai_sample_file(datagen::ai_sample_files().front()));
    write_fuzz_seed("ai_file_load", "record", datagen::ai_sample_file({0, 2500, "TOR"}));
    // Cut inside a key, as a file cut in half is.
    const datagen::Bytes text = datagen::ai_sample_file(datagen::ai_sample_files().front());
    write_fuzz_seed("ai_file_load", "text_cut_half", datagen::Bytes(text.begin(), text.begin() + std::ptrdiff_t(text.size() / 2)));
}

// The licence data after the match kind byte: the sample, and one challenge of two steps with
// every word set for each of the first two stages' ids.
void licence_seeds()
{
    write_fuzz_seed("licence_load", "sample", prefixed({0x00}, datagen::sample_licence_challenge_file()));
    datagen::LcChallengeIn two;
    two.id = 28;
    for (int w = 0; w < 11; ++w)
        if (w != 8) two.words[w] = {w, -1};
    two.codes = {"STGTST", "STG01"};
    datagen::LcChallengeIn second = two;
    second.id = 7;
    write_fuzz_seed("licence_load", "two_steps", prefixed({0x51}, datagen::licence_challenge_file({two, second})));
}

// The versus kinds' sprite set archive and layout set, as the sample root holds them, after the
// byte that picks which one the input is, the match kind and the release.
void match_set_seeds()
{
    const Bytes sprites = datagen::sample_spr_set_farc_of(33);
    write_fuzz_seed("match_sets", "sprite_set", prefixed({0x00}, sprites));
    write_fuzz_seed("match_sets", "sprite_set_kind_2", prefixed({0x06}, sprites));
    for (const datagen::SampleAetSetFile& f : datagen::sample_aet_set_files()) {
        if (f.path != "rom/2d/aet_game_hud.bin") continue;
        write_fuzz_seed("match_sets", "layout_set", prefixed({0x01}, f.write()));
        write_fuzz_seed("match_sets", "layout_set_kind_2", prefixed({0x07}, f.write()));
    }
}

// The stored replays after their mode byte, and the save block after the option pages' steps.
void storage_seeds()
{
    // The trace target's replays: as stored, made right, with the storage not ready, and made
    // right for the playback's steps.
    for (const uint8_t mode : {0x00, 0x01, 0x02, 0x05}) derive_fuzz_seeds("trace", "term_replay", {mode});

    const Bytes block = datagen::sample_user_data_block();
    // Down and up through the rows, left and right on each, a frame after each move, decide.
    Bytes steps;
    for (uint8_t row = 0; row < 4; ++row)
        for (const uint8_t s : {uint8_t(0x0C), uint8_t(0x08), uint8_t(0x0C), uint8_t(0x10), uint8_t(0x14)}) steps.push_back(s);
    steps.push_back(0x18);
    steps.push_back(0x10);
    Bytes settings = {0x00, uint8_t(steps.size())};
    settings.insert(settings.end(), steps.begin(), steps.end());
    write_fuzz_seed("option_setting", "settings", prefixed(settings, block));
    settings[0] = 0x02;
    write_fuzz_seed("option_setting", "settings_from_pause", prefixed(settings, block));
    const Bytes file_page = {0x04, 6, 0x10, 0x0C, 0x18, 0x10, 0x0C, 0x18};
    write_fuzz_seed("option_setting", "file_page", prefixed(file_page, block));
    write_fuzz_seed("option_setting", "damaged_block", prefixed({0x01, 2, 0x14, 0x18}, block));
}

}  // namespace

void write_load_front_seeds()
{
    motion_and_stage_seeds();
    training_seeds();
    ai_seeds();
    licence_seeds();
    match_set_seeds();
    storage_seeds();
}

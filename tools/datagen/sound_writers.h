// Writers of the sound files the host's stand-in engine reads: its cue sheets ("CUES", a
// 32-bit count, then each cue name with its zero byte) and stream files, which it only needs
// to exist. Also the sample root's sound files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

Bytes cue_sheet_image(const std::vector<std::string>& cues);
// A stream file: a short header of our own and a little silence.
Bytes stream_file_image();

struct SampleSoundFile {
    const char* path;  // under the root
    const char* what;
    Bytes (*write)();
};

// The cue sheets the data boot loads ("kovra_data/rom/adx2_/...acb") and the boot voice
// ("kovra_media/rom/sound/voice/orsen441.adx").
const std::vector<SampleSoundFile>& sample_sound_files();

}  // namespace datagen

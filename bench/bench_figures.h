// The benchmarks of kovra-bench and the figures made of them: names, the registration of
// each group, and the summary printed after the run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Repetitions of each benchmark. A decompression figure is the best of its repetitions (on a
// shared machine other work only ever slows a run down); a start-up figure is the median, the
// wait a player typically sees.
constexpr int kDecompressRepetitions = 9;
constexpr int kStartupRepetitions = 5;
constexpr int kVersusRepetitions = 3;

// Decompression of the same payload.
constexpr const char* kZlibInflate = "zlib_inflate";
constexpr const char* kFarcInflate = "farc_member_inflate";
constexpr const char* kSllzLzOneShot = "sllz_method1_one_shot";
constexpr const char* kSllzLzStreaming = "sllz_method1_streaming";
constexpr const char* kSllzChunksOneShot = "sllz_method2_one_shot";
constexpr const char* kSllzChunksStreaming = "sllz_method2_streaming";

// Start-up through the host session.
constexpr const char* kStartToFirstFrame = "module_start_to_first_frame";
// The same in a fresh process: kovra-host --frames 1 from exec to exit, its processor time.
constexpr const char* kFreshProcessStart = "fresh_process_start_to_first_frame";
constexpr const char* kStartStopCycle = "module_start_stop_cycle";
constexpr const char* kHeapCreation = "module_heap_creation";
// Per iteration: minor page faults, and processor time of the whole process in seconds.
constexpr const char* kFaultsCounter = "page_faults";
constexpr const char* kProcessCpuCounter = "process_cpu";

// A frame of a versus match with two fighters through the host session; per iteration, the
// processor time of the thread that runs the frames, in seconds per frame.
constexpr const char* kVersusFrame = "versus_frame";
constexpr const char* kFrameCpuCounter = "frame_cpu";
// The 99th percentile of the same frames' processor time, in seconds.
constexpr const char* kFrameP99Counter = "frame_cpu_p99";
// The console start from module start with start presses alone: the title and the character
// select waiting for its decide press (menu frames, no match), per frame.
constexpr const char* kConsoleSelectFrame = "console_select_frame";
// Per frame: the time the graphics stand-in spent writing bytes, in seconds, and the calls made
// of it (each recorded for the tests).
constexpr const char* kStandInCounter = "stand_in_cpu";
constexpr const char* kStandInCallsCounter = "stand_in_calls";
// The slowest of the same frames, in seconds.
constexpr const char* kFrameMaxCounter = "frame_cpu_max";
// The frames measured per run: of the versus fight, and of the console start.
constexpr int kVersusFrames = 600;
constexpr int kConsoleSelectFrames = 3000;
// The README's versus run, its frames from kReadmeFirstFrame on: rounds, knock-outs, replays.
constexpr const char* kReadmeVersusFrame = "readme_versus_frames";
constexpr int kReadmeFirstFrame = 1300;
constexpr int kReadmeFrames = 4000;
// The same frames' least processor time over the repetitions, frame kReadmeFirstFrame first, in
// seconds; empty when the run did not complete. The run is the same frame for frame, so the least
// is what a frame's own work costs, with little of what the machine's load adds to it.
const std::vector<double>& readme_frame_least();
// The versus frames again with the stand-in timing its calls (the context's methods and
// markers, kp_d3d11_time_calls) in every third frame and empty scopes at the same calls in the
// next: per frame, the seconds spent in the calls, what the clock reads add to their scopes,
// the scopes, and the processor time of the frames between, which the stand-in does not time.
constexpr const char* kVersusFrameTimed = "versus_frame_timed_calls";
constexpr const char* kCallTimeCounter = "stand_in_call_time";
constexpr const char* kTimingCounter = "stand_in_timing";
constexpr const char* kScopesCounter = "stand_in_scopes";
constexpr const char* kUntimedFrameCounter = "untimed_frame_cpu";

// One fighter's frame of the motion player (skeleton, matrices, head tracking, grounding).
constexpr const char* kSkeletonEvaluation = "skeleton_evaluation";

// Pictures of 1024 x 1024 decoded by the readers, and a mip chain built, against memcpy of
// the same output bytes.
constexpr const char* kPictureMemcpy = "picture_memcpy";
constexpr const char* kPictureTgaRaw = "picture_tga_raw";
constexpr const char* kPictureTgaRle = "picture_tga_rle";
constexpr const char* kPictureBmp24 = "picture_bmp_24";
constexpr const char* kPicturePic = "picture_pic_mixed";
constexpr const char* kPicturePvr = "picture_pvr_twiddled";
constexpr const char* kPictureMips = "picture_build_mips";

// The archive reading figure, from a child process (kovra-bench --farc-read-child): per round,
// a member read through the file layer (wall-clock seconds, and the processor time of all the
// child's threads) and zlib inflating the member's stored bytes (wall-clock, thread time).
struct FarcReadFigure {
    std::vector<double> farc_wall, farc_cpu, zlib_wall, zlib_cpu;
    size_t plain = 0, stored = 0;
};
// The child's work: prints its rounds on standard output; 0 when every read gave the payload.
int farc_read_child();
// Runs the child of the program `self`; false with the reason when it fails.
bool farc_read_rounds(const char* self, FarcReadFigure* figure, std::string* error);

void register_decompress_benchmarks();
void register_picture_benchmarks();
// Makes the host session (and with it the SDK library) if it is not there yet; false when it
// cannot be made.
bool host_sdk_ready();
void register_skeleton_benchmarks();
// The name indexes on names that share their bytes, and their figures from each benchmark's
// processor times (null for one that did not run or failed).
void register_name_index_benchmarks();
void print_name_index_figures(const std::function<const std::vector<double>*(const std::string& name)>& times);
// The name indexes of the sprite, layout and texture databases on names that share their bytes
// (db_names_bench.cpp), and their figures, printed after the others.
void register_db_names_benchmarks();
void print_db_names_figures();
// The escaped key/value store and its readers at their largest texts (properties_bench.cpp),
// and their figures, printed after the others.
void register_properties_benchmarks();
void print_properties_figures();
void register_startup_benchmarks();
// Stops using the host session (unload, end of the host's SDK library).
void end_startup_benchmarks();

}  // namespace bench

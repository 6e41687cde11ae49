// The benchmarks of kovra-bench and the figures made of them: names, the registration of
// each group, and the summary printed after the run.
#pragma once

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
// The yardstick of a recorded call: a mix of the binding calls, maps and draws a frame makes,
// on a device of its own; seconds per call.
constexpr const char* kStandInCall = "stand_in_call";
constexpr const char* kCallCpuCounter = "call_cpu";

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

void register_decompress_benchmarks();
void register_picture_benchmarks();
// Makes the host session (and with it the SDK library) if it is not there yet; false when it
// cannot be made.
bool host_sdk_ready();
void register_skeleton_benchmarks();
void register_startup_benchmarks();
// Stops using the host session (unload, end of the host's SDK library).
void end_startup_benchmarks();

}  // namespace bench

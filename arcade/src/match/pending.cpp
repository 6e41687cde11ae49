// Placeholders of the versus match flow until it exists.
#include "arcade/src/match/match_systems.h"






#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_continue.h"
#include "arcade/src/match/trace_recorder.h"


// PENDING(match): the end of a two-player game is not decided yet; the game goes on.
bool VersusState::two_player_finish() const { return false; }


#include "arcade/src/match/game_vs.h"


#include "arcade/src/match/kotrial_status.h"

// PENDING(match): the ending flags of a cleared course are not decided yet.
uint8_t KoTrialStatus::ending_flag_1() const { return 0; }
// PENDING(match): the ending flags of a cleared course are not decided yet.
uint8_t KoTrialStatus::ending_flag_2() const { return 0; }
// PENDING(match): the course result is not handed to the platform yet.
bool KoTrialStatus::handover_flag() const { return false; }

// PENDING(match): nothing constructed at load yet; to build: the entry record of the match set-up.
void static_objects_match_setup() {}
// PENDING(match): nothing constructed at load yet; to build: the durations and counters of the versus task.
void static_objects_game_vs() {}


// PENDING(match): no promotion layer yet; no object.
uint32_t dan_create_opening_layer() { return 0; }


#include "arcade/src/match/dan.h"

// PENDING(match): the dan result value of a match is not kept yet; none.
int32_t dan_get_result_value(int32_t) { return -1; }

// PENDING(match): no team-battle game record yet.
KotGameRecord* get_kot_game_record() { return nullptr; }

// Placeholders of the AI's learning, learned choices, combos and instruction board until they
// exist.
#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_choice.h"
#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/ai/ai_systems.h"
#include "arcade/src/rob/rob_impl.h"

// PENDING(ai): nothing constructed at load yet; to build: the state words of the AI learning display.
void static_objects_ai_learning_display() {}

// PENDING(ai): the learning display is not built yet; nothing is shown.
void ai_learn_disp() {}

// PENDING(ai): the instruction board's levels are not built yet; every level is 0.
float ai_board_level(const AiInstructBoard*, int32_t) { return 0.0f; }
// PENDING(ai): the instruction board's highlights are not built yet.
void ai_board_highlight(AiInstructBoard*, int32_t, int32_t) {}
// PENDING(ai): the instruction board's instructions are not built yet; none is current.
int32_t ai_board_peek(const AiInstructBoard*) { return -1; }
// PENDING(ai): the instruction board's instructions are not built yet; nothing is used up.
void ai_board_use(AiInstructBoard*, int32_t) {}
// PENDING(ai): the instruction board's marks are not built yet.
void ai_board_mark(AiInstructBoard*, int32_t) {}
// PENDING(ai): the instruction board's frame is not built yet.
void ai_board_frame(AiInstructBoard*) {}

// PENDING(ai): the learned combos are not built yet; the store holds nothing.
void AI_AICombo::reset() { playing = nullptr; }
// PENDING(ai): the key recorder is not built yet; no key is kept.
void AI_AICombo::record_key(int32_t, uint8_t, uint8_t) {}
// PENDING(ai): no combo plays yet.
bool AI_AICombo::next_input(AiOutput*) { return false; }
// PENDING(ai): no combo is recorded yet.
bool AI_AICombo::is_learning() const { return false; }
// PENDING(ai): combo learning is not built yet; nothing is recorded.
void ai_combo_learn_step(AiBrain*) {}
// PENDING(ai): no learned combo is ever started yet.
bool ai_combo_try(AiBrain*) { return false; }

// PENDING(ai): the choices from learned attack lists are not built yet; no attack is chosen.
uint16_t ai_choose_attack(AiBrain*) { return 0xFFFF; }

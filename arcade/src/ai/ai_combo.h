// The combo store of a brain: the learned combos, the key recorder and the combo being played.
#pragma once

#include <cstdint>

#include "arcade/src/ctrl/combo_data.h"

struct AiBrain;
struct AiOutput;

struct AI_AICombo {
    const ai_cmb::ComboData* playing = nullptr;

    void reset();
    void record_key(int32_t input, uint8_t option1, uint8_t option2);
    // Writes the next frame of the playing combo into the output record; false when nothing
    // (more) is to be played.
    bool next_input(AiOutput* output);
    // A landed combo is being recorded.
    bool is_learning() const;
};

// One frame of combo learning.
void ai_combo_learn_step(AiBrain* brain);

// Decides the start kind of the frame and may start a learned combo; true when one was chosen.
bool ai_combo_try(AiBrain* brain);

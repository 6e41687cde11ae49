// The per-player state control of training: two controls, one per fighter, that force a value
// of the fighter's current state while a command-training step asks for it.
#pragma once

#include <cstdint>

#include "sdk/qel_lib4/include/sl/qel_sl_container.h"

struct RobState;

class TrnStateCtrl {
public:
    virtual ~TrnStateCtrl() = default;

    RobState* state = nullptr;  // the fighter's current state; null while unbound
    int32_t mode = 0;           // 0 nothing, 1 the forced down timer
};

QEL_TYPE_NAME(TrnStateCtrl, "class TrnStateCtrl");

using TrnStateCtrlList = qel::t_static_vector<TrnStateCtrl, 2>;

// The one list of both controls (built at load).
TrnStateCtrlList* trn_state_ctrl_list();

void trn_state_ctrl_bind();
void trn_state_ctrl_update();
void trn_state_ctrl_clear_modes();
void trn_state_ctrl_set_mode(int32_t index, int32_t mode);
void trn_state_ctrl_unbind();

// The number of stances of a character 0 to 20; 0 for any other id.
int32_t trn_stance_count(int32_t chara_id);

// Constructs the list at load.
void static_objects_trn_state_ctrl();

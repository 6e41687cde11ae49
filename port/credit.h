// The per-player credit service: no coins in this module, every player may always play.
#pragma once

#include <cstdint>

// One inert object shared by every player.
class CreditSlot {};

CreditSlot* get_credit_slot(int32_t player);
bool credit_can_start(CreditSlot* slot);
bool credit_can_play(CreditSlot* slot);
void credit_use(CreditSlot* slot, int32_t kind);
bool credit_is_locked(CreditSlot* slot);
int32_t credit_mode(CreditSlot* slot);
int32_t credit_kind(CreditSlot* slot);
const char* credit_text(CreditSlot* slot);
void credit_update();
void credit_idle();
bool credit_init();

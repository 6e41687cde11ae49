/*
 * Answers credit queries with constants and keeps no state: start and play are permitted for
 * whatever slot is passed, and using a credit changes nothing.
 */
#include "port/credit.h"

namespace {
CreditSlot g_slot;
}

CreditSlot* get_credit_slot(int32_t) { return &g_slot; }
bool credit_can_start(CreditSlot*) { return true; }
bool credit_can_play(CreditSlot*) { return true; }
void credit_use(CreditSlot*, int32_t) {}
bool credit_is_locked(CreditSlot*) { return false; }
int32_t credit_mode(CreditSlot*) { return 0; }
int32_t credit_kind(CreditSlot*) { return 2; }
const char* credit_text(CreditSlot*) { return ""; }
void credit_update() {}
void credit_idle() {}
bool credit_init() { return true; }

// The AI's combo record and the two per-player AI monitors made at start-up.
#include "arcade/src/ctrl/combo_data.h"

#include <cstddef>
#include <new>

#include "arcade/src/ctrl/ctrl_systems.h"

namespace ai_cmb {

// Gives combo records their empty state and holds the two AI monitors, one per player.
// get_combo_record returns null until create_combo_store has run, and again after
// destroy_combo_store.
ComboData::ComboData() { reset(); }

ComboData::~ComboData() { reset(); }

void ComboData::reset()
{
    kver = 1;
    cmbdmg = 0;
    cmbcnt = 0;
    motnum.clear();
    input.clear();
    cond = 0;
    // Both arrays end up with exactly 21 zeros whatever they held before, so a character number
    // from 0 to 20 is a valid index after a reset.
    for (std::vector<uint16_t>* counters : {&chr_normal, &chr_mirror}) {
        counters->clear();
        if (counters->capacity() < std::size_t(kComboCharaCount)) counters->reserve(kComboCharaCount);
        counters->insert(counters->end(), kComboCharaCount, 0);
    }
}

}  // namespace ai_cmb

namespace {

AiMonitor* g_combo_store = nullptr;
const char kEmptyText[] = "";

}  // namespace

// The two views start at this object's own default members, so they are valid only while it stays
// at its address.
AiMonitor::AiMonitor()
    : view_texts{kEmptyText, kEmptyText, kEmptyText, kEmptyText, kEmptyText},
      attack_view(&default_attack),
      filled_texts{kEmptyText, kEmptyText},
      combo_view(&default_combo),
      combo_texts{kEmptyText, kEmptyText, kEmptyText},
      move_pair_name(kEmptyText)
{
}

void create_combo_store()
{
    // A repeated call keeps the existing monitors. A failed allocation leaves null, which
    // get_combo_record passes on.
    if (!g_combo_store) g_combo_store = new (std::nothrow) AiMonitor[2];
}

void destroy_combo_store()
{
    delete[] g_combo_store;
    g_combo_store = nullptr;
}

AiMonitor* get_combo_record(int32_t player)
{
    if (!g_combo_store || player < 0 || player > 1) return nullptr;
    return &g_combo_store[player];
}

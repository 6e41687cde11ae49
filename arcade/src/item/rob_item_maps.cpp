// The per-character holders of the equipment work that live from module start to module stop:
// word-item maps, item id maps, texture-change lists and item texture maps, one per character.
#include <array>
#include <map>
#include <new>
#include <vector>

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/rob_item.h"

namespace {

constexpr size_t kCharas = 21;

std::array<std::map<int32_t, const gm_itm::WordItemData*>, kCharas>* g_word_item_maps = nullptr;
std::array<std::map<int32_t, int32_t>, kCharas>* g_item_id_maps = nullptr;
std::array<std::vector<TexChange>, kCharas>* g_texchange = nullptr;
std::array<std::map<int32_t, std::vector<RobItemTXHD>>, kCharas>* g_rob_item_maps = nullptr;

template <typename T>
void create(T*& holder)
{
    if (!holder) holder = new (std::nothrow) T();
}

template <typename T>
void destroy(T*& holder)
{
    delete holder;
    holder = nullptr;
}

}  // namespace

void create_word_item_maps() { create(g_word_item_maps); }
void destroy_word_item_maps() { destroy(g_word_item_maps); }
void create_item_id_maps() { create(g_item_id_maps); }
void destroy_item_id_maps() { destroy(g_item_id_maps); }
void create_rob_item_texchange() { create(g_texchange); }
void destroy_rob_item_texchange() { destroy(g_texchange); }
void create_rob_item_maps() { create(g_rob_item_maps); }
void destroy_rob_item_maps() { destroy(g_rob_item_maps); }

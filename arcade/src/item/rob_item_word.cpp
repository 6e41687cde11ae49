// Word items: texts printed into copies of a fighter's textures, padded to their display width.
#include "arcade/src/item/rob_item.h"
#include "arcade/src/aet/font_image.h"
std::string pad_word_text(const char* text, int32_t width, bool centred)
{
    std::string s = text ? text : "";
    const int32_t w = font_image_text_width(s.c_str());
    if (w < 0 || w >= width) return s;
    const int32_t n = width - w;
    if (centred) return std::string(size_t(n / 2), '\x1C') + s;
    return s + std::string(size_t(n), ' ');
}
// PENDING(item): the game item table's word lists are not read yet; no character has word items.
void RobItemWork::rebuild_word_items(int32_t) { word_items->clear(); }
const gm_itm::WordItemData* RobItemWork::word_item(int32_t item) const
{
    auto it = word_items->find(item);
    return it == word_items->end() ? nullptr : it->second;
}
bool RobItemWork::has_word_item(int32_t item) const { return word_items->count(item) != 0; }
// PENDING(item): without word lists no word texture is made.
void RobItemWork::add_word_textures(const gm_itm::WordItemData&, std::vector<RobItemTXHD>&) {}

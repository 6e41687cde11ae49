// Word items: texts printed into copies of a fighter's textures (self-introduction, team name,
// ring name), each padded to its display width, and the map of the character's word items.
#include <algorithm>
#include <string>

#include "arcade/src/aet/font_image.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/item/rob_item.h"
#include "arcade/src/item/rob_item_view.h"
#include "arcade/src/render/texture.h"
#include "cs/string_array.h"
#include "fw/prj/prj_assert.h"

namespace {

// The UI strings of the word items.
constexpr int32_t kTextRingName = 741;
constexpr int32_t kTextTeamName = 742;
constexpr int32_t kTextSelfIntro = 743;
constexpr int32_t kTextSelfIntroEnd = 744;

const char* ui_text(int32_t id)
{
    const char* s = string_array_get(id);
    return s ? s : "";
}

// The text a word item prints; false for an unknown type.
bool word_text(int32_t type, std::string* out)
{
    switch (type) {
    case 0: *out = pad_word_text(ui_text(kTextSelfIntro), 26, false) + ui_text(kTextSelfIntroEnd); return true;
    case 1: *out = pad_word_text(ui_text(kTextTeamName), 20, true); return true;
    case 2: *out = pad_word_text(ui_text(kTextRingName), 20, true); return true;
    default: out->clear(); return false;
    }
}

}  // namespace

std::string pad_word_text(const char* text, int32_t width, bool centred)
{
    std::string s = text ? text : "";
    // An unconvertible text is reported by the width and printed as it is.
    const int32_t w = font_image_text_width(s.c_str());
    if (w < 0 || w >= width) return s;
    const int32_t n = width - w;
    if (centred) return std::string(size_t(n / 2), '\x1C') + s;
    return s + std::string(size_t(n), ' ');
}

void RobItemWork::rebuild_word_items(int32_t chara)
{
    word_items->clear();
    const gm_itm::WordItemData* list = gm_itm_word_list(chara);
    const int64_t count = gm_itm_word_count(chara);
    for (int64_t i = 0; list && i < count; ++i) (*word_items)[list[i].id] = &list[i];
}

const gm_itm::WordItemData* RobItemWork::word_item(int32_t item) const
{
    auto it = word_items->find(item);
    return it == word_items->end() ? nullptr : it->second;
}

bool RobItemWork::has_word_item(int32_t item) const { return word_items->count(item) != 0; }

void RobItemWork::add_word_textures(const gm_itm::WordItemData& words, std::vector<RobItemTXHD>& list)
{
    for (const WordItemInfo& info : words.info) {
        int32_t font = info.font;
        if (font < 0 || font > 3) {
            prj::print("Unknown FontName!\n");
            font = 0;
        }
        std::string text;
        if (!word_text(info.type, &text)) prj::print("Unknown WordItemType!\n");
        const char* tex_name = info.tex_id.c_str();
        TEXTURE* target = get_texture(find_texture_by_name(tex_name));
        TEXTURE* source = target;
        TEXTURE* to_copy = target;
        auto matched = list.end();
        if (target) {
            // A word printed onto a texture that an earlier change replaced prints over that
            // change.
            matched = std::find_if(list.begin(), list.end(), [&](const RobItemTXHD& r) {
                return r.source == target || r.replacement == target;
            });
            if (matched != list.end()) {
                source = matched->source;
                to_copy = matched->replacement;
            }
        }
        if (!to_copy) {
            prj::print(" Can't find font change texture [%s]\n", tex_name);
            continue;
        }
        TEXTURE* copy = rob_item::new_texture_copy(to_copy);
        if (!copy) continue;
        draw_font_image(copy, text.c_str(), font, false);
        if (matched != list.end()) {
            if (matched->owned) release_texture(matched->replacement);
            list.erase(matched);
        }
        list.push_back({source, copy, true});
    }
}

// Display lists: accepted but never recorded. Commands between glNewList and glEndList run at
// once and calling a list draws nothing; what remains is the records' end-of-frame ageing.
#include <cstring>

#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"

void glNewList(uint32_t, uint32_t) {}
void glEndList() {}
void glCallList(uint32_t) {}
void glCallLists(int32_t, uint32_t, const void*) {}
void glListBase(uint32_t) {}
void glDeleteLists(uint32_t, int32_t) {}
uint32_t glGenLists(int32_t) { return 0; }
uint8_t glIsList(uint32_t) { return 1; }

void ktgl_lists_end_frame()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    KtglListState& st = gl->lists;
    int32_t i = 0;
    while (i < st.count && i < int32_t(KTGL_LIST_MAX)) {
        const uint16_t index = st.listed[i];
        KtglListRecord* r = index < KTGL_LIST_MAX ? &st.records[index] : nullptr;
        if (!r || uint16_t(r->word >> 3) == st.frame) {
            ++i;
            continue;
        }
        // Stale: its contents go (nothing is held) and its number leaves the list.
        std::memset(static_cast<void*>(r), 0, sizeof *r);
        std::memmove(&st.listed[i], &st.listed[i + 1], sizeof(uint16_t) * size_t(st.count - i - 1));
        --st.count;
    }
    ++st.frame;
}

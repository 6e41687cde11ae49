// The font image face and its glyph caches: each input is a text length byte, the text and
// then the face file; the caches are filled from the face as the boot fills them
// (make_font_cache, one glyph at a time through cache_glyph), the text is drawn from them, and
// the caches are freed.
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/aet/font_image.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    fuzz::module_heap_up();
    font_image_reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    size_t length = in.take_u8();
    if (length > in.size) length = in.size;
    const std::string text(reinterpret_cast<const char*>(in.data), length);
    // The face in a block of its own size, so that a read past it is caught.
    const std::vector<uint8_t> face(in.data + length, in.data + in.size);
    make_font_cache(face.data(), face.size(), text.c_str());
    make_font_cache(face.data(), face.size(), text.c_str());  // the codes cached already
    const FontImageCaches& c = font_image_caches();
    if (c.hcount > kFontImageFullCache || c.vcount > kFontImageFullCache || c.acount > kFontImageHalfCache)
        __builtin_trap();

    // Every code of the text drawn from the caches, across and down.
    std::u16string codes;
    for (char ch : text) codes.push_back(char16_t(uint8_t(ch)));
    if (codes.size() > 64) codes.resize(64);
    const int32_t count = int32_t(codes.size());
    (void)font_image_text_width(text.c_str());
    if (count > 0) {
        std::vector<uint8_t> across(size_t(count) * 32 * 32);
        font_image_render(codes.data(), count, false, false, count * 32, 32, across.data());
        std::vector<uint8_t> down(size_t(count) * 32 * 32);
        font_image_render(codes.data(), count, true, true, 32, count * 32, down.data());
    }
    font_image_cache_free();
    return 0;
}

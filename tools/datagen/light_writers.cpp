// Writers of the stage lighting files.
#include "tools/datagen/light_writers.h"

#include <sstream>

namespace datagen {
namespace {

// Builds lighting files as bytes: a text header gathered in a string stream, then raw texels, with
// no length or terminator between them. The key-line texts share one builder that closes them with
// an EOF line.
void ibl_append_text(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }

void ibl_append_image(Bytes* out, const IblImage& image)
{
    // Widened before multiplying, so the product is not formed in 32 bits. Size 2 gives 2 * 2 * 6
    // = 24 texels of 8 bytes, 192 in all; size 0 writes nothing.
    const uint64_t texels = uint64_t(image.size) * uint64_t(image.size) * 6;
    for (uint64_t t = 0; t < texels; ++t)
        for (uint16_t half : image.rgba) {
            // Low byte first whatever the host: 0x3C00 (1.0) becomes 00 3C.
            out->push_back(uint8_t(half & 0xFF));
            out->push_back(uint8_t(half >> 8));
        }
}

}  // namespace

Bytes ibl_file(const IblFileIn& in)
{
    const std::string& e = in.line_end;
    std::ostringstream text;
    text << "XQ5_IBL" << e << "VERSION" << e << in.version << e;
    for (int i = 0; i < 2; ++i)
        text << "LIT_DIR" << e << i << e << in.lit_dir[i][0] << " " << in.lit_dir[i][1] << " " << in.lit_dir[i][2] << e;
    for (int i = 0; i < 3; ++i)
        text << "LIT_COL" << e << i << e << in.lit_col[i][0] << " " << in.lit_col[i][1] << " " << in.lit_col[i][2] << e;
    text << "DIFF_COEF" << e << 1 << e;
    for (int row = 0; row < 12; ++row)
        text << in.diff_coef << " " << in.diff_coef << " " << in.diff_coef << " " << in.diff_coef << e;
    for (int i = 0; i < 6; ++i)
        text << "LIGHT_MAP" << e << i << e << "RGBA16F_CUBE" << e << in.images[i].size << " " << in.images[i].size << e;
    // Ends in a bare newline even when line_end differs, so the texels start exactly one byte
    // after the marker.
    text << "BINARY\n";
    Bytes out;
    ibl_append_text(&out, text.str());
    for (const IblImage& image : in.images) ibl_append_image(&out, image);
    return out;
}

// The lines and the binary are not compared with each other, so a header can announce sizes that
// the bytes do not match.
Bytes ibl_file_raw(const std::vector<std::string>& lines, const Bytes& binary)
{
    Bytes out;
    ibl_append_text(&out, "XQ5_IBL\n");
    for (const std::string& line : lines) ibl_append_text(&out, line + "\n");
    ibl_append_text(&out, "BINARY\n");
    out.insert(out.end(), binary.begin(), binary.end());
    return out;
}

Bytes sample_ibl_file()
{
    IblFileIn in;
    // One image of 48 bytes among five of 192 makes 1008 image bytes.
    const int32_t sizes[6] = {2, 1, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) in.images[i].size = sizes[i];
    return ibl_file(in);
}

std::string light_param_text(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    // An empty list yields just the EOF line.
    return out + "EOF\n";
}

std::string sample_light_text()
{
    return light_param_text({"# the test stage", "group_start 0", "id_start 0", "type 1", "ambient 0.1 0.1 0.1 1",
                             "diffuse 0.6 0.6 0.6 1", "specular 0.3 0.3 0.3 1", "position 0 1 0.5 0", "id_start 1",
                             "type 1", "diffuse 1 1 1 1", "position 0.2 0.9 0.3 0"});
}

std::string sample_fog_text()
{
    return light_param_text({"group_start 0", "type 1", "density 0.01", "linear 20 300", "color 0.5 0.55 0.6 1"});
}

std::string sample_glow_text()
{
    return light_param_text({"exposure 2.2", "gamma 1.1", "saturate_power 1", "flare 1 1 1", "sigma 2 2 2",
                             "intensity 1 1 1"});
}

// Built without light_param_text, so no EOF line follows.
std::string sample_envmap_correction_text() { return "1 1 1\n0 0 0\n0.2 -0.8 0.4\n"; }

}  // namespace datagen

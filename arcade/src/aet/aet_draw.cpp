// Drawing of 2D layout objects: the object's placement, the walk of its compositions from the
// last layer to the first, every layer's transform after its parents', and one sprite put per
// source of every visible video layer (frame blending, sprite replacement, blend modes and
// track mattes). The layout queries record the same walk instead of drawing it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/render/screen_mode.h"
#include "fw/prj/vecmath/prj_vecmath.h"

namespace {

// Sprite draw flags and blend modes of the sprite manager that the layouts set.
constexpr uint32_t kSprOutline = 0x10000000;
constexpr int32_t kSprBlendScreen = 1;
constexpr int32_t kSprBlendAdd = 2;
constexpr int32_t kSprBlendMultiply = 3;

constexpr float kDegToRad = 0.017453292f;

AetSpritePut g_aet_sprite_put = nullptr;

// The low 8 bits of x truncated toward zero (out-of-range values wrap as integers would).
uint32_t low_byte(float x)
{
    // The remainder by 2^32 keeps the value inside int64_t before the cast, so huge inputs wrap
    // instead of overflowing. The result does not saturate: 382.5 is cut to 382 and gives 126, and
    // -1 gives 255.
    const double whole = std::trunc(double(x));
    // NaN and infinity have no integer to convert to, so they count as 0.
    if (!std::isfinite(whole)) return 0;
    return uint32_t(int64_t(std::fmod(whole, 4294967296.0))) & 0xFF;
}

// (float)(int)(x + 0.5) for every value: the truncation of values beyond int is their own.
float snap_value(float x) { return std::trunc(x + 0.5f); }

float clamp_opacity(float x) { return std::clamp(x, 0.0f, 1.0f); }

const AetLayerVideo* layer_video(const AetLayer* l) { return rel_target<AetLayerVideo>(l->video); }

// The source index of a frame of local time, in range of the video's sources.
int32_t source_index(double g, uint32_t count)
{
    // Written as a negated test so that NaN also lands on source 0.
    if (!(g > 0.0)) return 0;
    // The cap comes before the cast, so a large g never reaches the conversion to int. The count
    // must not be 0, or count - 1 would wrap; disp_video returns early for an empty video.
    if (g >= double(count)) return int32_t(count - 1);
    return int32_t(g);
}

}  // namespace

// Null sends the sprites back to spr_put.
void aet_set_sprite_put(AetSpritePut put) { g_aet_sprite_put = put; }

SprArgs* aet_sprite_put(SprArgs& args) { return g_aet_sprite_put ? g_aet_sprite_put(args) : spr_put(args); }

uint32_t AetObj::sprite_color(float a) const
{
    // Alpha goes in the top byte, then color[0], color[1] and color[2]. With a = 0.5 and all four
    // colors 1, alpha is 127.5 cut to 127 and the result is 0x7FFFFFFF. Only alpha takes the
    // layer's opacity.
    return low_byte(a * color[3] * 255.0f) << 24 | low_byte(255.0f * color[0]) << 16 | low_byte(255.0f * color[1]) << 8 |
           low_byte(255.0f * color[2]);
}

void AetObj::fill_sprite(SprArgs& args, int32_t id, const prj::vecmath::Matrix4f& m, float opacity) const
{
    args.id = id;
    args.matrix = m;
    args.color = sprite_color(opacity);
    args.layer = sprite_layer;
    args.layer_offset = sprite_layer_offset;
    args.priority = priority;
    args.resolution_mode = screen_mode;
    args.size_resolution_mode = screen_mode;
    args.flags = 0;
    if (flags & AET_FLIP_X) args.flags |= SPR_FLIP_X;
    if (flags & AET_FLIP_Y) args.flags |= SPR_FLIP_Y;
    if (flags & AET_OUTLINE) args.flags |= kSprOutline;
}

void AetObj::disp()
{
    // The scene must be there before its width and height are read below.
    if ((flags & AET_HIDE) || !scene) return;
    const float in[2] = {position[0], position[1]};
    float at[2] = {position[0], position[1]};
    screen_mode_convert_pos(at, screen_mode, in, position_mode);
    const float width = float(scene->width);
    const float height = float(scene->height);
    float a[3] = {anchor[0], anchor[1], anchor[2]};
    // This replaces the object's own anchor: a 1280 by 720 scene turns about (640, 360, 0).
    if (flags & AET_CENTER) {
        a[0] = width / 2.0f;
        a[1] = height / 2.0f;
        a[2] = 0.0f;
    }
    // The placement is a function of these values alone: while their bits stay, the one made
    // last is the same matrix, bit for bit.
    const float inputs[14] = {at[0],    at[1],    position[2], rotation[0], rotation[1], rotation[2], flip_x,
                              flip_y,   scale[0], scale[1],    scale[2],    a[0],        a[1],        a[2]};
    static_assert(sizeof(inputs) == sizeof(place_memo.key));
    prj::vecmath::Matrix4f m;
    if (place_memo.valid && std::memcmp(place_memo.key, inputs, sizeof(inputs)) == 0) {
        m = place_memo.matrix;
    } else {
        // The calls compose from the outside in: a point is first moved by the negative anchor,
        // then scaled, rotated and at last moved to the position, so the anchor point lands on the
        // position.
        m.set_identity();
        m.translate(at[0], at[1], position[2]);
        m.rotate_x(rotation[0]);
        m.rotate_y(rotation[1]);
        // Mirroring one axis reverses the sense of a turn in the plane, so a single flip of -1
        // negates the angle; two flips cancel.
        m.rotate_z(rotation[2] * flip_x * flip_y);
        m.scale(scale[0] * flip_x, scale[1] * flip_y, scale[2]);
        m.translate(-a[0], -a[1], -a[2]);
        std::memcpy(place_memo.key, inputs, sizeof(inputs));
        // Stored before the camera shift below, which depends on the frame, and the frame is not
        // part of the key.
        place_memo.matrix = m;
        place_memo.valid = true;
    }
    // The camera shifts the picture against its own offset from the scene's center: at x = width /
    // 2 + 10 everything moves by -10, and at the exact center with z = 0 nothing moves.
    if (const AetCamera* camera = rel_target<AetCamera>(scene->camera)) {
        const float cx = aet_curve_eval(&camera->curves[0], frame);
        const float cy = aet_curve_eval(&camera->curves[1], frame);
        const float cz = aet_curve_eval(&camera->curves[2], frame);
        m.translate(-(cx - width / 2.0f), -(cy - height / 2.0f), -cz);
    }
    if (layer) disp_layer(m, layer, frame, 1.0f);
    else disp_comp(m, comp, frame, 1.0f);
}

void AetObj::disp_comp(const prj::vecmath::Matrix4f& m, const AetComp* c, float t, float opacity)
{
    if (!c) return;
    const AetLayer* layers = rel_target<AetLayer>(c->layers);
    // The unsigned countdown ends cleanly at 0 and does nothing for an empty composition. The
    // order matters beyond overlap: disp_sprite pairs a held track matte sprite with the next one
    // this walk reaches.
    for (uint32_t i = c->layer_count; i-- > 0;) disp_layer(m, &layers[i], t, opacity);
}

void AetObj::disp_layer(const prj::vecmath::Matrix4f& m, const AetLayer* l, float t, float opacity)
{
    // The end frame is exclusive: a layer from 10 to 20 shows at 19.5 but not at 20, so layers set
    // end to end do not overlap.
    if (!(l->start_frame <= t && t < l->end_frame) || l->item_type == AET_ITEM_AUDIO) return;
    // A layer with its video switched off is still walked while a matte sprite is held, because it
    // can be the other half of that pair.
    if (!(l->flags & AET_LAYER_VIDEO) && !mask_pending) return;
    // A layer without its transform block has nothing to place its picture with.
    const AetLayerVideo* video = layer_video(l);
    if (!video) return;
    prj::vecmath::Matrix4f own = m;
    calc_layer_matrix(own, l, t);
    // The curve is clamped before the multiplication, so an overshoot cannot exceed the opacity
    // handed down. That comes from the enclosing composition; a parent layer passes on its
    // transform but not its opacity.
    const float a = clamp_opacity(aet_curve_eval(&video->opacity, t)) * opacity;
    // With start 10, time scale 0.5 and offset 5, frame 30 becomes (30 - 10) * 0.5 + 5 = 15 in the
    // item's own time.
    const float local = (t - l->start_frame) * l->time_scale + l->offset_frame;
    if (l->item_type == AET_ITEM_VIDEO) disp_video(own, l, local, a);
    else if (l->item_type == AET_ITEM_COMP) disp_comp(own, rel_target<AetComp>(l->item), local, a);
}

void AetObj::calc_layer_matrix(prj::vecmath::Matrix4f& m, const AetLayer* l, float t)
{
    // Parents are applied outermost first, all at the same t and whatever their own frame range or
    // flags. The recursion ends at a null parent, so a chain must not loop.
    if (const AetLayer* parent = rel_target<AetLayer>(l->parent)) calc_layer_matrix(m, parent, t);
    const AetLayerVideo* v = layer_video(l);
    if (!v) return;
    const AetLayerVideo3D* v3 = rel_target<AetLayerVideo3D>(v->video_3d);
    float px = aet_curve_eval(&v->position_x, t);
    float py = aet_curve_eval(&v->position_y, t);
    float ax = aet_curve_eval(&v->anchor_x, t);
    float ay = aet_curve_eval(&v->anchor_y, t);
    float pz = v3 ? aet_curve_eval(&v3->position_z, t) : 0.0f;
    float az = v3 ? aet_curve_eval(&v3->anchor_z, t) : 0.0f;
    // The truncation goes toward zero, so 2.6 becomes 3 but -2.6 becomes -2.
    if (snap) {
        px = snap_value(px);
        py = snap_value(py);
        ax = snap_value(ax);
        ay = snap_value(ay);
        pz = snap_value(pz);
        az = snap_value(az);
    }
    m.translate(px, py, -pz);
    if (l->flags & AET_LAYER_NO_ROTATION) {
        // The rotation gathered so far goes; the length of each column (its scale) stays.
        float length[3];
        // Only the upper 3 by 3 part is read and rewritten, so the translation stays. This must
        // come before the layer's own rotations, which still apply.
        for (int c = 0; c < 3; ++c)
            length[c] = std::sqrt(m.m[c] * m.m[c] + m.m[4 + c] * m.m[4 + c] + m.m[8 + c] * m.m[8 + c]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.m[4 * r + c] = r == c ? length[c] : 0.0f;
    }
    const float flip = flip_x * flip_y;
    if (v3) {
        const float ox = aet_curve_eval(&v3->orientation_x, t);
        const float oy = aet_curve_eval(&v3->orientation_y, t);
        const float oz = aet_curve_eval(&v3->orientation_z, t);
        if (!float_is_zero(ox)) m.rotate_x(-(ox * kDegToRad));
        if (!float_is_zero(oy)) m.rotate_y(-(oy * kDegToRad));
        if (!float_is_zero(oz)) m.rotate_z(oz * kDegToRad * flip);
        const float rx = aet_curve_eval(&v3->rotation_x, t);
        const float ry = aet_curve_eval(&v3->rotation_y, t);
        if (!float_is_zero(rx)) m.rotate_x(-(rx * kDegToRad));
        if (!float_is_zero(ry)) m.rotate_y(-(ry * kDegToRad));
    }
    // The z rotation lives in the plain video block, so layers without a 3D block turn too; with
    // one, it follows the x and y rotations.
    const float rz = aet_curve_eval(&v->rotation, t);
    if (!float_is_zero(rz)) m.rotate_z(rz * kDegToRad * flip);
    m.scale(aet_curve_eval(&v->scale_x, t), aet_curve_eval(&v->scale_y, t),
            v3 ? aet_curve_eval(&v3->scale_z, t) : 1.0f);
    // The anchor goes last, so the scaling and rotation above act about it.
    m.translate(-ax, -ay, -az);
}

void AetObj::disp_video(const prj::vecmath::Matrix4f& m, const AetLayer* l, float local, float a)
{
    const AetVideo* video = rel_target<AetVideo>(l->item);
    if (!video) return;
    const uint32_t n = video->source_count;
    // A video without sources has no sprite of its own; one can be supplied under the layer's
    // name.
    if (n == 0) {
        if (!sprite_by_name.empty()) disp_named_sprite(m, l, a);
        return;
    }
    if (n == 1) {
        disp_sprite(m, l, 0, a);
        return;
    }
    const float product = video->source_rate * local;
    // The small addition keeps a product just short of a whole frame from falling back one:
    // 2.99999 becomes 3.00009 and picks source 3.
    const double g = double(product) + 0.0001;
    const int32_t i = source_index(g, n);
    if (!(l->flags & AET_LAYER_FRAME_BLEND)) {
        disp_sprite(m, l, i, a);
        return;
    }
    const double rate = video->source_rate;
    double w;
    // Above one source per frame the weight depends on the rate alone, and both neighbors are
    // drawn: rate 2 gives w = 0.5, so about 0.48, 0.88 and 0.48 of the opacity. Otherwise w is the
    // fraction of g: 3.25 draws source 3 at cos(0.25), about 0.97, and source 4 at sin(0.25),
    // about 0.25.
    if (rate > 1.0) {
        w = 1.0 - 1.0 / rate;
        if (g - 1.0 >= 0.0) disp_sprite(m, l, i - 1, float(a * std::sin(w)));
    } else {
        w = g - double(i);
    }
    disp_sprite(m, l, i, float(a * std::cos(w)));
    // Drawn only if a next source exists: g = 3.25 needs more than four sources.
    if (double(n) > g + 1.0) disp_sprite(m, l, i + 1, float(a * std::sin(w)));
}

void AetObj::disp_sprite(const prj::vecmath::Matrix4f& m, const AetLayer* l, int32_t source, float a)
{
    const AetVideo* video = rel_target<AetVideo>(l->item);
    if (!video || video->source_count == 0) return;
    // A source beyond the video's own is drawn as its nearest one.
    const uint32_t k = source < 0 ? 0 : std::min(uint32_t(source), video->source_count - 1);
    uint32_t id = rel_target<AetVideoSrc>(video->sources)[k].sprite_id;
    // A replacement of 0xFFFFFFFF counts as none and keeps the video's own sprite.
    if (auto it = sprite_by_id.find(id); it != sprite_by_id.end() && it->second != 0xFFFFFFFF) id = it->second;

    SprArgs args;
    fill_sprite(args, int32_t(id), m, a);
    const AetLayerVideo* v = layer_video(l);
    switch (v ? v->transfer_mode : 0) {
    case 7: args.blend_mode = kSprBlendScreen; break;
    case 5: args.blend_mode = kSprBlendAdd; break;
    case 6: args.blend_mode = kSprBlendMultiply; break;
    default: break;
    }

    if (mask_pending) {
        // Cleared before the determinant test, so a flattened second sprite drops the held one too
        // and the next sprite is not paired by mistake.
        mask_pending = 0;
        if (float_is_zero(args.matrix.determinant())) return;
        // The held sprite takes the current one's color and the product of both opacities: 0.5 and
        // 0.5 with color[3] = 1 give 63.
        mask_args.color = low_byte(a * color[3] * mask_alpha * 255.0f) << 24 | (args.color & 0xFFFFFF);
        SprArgs* held = aet_sprite_put(mask_args);
        SprArgs* current = aet_sprite_put(args);
        if (held && current) current->link(held);
    } else if (v && v->track_matte != 0) {
        // Nothing is put yet: the sprite waits in mask_args until the next disp_sprite call.
        mask_pending = 1;
        mask_alpha = a;
        mask_args = SprArgs();
        mask_args = args;
    } else if (!float_is_zero(args.matrix.determinant())) {
        aet_sprite_put(args);
    }
}

void AetObj::disp_named_sprite(const prj::vecmath::Matrix4f& m, const AetLayer* l, float a)
{
    auto it = sprite_by_name.find(aet_name(l->name));
    if (it == sprite_by_name.end()) return;
    SprArgs args;
    fill_sprite(args, it->second, m, a);
    aet_sprite_put(args);
}

// ---- layouts ----

AetLyo::~AetLyo() = default;

void AetLyo::ctrl_sound_layer(const AetLayer*, float) {}

// Unlike the drawing walk, this one does not test AET_LAYER_VIDEO, so layers with their video
// switched off are recorded as well.
void AetLyo::disp_layer(const prj::vecmath::Matrix4f& m, const AetLayer* l, float t, float opacity)
{
    if (!(l->start_frame <= t && t < l->end_frame) || l->item_type == AET_ITEM_AUDIO) return;
    const AetLayerVideo* v = layer_video(l);
    if (!v) return;
    prj::vecmath::Matrix4f own = m;
    calc_layer_matrix(own, l, t);
    const float a = clamp_opacity(aet_curve_eval(&v->opacity, t)) * opacity;
    const float local = (t - l->start_frame) * l->time_scale + l->offset_frame;
    if (l->item_type == AET_ITEM_COMP) {
        disp_comp(own, rel_target<AetComp>(l->item), local, a);
        return;
    }
    if (l->item_type != AET_ITEM_VIDEO || !layout) return;
    const AetVideo* video = rel_target<AetVideo>(l->item);
    const AetLayerVideo3D* v3 = rel_target<AetLayerVideo3D>(v->video_3d);
    LayerStatus status{};
    status.matrix = own;
    status.anchor[0] = aet_curve_eval(&v->anchor_x, local);
    status.anchor[1] = aet_curve_eval(&v->anchor_y, local);
    status.anchor[2] = v3 ? aet_curve_eval(&v3->anchor_z, local) : 0.0f;
    const prj::vecmath::Point3<float> anchor_point(status.anchor[0], status.anchor[1], status.anchor[2]);
    prj::vecmath::Point3<float> on_screen;
    // The recorded position is the anchor point carried through the whole chain of transforms.
    own.transform_point(anchor_point, on_screen);
    status.position[0] = on_screen.x;
    status.position[1] = on_screen.y;
    status.position[2] = on_screen.z;
    status.width = video ? float(video->width) : 0.0f;
    status.height = video ? float(video->height) : 0.0f;
    status.red = video ? video->red : 0;
    status.green = video ? video->green : 0;
    status.blue = video ? video->blue : 0;
    status.opacity = a;
    status.screen_mode = screen_mode;
    layout->emplace(aet_name(l->name), status);
}

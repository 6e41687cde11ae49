// The debug overlay of one skeleton block: its node axes, bone lines, end marks and labels.
#include "arcade/src/aet/debug_sprite.h"
#include "arcade/src/motion/skeleton.h"
#include "arcade/src/render/debug_draw.h"
#include "port/debug_print.h"

namespace {

// Draws one skeleton block from the node matrices as they stand, without evaluating anything.
// Block::draw_debug picks the layout by block type and hands world positions to the small helpers,
// which project them to the screen before placing lines, marks and text. The matrices must
// therefore already hold the pose to be shown.
constexpr float kToDegrees = 57.29578f;

MotVec3 position_of(const MotMat4& m) { return MotVec3(m.m[3], m.m[7], m.m[11]); }

void screen_of(const MotVec3& p, float out[2]) { dprint_project(out, &p, 1); }

void axes(const MotMat4& m)
{
    // Scales a copy, because scaling the node's own matrix would carry into whatever reads it
    // afterwards.
    MotMat4 scaled = m;
    scaled.scale(0.1f, 0.1f, 0.1f);
    dbg_draw_axis(&scaled, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu);
}

void line(const MotVec3& a, const MotVec3& b)
{
    float sa[2], sb[2];
    screen_of(a, sa);
    screen_of(b, sb);
    spr_put_rect(sa[0], sa[1], sb[0], sb[1], 15, 29, 0xFFFFFFFFu, 0);
}

void end_mark(const MotVec3& p)
{
    float s[2];
    screen_of(p, s);
    spr_put_rect_fill(s[0] - 2.0f, s[1] - 2.0f, s[0] + 2.0f, s[1] + 2.0f, 15, 29, 0xFFFF0000u, 0);
}

// A nameless node gives an empty string, since a null pointer must not reach the %s format.
const char* name_of(const Node& n) { return n.name ? n.name : ""; }

void rotation_label(float x, float y, const Node& n)
{
    const MotVec3& r = n.transform.rotation;
    // Rotations are held in radians: 1.5707963 prints as 90.000.
    dprint_2d(x, y, "rot:%.3f %.3f %.3f", double(r.x * kToDegrees), double(r.y * kToDegrees),
              double(r.z * kToDegrees));
}

// The name and rotation of a bone's node at the bone's midpoint.
void bone_label(const MotVec3& a, const MotVec3& b, const Node& n)
{
    MotVec3 mid;
    mid.interpolate(a, b, 0.5f);
    float s[2];
    screen_of(mid, s);
    dprint_2d(s[0], s[1] - 8.0f, "%s", name_of(n));
    rotation_label(s[0], s[1] + 8.0f, n);
}

// The labels at a block's first place: node 0's name, the position, the rest position and
// node 0's rotation.
void block_labels(const float at[2], const Node& first, const MotVec3& p, const MotVec3& rest, const char* gbl_format)
{
    dprint_2d(at[0], at[1] - 8.0f, "%s", name_of(first));
    dprint_2d(at[0], at[1] + 8.0f, gbl_format, double(p.x), double(p.y), double(p.z));
    dprint_2d(at[0], at[1] + 24.0f, "lcl:%.4f %.4f %.4f", double(rest.x), double(rest.y), double(rest.z));
    rotation_label(at[0], at[1] + 40.0f, first);
}

}  // namespace

void Block::draw_debug(uint32_t s)
{
    // The limit on s keeps both s and s + 2 within the four bone lengths, 0 to 3.
    if (!node || !node->matrix || type < 0 || type == 3 || s > 1) return;
    Node* n = node;
    float at[2];
    if (type <= 2) {
        axes(*n[0].matrix);
        const MotVec3 p = position_of(*n[0].matrix);
        screen_of(p, at);
        block_labels(at, n[0], p, rest[0], "gbl:%.3f %.3f %.3f");
        return;
    }
    // Node 1 shares node 0's position, because solve_chain only rotates between the two, but its
    // axes show the aimed bone.
    const MotVec3 start = position_of(*n[1].matrix);
    screen_of(start, at);
    block_labels(at, n[0], start, rest[0], "gbl:%.4f %.4f %.4f");
    axes(*n[1].matrix);
    MotMat4 end = *n[1].matrix;
    const Node* last = &n[2];
    if (type == 4) {
        // Bones run along their node's local x axis, so the tip is one bone length along x.
        end.translate(bone_length[s], 0.0f, 0.0f);
        line(start, position_of(end));
        bone_label(start, position_of(end), n[1]);
    } else {
        axes(*n[2].matrix);
        const MotVec3 knee = position_of(*n[2].matrix);
        end = *n[2].matrix;
        // The second bone's length lies two places after the first's: s = 1 reads entry 3.
        end.translate(bone_length[s + 2], 0.0f, 0.0f);
        line(start, knee);
        line(knee, position_of(end));
        bone_label(start, knee, n[1]);
        bone_label(knee, position_of(end), n[2]);
        // The last node supplies only its name; the tip position comes from the translated matrix.
        last = &n[3];
    }
    const MotVec3 tip = position_of(end);
    end_mark(tip);
    screen_of(tip, at);
    dprint_2d(at[0], at[1] - 8.0f, "%s", name_of(*last));
    dprint_2d(at[0], at[1] + 8.0f, type == 4 ? "gbl:%.3f %.3f %.3f" : "gbl:%.4f %.4f %.4f", double(tip.x),
              double(tip.y), double(tip.z));
}

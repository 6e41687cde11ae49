// Drawing of the display lists: the GL state each list stands for around a walk of its records,
// the depth sort of a list, and the per-record draw with billboards and bone palettes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/main/arcade_main.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/gpu_event.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/shader.h"
#include "port/gl/gl_program.h"
#include "port/gl/ktgl.h"

namespace {

// Set to 1 by draw_object_entry while a bone palette is in use and returned to 0 after every
// entry.
constexpr int32_t kShaderParamPalette = 32;

// The GL state of one list: what is set before its walk and undone after it.
struct ListState {
    // The defaults describe a list that needs no state change, so list_state fills in just the
    // differences.
    bool depth_mask_off = false;
    bool color_mask_off = false;
    bool reflected = false;  // push, mirror in Y, cull front faces
    bool blend = false;
    uint32_t alpha_func = 0;  // 0: no alpha test
    float alpha_func_ref = 0.0f;
    // When set, this shader is put in force for the whole walk and withdrawn with a null name
    // afterwards.
    const char* object_shader = nullptr;
    bool fence = false;
};

void alpha_test(uint32_t func, float ref)
{
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(func, ref);
}

void restore_alpha()
{
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0.0f);
}

// The set-up of list, its draw function and alpha reference.
ListState list_state(int32_t list, int32_t no_material, SubmeshDrawFunc* draw, float* alpha_ref)
{
    // The normal submesh draw and an alpha reference of 1 hold unless a case below replaces them.
    ListState s;
    *draw = put_submesh;
    *alpha_ref = 1.0f;
    switch (list) {
    case 1:
    case 2:
    case 19:
        // Set before the no_material test, so list 19 has this shader in both variants.
        s.fence = list == 19;
        *alpha_ref = 0.0f;
        // no_material matters to these three lists alone; the other cases ignore it.
        if (no_material) {
            *draw = put_submesh_no_material;
        } else {
            s.depth_mask_off = true;
            // The reference stays at 0, so the test rejects nothing but pixels with an alpha of
            // exactly zero.
            s.alpha_func = GL_GREATER;
        }
        break;
    case 3:
    case 18:
        s.alpha_func = GL_GREATER;
        s.alpha_func_ref = 0.5f;
        *alpha_ref = 0.1f;
        break;
    // These lists set no alpha test of their own, because put_submesh_shadow decides on it submesh
    // by submesh.
    case 4:
    case 5:
    case 8:
    case 9:
        *draw = put_submesh_shadow;
        break;
    case 6:
        // With colour writes masked, the walk still updates depth but leaves the colour buffer as
        // it is.
        s.color_mask_off = true;
        s.object_shader = "SIL";
        *draw = put_submesh_no_material;
        break;
    case 7:
        s.color_mask_off = true;
        s.object_shader = "SIL";
        // Alpha must reach 1.0, so just fully opaque pixels pass.
        s.alpha_func = GL_GEQUAL;
        s.alpha_func_ref = 1.0f;
        *draw = put_submesh_no_material;
        *alpha_ref = 0.0f;
        break;
    case 10:
    case 11:
    case 12:
        s.reflected = true;
        // Reflection mode 2 swaps in the cheaper submesh draw for all three mirrored lists; their
        // blend and alpha settings stay the same.
        if (rndpass_get_reflection_mode() == 2) *draw = put_submesh_cheap;
        if (list == 11) {
            s.blend = true;
            *alpha_ref = 0.0f;
        } else if (list == 12) {
            s.alpha_func = GL_GREATER;
            s.alpha_func_ref = 0.5f;
            *alpha_ref = 0.1f;
        }
        break;
    case 13:
        *draw = put_submesh_cheap;
        break;
    case 14:
        s.depth_mask_off = true;
        s.alpha_func = GL_GREATER;
        *draw = put_submesh_cheap;
        *alpha_ref = 0.0f;
        break;
    case 15:
        s.alpha_func = GL_GREATER;
        s.alpha_func_ref = 0.5f;
        *draw = put_submesh_cheap;
        *alpha_ref = 0.1f;
        break;
    case 17:
        s.depth_mask_off = true;
        s.alpha_func = GL_GREATER;
        *alpha_ref = 0.0f;
        break;
    case 22:
        *draw = put_submesh_no_material;
        break;
    default:  // 0, 16, 20, 21
        break;
    }
    return s;
}

void apply_list_state(const ListState& s)
{
    if (s.fence) set_object_shader("FENCE");
    if (s.object_shader) set_object_shader(s.object_shader);
    if (s.color_mask_off) glColorMask(false, false, false, false);
    if (s.reflected) {
        glPushMatrix();
        // Mirroring one axis reverses the winding of the triangles, so the culled side has to
        // change with it or the visible faces would vanish.
        glScalef(1.0f, -1.0f, 1.0f);
        glCullFace(GL_FRONT);
    }
    if (s.blend) glEnable(GL_BLEND);
    if (s.depth_mask_off) glDepthMask(false);
    // Zero can stand for no test because no GL comparison function has that value; GL_NEVER starts
    // at 0x0200.
    if (s.alpha_func) alpha_test(s.alpha_func, s.alpha_func_ref);
}

// Must receive the same state that apply_list_state was given, or the matrix stack loses its
// balance. It sets fixed values instead of saved ones, so a list is expected to start with colour
// and depth writes on, blending off and back faces culled.
void restore_list_state(int32_t list, const ListState& s)
{
    if (s.fence) set_object_shader(nullptr);
    if (s.object_shader) set_object_shader(nullptr);
    if (s.color_mask_off) glColorMask(true, true, true, true);
    if (s.reflected) glPopMatrix();
    if (s.blend) glDisable(GL_BLEND);
    if (s.depth_mask_off) glDepthMask(true);
    // The shadow lists end with the alpha test off whatever their draws left.
    if (s.alpha_func || list == 4 || list == 5 || list == 8 || list == 9) restore_alpha();
    if (s.reflected) glCullFace(GL_BACK);
}

// Without a manager, or with draw_only_index at -1, everything is drawn.
bool index_selected(int32_t index)
{
    const ObjectManager* om = get_object_manager();
    return !om || om->draw_only_index == -1 || om->draw_only_index == index;
}

void transform_point(const float* m, const float* p, float* out)
{
    // m is stored by rows with the translation in every fourth element; the point is taken with w
    // = 1 and the bottom row is ignored.
    for (int32_t r = 0; r < 3; ++r) out[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
}

// The world point of a submesh: its centre through each palette matrix, averaged, or through
// the record's matrix.
void submesh_point(const SubmeshDrawArgs& a, const prj::vecmath::Matrix4f& matrix, float* out)
{
    const float* centre = a.submesh->bounding_sphere;
    const int32_t n = int32_t(a.submesh->bone_index_count);
    if (a.bone_count > 0 && n > 0 && a.bone_matrices) {
        // The smaller of the two counts is used, so the loop stays within the palette. Two bones
        // that put the centre at x = 0 and x = 4 give a point at x = 2.
        const int32_t count = std::min(n, a.bone_count);
        float sum[3] = {0, 0, 0};
        for (int32_t i = 0; i < count; ++i) {
            float p[3];
            transform_point(a.bone_matrices[i].m, centre, p);
            for (int32_t k = 0; k < 3; ++k) sum[k] += p[k];
        }
        for (int32_t k = 0; k < 3; ++k) out[k] = sum[k] / float(count);
    } else {
        transform_point(matrix.m, centre, out);
    }
}

// Scales v to unit length; false (v unchanged) when it has none.
bool normalize(float* v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated comparison so that a NaN length fails as well; the second test turns
    // away an infinite one.
    if (!(len > 1e-6f) || !std::isfinite(len)) return false;
    for (int32_t k = 0; k < 3; ++k) v[k] /= len;
    return true;
}

// out must not overlap a or b, since its components are written while the inputs are still being
// read.
void cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A submesh without a material counts as unmarked, so callers may read the material of a marked
// one without a null check.
bool marked(const SubmeshDrawArgs& a) { return a.material && (a.material->attribute_flags & (1u << 30)); }

void debug_mark(const float* p, uint32_t color)
{
    EtcObject shape;
    init_etc_sphere(&shape);
    shape.color = color;
    const float radius = 0.01f;
    std::memcpy(shape.params, &radius, sizeof(radius));
    glPushMatrix();
    // The shape is entered under the current modelview, so the translation has to be in place
    // first.
    glTranslatef(p[0], p[1], p[2]);
    entry_object_debug_shape(&shape);
    glPopMatrix();
}

}  // namespace

bool submesh_is_translucent(const SubmeshRecord* submesh, const MaterialRecord* material, float alpha)
{
    const uint32_t m = material ? material->attribute_flags : 0;
    // Bit 28 overrules every other sign of translucency, even an alpha below 1.
    if (m & (1u << 28)) return false;
    // Bit 2 of the material flags cancels bits 0 and 1, but not a low alpha or the submesh flag.
    // At alpha 1 with no submesh flag, material flags of 1 give true and 5 give false.
    return alpha < 1.0f || (!(m & 4u) && (m & 3u)) || (submesh && (submesh->submesh_flags & 4u));
}

void put_submesh_shadow(const SubmeshDrawArgs* args)
{
    // Bit 2 is tested again because submesh_is_translucent does not report it by itself, yet such
    // a material still needs the alpha test for its shadow.
    const bool alpha = submesh_is_translucent(args->submesh, args->material, args->color[3]) ||
                       (args->material && (args->material->attribute_flags & 4u));
    if (!alpha) {
        put_submesh_no_material(args);
        return;
    }
    // Pixels at half alpha or less leave no shadow. The test is undone after the draw so that the
    // next opaque submesh is not affected.
    alpha_test(GL_GREATER, 0.5f);
    put_submesh_no_material(args);
    restore_alpha();
}

void draw_object_entry(const SubmeshDrawArgs* args, const prj::vecmath::Matrix4f* matrix, SubmeshDrawFunc draw,
                       int32_t show_vector_kind)
{
    // Picks one of three placements: the bone palette, a billboard matrix built towards the eye,
    // or the record's own matrix. Bones take precedence over the billboard flag.
    glPushMatrix();
    if (args->bone_matrices) {
        set_mtx_pal(args->bone_matrices, args->bone_count);
        set_shader_param(kShaderParamPalette, 1);
    } else if (args->mesh && (args->mesh->mesh_flags & 2u)) {
        // A billboard turns about its own up axis to face the eye.
        prj::vecmath::Matrix4f view;
        view.set_identity();
        // The transposed query returns the matrix by rows, as Matrix4f stores it. It has to come
        // before set_object_matrix, while the modelview still holds the view.
        glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, view.m);
        prj::vecmath::Matrix4f inverse = view;
        inverse.invert();
        const float* m = matrix->m;
        // The translation of the inverted view is the eye position in world space.
        const float eye[3] = {inverse.m[3], inverse.m[7], inverse.m[11]};
        const float t[3] = {m[3], m[7], m[11]};
        // The up axis is the matrix's second column and goes into the billboard unchanged, so its
        // length is kept, whereas the side axis becomes unit length.
        const float u[3] = {m[1], m[5], m[9]};
        float d[3] = {eye[0] - t[0], eye[1] - t[1], eye[2] - t[2]};
        // An eye on the position or an up axis along the view leaves no facing: the record's
        // matrix stands.
        float x[3];
        float z[3];
        // The side axis is perpendicular to both up and the eye direction, and z is then built
        // from side and up. With up (0, 1, 0) and the eye along (0, 0, 1), x is (1, 0, 0) and z is
        // (0, 0, 1), facing the eye.
        if (normalize(d) && (cross(u, d, x), normalize(x))) {
            cross(x, u, z);
            // Bit 0 of the billboard flags mirrors the picture left to right.
            const float sx = (args->billboard_flags & 1) ? -1.0f : 1.0f;
            const float board[16] = {x[0] * sx, u[0], z[0], t[0], x[1] * sx, u[1], z[1], t[1],
                                     x[2] * sx, u[2], z[2], t[2], 0.0f,      0.0f, 0.0f, 1.0f};
            set_object_matrix(board);
        } else {
            set_object_matrix(matrix->m);
        }
    } else {
        set_object_matrix(matrix->m);
    }
    if (show_vector_kind != 0)
        put_submesh_vectors(args, show_vector_kind);
    else
        draw(args);
    // Reset on every path, so an entry without bones never inherits the palette of the one before.
    set_shader_param(kShaderParamPalette, 0);
    glPopMatrix();
}

void disp_object(int32_t list, int32_t no_material, int32_t show_vector_kind)
{
    std::vector<ObjectData*>* records = get_object_list(list);
    // Returning before begin_object_draw keeps it paired with end_object_draw.
    if (!records) return;
    begin_object_draw();
    SubmeshDrawFunc draw = nullptr;
    float alpha_ref = 1.0f;
    const ListState state = list_state(list, no_material, &draw, &alpha_ref);
    apply_list_state(state);
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 21, 0.0f, 0.0f, 0.0f, alpha_ref);
    // Exact comparison works here because list_state assigns the constant 0.0 to the lists
    // concerned.
    const bool screenshot_blend = is_screenshot_enabled() && alpha_ref == 0.0f;
    if (screenshot_blend) {
        glEnable(GL_BLEND);
        // Colour blends as usual while alpha is added up, so the image keeps a coverage value:
        // 0.25 in the buffer plus 0.5 from the source gives 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    }
    // Counts each submesh of a group separately, so the numbers match draw_only_index. Debug
    // shapes and callbacks advance it too but are drawn whatever the selection.
    int32_t index = 0;
    for (ObjectData* record : *records) {
        switch (record->type) {
        case kObjectSubmesh:
            if (index_selected(index)) draw_object_entry(&record->args, &record->matrix, draw, show_vector_kind);
            ++index;
            break;
        case kObjectSubmeshGroup:
            // The index moves on for skipped submeshes as well; otherwise the selection would
            // shift. All submeshes of the group share the record's matrix.
            for (uint32_t i = 0; i < record->group.count; ++i, ++index)
                if (index_selected(index))
                    draw_object_entry(&record->group.items[i], &record->matrix, draw, show_vector_kind);
            break;
        case kObjectDebugShape:
            glPushMatrix();
            set_object_matrix(record->matrix.m);
            put_obj_etc_exec(&record->shape);
            glPopMatrix();
            ++index;
            break;
        case kObjectCallback:
            glPushMatrix();
            set_object_matrix(record->matrix.m);
            if (record->callback.func) record->callback.func(record->callback.data);
            glPopMatrix();
            ++index;
            break;
        default:
            ++index;
            break;
        }
    }
    if (screenshot_blend) glDisable(GL_BLEND);
    restore_list_state(list, state);
    end_object_draw();
}

// Refreshes the sort key of each record and then reorders the list in place, so it must run before
// the disp_object call that is to use the order.
void disp_object_zsort(int32_t list, int32_t kind)
{
    std::vector<ObjectData*>* records = get_object_list(list);
    if (!records) return;
    prj::vecmath::Matrix4f view_matrix;
    camera_get_view_matrix(&view_matrix);
    const float* view = view_matrix.m;
    const ObjectManager* om = get_object_manager();
    const bool marks = list == 1 && om && om->zsort_debug[0];
    const bool special_marks = list == 1 && om && om->zsort_debug[1];
    for (ObjectData* record : *records) {
        float p[3] = {0, 0, 0};
        switch (record->type) {
        case kObjectSubmesh:
            submesh_point(record->args, record->matrix, p);
            // The radius matters to kinds 2 and 3. It is refreshed here for single submeshes; the
            // other record types keep the value they hold.
            if (record->args.mesh) record->radius = record->args.mesh->bounding_sphere[3];
            break;
        case kObjectDebugShape:
        case kObjectCallback:
            p[0] = record->matrix.m[3];
            p[1] = record->matrix.m[7];
            p[2] = record->matrix.m[11];
            break;
        case kObjectSubmeshGroup: {
            // A group sorts as one unit. The first marked submesh supplies its point; with none
            // marked, the mean of all the submesh points is used.
            float sum[3] = {0, 0, 0};
            bool chosen = false;
            for (uint32_t i = 0; i < record->group.count; ++i) {
                float q[3];
                submesh_point(record->group.items[i], record->matrix, q);
                if (marked(record->group.items[i])) {
                    std::copy(q, q + 3, p);
                    chosen = true;
                    if (special_marks) debug_mark(q, 0xFF0000FF);
                    break;
                }
                for (int32_t k = 0; k < 3; ++k) sum[k] += q[k];
            }
            // An empty group skips the division and keeps the world origin as its point.
            if (!chosen && record->group.count > 0)
                for (int32_t k = 0; k < 3; ++k) p[k] = sum[k] / float(record->group.count);
            break;
        }
        default:
            break;
        }
        float v[3];
        transform_point(view, p, v);
        // Where the view looks down -Z, a nearer point has the larger value: -2 is closer than -5.
        // Kind 0 then puts near records first and kind 1 far ones.
        record->view_z = v[2];
        if (marks) debug_mark(p, 0xFFFF0000);
    }
    GpuEvent event("disp_object:z sort");
    // A stable sort keeps records with equal keys in the order they were entered, so their draw
    // order does not change from frame to frame.
    auto by = [records](auto less) { std::stable_sort(records->begin(), records->end(), less); };
    switch (kind) {
    case 0: by([](const ObjectData* a, const ObjectData* b) { return a->view_z > b->view_z; }); break;
    case 1: by([](const ObjectData* a, const ObjectData* b) { return a->view_z < b->view_z; }); break;
    case 2: by([](const ObjectData* a, const ObjectData* b) { return a->radius > b->radius; }); break;
    // Compares the far side of each sphere. A record at -5 with radius 1 has the key -6 and
    // precedes one at -4 with radius 3, whose key is -7.
    case 3:
        by([](const ObjectData* a, const ObjectData* b) { return a->view_z - a->radius > b->view_z - b->radius; });
        break;
    // An unknown kind leaves the order alone, though the view depths have been updated.
    default: break;
    }
}

void set_zsort_debug_marks(uint8_t on)
{
    // Without an object manager the setting is dropped, and the matching getter reports 0.
    if (ObjectManager* om = get_object_manager()) om->zsort_debug[0] = on;
}
void set_zsort_debug_marks_special(uint8_t on)
{
    if (ObjectManager* om = get_object_manager()) om->zsort_debug[1] = on;
}
uint8_t get_zsort_debug_marks()
{
    const ObjectManager* om = get_object_manager();
    return om ? om->zsort_debug[0] : 0;
}
uint8_t get_zsort_debug_marks_special()
{
    const ObjectManager* om = get_object_manager();
    return om ? om->zsort_debug[1] : 0;
}

// Appends to out without clearing it: one entry for each marked single submesh and at most one for
// each group.
void collect_marked_alpha_entries(std::vector<MarkedAlphaEntry>* out)
{
    std::vector<ObjectData*>* records = get_object_list(kListTranslucent);
    if (!records || !out) return;
    const auto add = [out](const SubmeshDrawArgs& a, const prj::vecmath::Matrix4f& matrix) {
        MarkedAlphaEntry e;
        // A skinned submesh has no single placement, so its bone matrices are averaged element by
        // element, starting from zero.
        if (a.bone_count > 0 && a.bone_matrices) {
            e.matrix.set_zero();
            for (int32_t i = 0; i < a.bone_count; ++i)
                for (int32_t k = 0; k < 16; ++k) e.matrix.m[k] += a.bone_matrices[i].m[k];
            for (float& v : e.matrix.m) v /= float(a.bone_count);
        } else {
            e.matrix = matrix;
        }
        e.material_name = a.material->material_name;
        e.bounding_sphere = a.submesh->bounding_sphere;
        out->push_back(e);
    };
    for (const ObjectData* record : *records) {
        if (record->type == kObjectSubmesh && marked(record->args)) add(record->args, record->matrix);
        if (record->type != kObjectSubmeshGroup) continue;
        for (uint32_t i = 0; i < record->group.count; ++i) {
            if (!marked(record->group.items[i])) continue;
            add(record->group.items[i], record->matrix);
            // The first marked submesh stands for the whole group, the same choice that
            // disp_object_zsort makes.
            break;
        }
    }
}

// Expression blocks: up to nine postfix formulas per extension bone, parsed once into a fixed
// pool of nodes and evaluated every frame into the bone's channels.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "arcade/src/objset/skin_blocks.h"
#include "fw/prj/prj_assert.h"
#include "port/debug_print.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// Turns postfix formula text into trees of ExprNode taken from one pool in the block, then walks
// those trees on each update. setup() finds the bone, writes its starting channels and hands the
// formulas one by one to parse_formula(), which resolves bone channels to float addresses and
// function names to function pointers, so update() needs no string work. Variable nodes point into
// live bone transforms, so a formula sees whatever was last written there. Rotations are radians
// in the bones and degrees inside formulas; expr_eval() converts on reading and update() on
// writing.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr uint32_t kOwnName = 40;
constexpr uint32_t kFormulaCount = 44;
constexpr uint32_t kFormulas = 48;

float fn_neg(float a) { return -a; }
// The fmod brings the angle within one turn and keeps its sign before the conversion to radians:
// 450 becomes 90 and -450 becomes -90.
float fn_sin(float a) { return std::sin(std::fmod(a, 360.0f) * kDegToRad); }
float fn_cos(float a) { return std::cos(std::fmod(a, 360.0f) * kDegToRad); }
float fn_tan(float a) { return std::tan(std::fmod(a, 360.0f) * kDegToRad); }
// The inverse functions return degrees, matching what expr_eval() supplies for rotation variables.
float fn_asin(float a) { return std::asin(a) * kRadToDeg; }
float fn_acos(float a) { return std::acos(a) * kRadToDeg; }
float fn_atan(float a) { return std::atan(a) * kRadToDeg; }
float fn_log(float a) { return std::log(a); }
float fn_exp(float a) { return std::exp(a); }
float fn_abs(float a) { return std::fabs(a); }
float fn_sqrt(float a) { return std::sqrt(a); }
float fn_rand01(float) { return 0.0f; }

float fn_add(float a, float b) { return a + b; }
float fn_sub(float a, float b) { return a - b; }
float fn_mul(float a, float b) { return a * b; }
float fn_div(float a, float b) { return a / b; }
// Comparisons give 1 or 0 as floats, so their results can feed fn_and, fn_or and fn_cond, which
// take any nonzero value as true.
float fn_eq(float a, float b) { return a == b ? 1.0f : 0.0f; }
float fn_ne(float a, float b) { return a == b ? 0.0f : 1.0f; }
float fn_gt(float a, float b) { return a > b ? 1.0f : 0.0f; }
float fn_ge(float a, float b) { return a >= b ? 1.0f : 0.0f; }
float fn_lt(float a, float b) { return a < b ? 1.0f : 0.0f; }
float fn_le(float a, float b) { return a <= b ? 1.0f : 0.0f; }
float fn_and(float a, float b) { return a == 0.0f || b == 0.0f ? 0.0f : 1.0f; }
float fn_or(float a, float b) { return a != 0.0f || b != 0.0f ? 1.0f : 0.0f; }
float fn_pow(float a, float b) { return std::pow(a, b); }
// With a NaN in either operand the comparison is false and a is returned; fn_max behaves the same
// way.
float fn_min(float a, float b) { return b < a ? b : a; }
float fn_max(float a, float b) { return a < b ? b : a; }

// Selects between values already computed: expr_eval() evaluates all three operands first, so the
// branch not taken is walked too.
float fn_cond(float a, float b, float c) { return a != 0.0f ? b : c; }

template <class F>
struct NamedFunc {
    const char* name;
    F func;
};

const NamedFunc<float (*)(float)> kFuncs1[] = {
    {"neg", fn_neg}, {"sin", fn_sin}, {"cos", fn_cos}, {"tan", fn_tan}, {"asin", fn_asin}, {"acos", fn_acos},
    {"atan", fn_atan}, {"log", fn_log}, {"exp", fn_exp}, {"abs", fn_abs}, {"sqrt", fn_sqrt}, {"rand_0_1", fn_rand01},
};
const NamedFunc<float (*)(float, float)> kFuncs2[] = {
    {"+", fn_add},  {"-", fn_sub},  {"*", fn_mul},  {"/", fn_div},   {"==", fn_eq},   {"!=", fn_ne},
    {">", fn_gt},   {">=", fn_ge},  {"<", fn_lt},   {"<=", fn_le},   {"&&", fn_and},  {"||", fn_or},
    {"pow", fn_pow}, {"min", fn_min}, {"max", fn_max},
};
const NamedFunc<float (*)(float, float, float)> kFuncs3[] = {{"rand", fn_cond}, {"cond", fn_cond}};

// An unknown name gives null, which the parser stores as it is. The node still takes its operands
// off the stack, so the rest of the formula keeps its shape, and expr_eval() yields 0 for it.
template <class F, size_t N>
F find_func(const NamedFunc<F> (&table)[N], const char* name)
{
    for (const auto& f : table)
        if (std::strcmp(f.name, name) == 0) return f.func;
    return nullptr;
}

// Covers channels 0 to 5, while a formula's target may go up to 8, so the channel has to be
// checked before indexing.
const char* const kChannelNames[6] = {"posx", "posy", "posz", "rotx", "roty", "rotz"};

// Whitespace-separated tokens of a formula, copied into a bounded buffer.
class Tokens {
public:
    explicit Tokens(const char* text) : p_(text) {}
    // The next token; false when the text is exhausted.
    bool next(char* out, size_t size)
    {
        while (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r' || *p_ == '\f' || *p_ == '\v') ++p_;
        if (!*p_) return false;
        size_t n = 0;
        while (*p_ && !(*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r' || *p_ == '\f' || *p_ == '\v')) {
            // Characters beyond size - 1 are dropped but still consumed, so an overlong word is
            // cut short and its tail does not turn up as the next token. A 64-byte buffer keeps 63
            // characters.
            if (n + 1 < size) out[n++] = *p_;
            ++p_;
        }
        out[n] = '\0';
        return true;
    }

private:
    // Points into the caller's text, which must outlive this object.
    const char* p_;
};

}  // namespace

// Operands are evaluated from left to right by recursion, which ends because the parser links a
// node only to nodes made before it. A null node, an unset variable or function and an unlisted
// type all count as 0.
float expr_eval(const ExprNode* node)
{
    if (!node) return 0.0f;
    switch (node->type) {
    case kExprConstant:
        return node->constant;
    case kExprVariable:
        return node->variable ? *node->variable : 0.0f;
    case kExprAngle:
        return node->variable ? *node->variable * kRadToDeg : 0.0f;
    case kExprFunc1: {
        const float a = expr_eval(node->operands[0]);
        return node->func1 ? node->func1(a) : 0.0f;
    }
    case kExprFunc2: {
        const float a = expr_eval(node->operands[0]);
        const float b = expr_eval(node->operands[1]);
        return node->func2 ? node->func2(a, b) : 0.0f;
    }
    case kExprFunc3: {
        const float a = expr_eval(node->operands[0]);
        const float b = expr_eval(node->operands[1]);
        const float c = expr_eval(node->operands[2]);
        return node->func3 ? node->func3(a, b, c) : 0.0f;
    }
    default:
        return 0.0f;
    }
}

// Channels 0 to 2 are translation, 3 to 5 rotation and 6 to 8 scale, with the axis given by the
// remainder: channel 7 is scale y, since 7 % 3 is 1. Callers keep the returned address, so the
// bone must not move in memory while a formula refers to it.
float* get_channel_address(BoneNode* bone, int32_t channel, int32_t* kind)
{
    if (!bone || channel < 0 || channel > 8) return nullptr;
    MotVec3* v = channel < 3 ? &bone->transform.translation
                             : (channel < 6 ? &bone->transform.rotation : &bone->transform.scale);
    if (kind) *kind = channel >= 3 && channel < 6 ? kExprAngle : kExprVariable;
    const int32_t axis = channel % 3;
    return axis == 0 ? &v->x : (axis == 1 ? &v->y : &v->z);
}

// If the named bone does not exist, parse_formula() finds no target and rejects the first formula,
// so all roots stay null and update() evaluates nothing.
void ExExpressionBlock::setup(SkinDisp* skin, const uint8_t* exp_record)
{
    owner = skin;
    kind = kExBlockExpression;
    bone = skin->get_bone(skin->find_bone_id(
        qel::sl::relative_ptr_get<const char>(reinterpret_cast<const int32_t*>(exp_record + kOwnName))));
    name = bone ? bone->name : nullptr;
    record = exp_record;
    if (bone) {
        float f[9];
        // Nine floats from byte 4 on, in channel order. The rotations are stored without
        // conversion, so the record holds them in radians, unlike the formulas.
        std::memcpy(f, exp_record + 4, sizeof f);
        for (int32_t c = 0; c < 9; ++c) *get_channel_address(bone, c, nullptr) = f[c];
    }
    // update() stops at the first null root, so clearing every slot keeps trees from an earlier
    // setup() from running on.
    for (int32_t i = 0; i < kExprFormulas; ++i) {
        targets[i] = nullptr;
        roots[i] = nullptr;
    }
    // Only the formulas the record counts are relocated: the parse never reads past them.
    uint32_t count;
    std::memcpy(&count, exp_record + kFormulaCount, sizeof count);
    // Carried from one formula to the next, so that their trees lie side by side in the pool.
    int32_t used = 0;
    const auto* formulas = reinterpret_cast<const int32_t*>(exp_record + kFormulas);
    for (int32_t i = 0; i < kExprFormulas && uint32_t(i) < count; ++i) {
        const char* text = qel::sl::relative_ptr_get<const char>(&formulas[i]);
        // The first missing or rejected formula ends the list, which leaves the filled slots
        // without gaps, as update() expects.
        if (!text || !parse_formula(i, text, used)) break;
    }
}

// Expects "= channel" followed by pairs of marker and argument. For "= 3 v 0.Hips n 2 g *" the x
// position of Hips and the constant 2 are pushed, g replaces both with their product, and the
// result drives rotation x in degrees. The slot's target and root are written only on success.
bool ExExpressionBlock::parse_formula(int32_t i, const char* text, int32_t& used)
{
    Tokens tokens(text);
    char token[64];
    if (!tokens.next(token, sizeof token) || std::strcmp(token, "=") != 0) return false;
    if (!tokens.next(token, sizeof token)) return false;
    char* end = nullptr;
    const long channel = std::strtol(token, &end, 10);
    if (end == token || channel < 0 || channel > 8) return false;
    int32_t target_kind = 0;
    float* target = get_channel_address(bone, int32_t(channel), &target_kind);
    if (!target) return false;

    ExprNode* stack[kExprStack];
    int32_t depth = 0;
    while (tokens.next(token, sizeof token)) {
        // Each word read here takes a node, even an "error" word or an unknown marker that is then
        // skipped, so those count towards the limit too.
        if (used >= kExprNodes) return false;
        ExprNode* node = &nodes[used++];
        *node = ExprNode{};
        if (std::strcmp(token, "error") == 0) {
            prj::print("Expression error: %s.", name ? name : "");
            if (channel <= 5)
                prj::print("%s\n", kChannelNames[channel]);
            else
                prj::print("\n");
            continue;
        }
        const char marker = token[0];
        // An unknown marker is skipped without its argument, so the word after it is read as the
        // next marker.
        if (marker != 'n' && marker != 'v' && marker != 'f' && marker != 'g' && marker != 'h') continue;
        char arg[64];
        // A missing argument or an unreadable number ends the parse but does not reject the
        // formula: whatever is on the stack by then is still used.
        if (!tokens.next(arg, sizeof arg)) break;
        if (marker == 'n') {
            char* after = nullptr;
            node->constant = std::strtof(arg, &after);
            if (after == arg) break;
            node->type = kExprConstant;
        } else if (marker == 'v') {
            // Scale channels can be written but not read: a first character outside 0 to 5 selects
            // the block's frame counter, whatever the rest says.
            if (arg[0] >= '0' && arg[0] <= '5') {
                // "<channel><separator><bone name>"
                if (arg[1] == '\0') return false;
                // The check above guarantees a separator, so arg + 2 is at worst the terminator.
                // For "4.Neck" the name looked up is "Neck" and the channel is 4.
                BoneNode* b = owner->get_bone(owner->find_bone_id(arg + 2));
                int32_t var_kind = 0;
                node->variable = get_channel_address(b, arg[0] - '0', &var_kind);
                if (!node->variable) return false;
                node->type = var_kind;
            } else {
                node->type = kExprVariable;
                // Holds the address of the block's own counter, so the block must stay in place
                // once its formulas are parsed.
                node->variable = &frame;
            }
        } else {
            const int32_t operands = marker == 'f' ? 1 : (marker == 'g' ? 2 : 3);
            if (depth < operands) return false;
            // Relies on the three function kinds having consecutive values: marker g has two
            // operands and gives kExprFunc1 + 1.
            node->type = kExprFunc1 + operands - 1;
            if (operands == 1) node->func1 = find_func(kFuncs1, arg);
            if (operands == 2) node->func2 = find_func(kFuncs2, arg);
            if (operands == 3) node->func3 = find_func(kFuncs3, arg);
            // Operands keep the order in which they were pushed, so "n 5 n 3 g -" gives 5 - 3 = 2.
            for (int32_t k = 0; k < operands; ++k) node->operands[k] = stack[depth - operands + k];
            depth -= operands;
        }
        if (depth >= kExprStack) return false;
        stack[depth++] = node;
    }
    if (depth == 0) return false;
    targets[i] = target;
    target_kinds[i] = target_kind;
    // The top of the stack is the result; values left below it are ignored.
    roots[i] = stack[depth - 1];
    return true;
}

// Results are written at once, so a later formula can read what an earlier one set in the same
// frame. The bone is placed last, when its channels are final.
void ExExpressionBlock::update()
{
    if (!parent) return;
    frame += 1.0f;
    if (frame > 65535.0f) frame = 0.0f;
    for (int32_t i = 0; i < kExprFormulas && roots[i]; ++i) {
        const float v = expr_eval(roots[i]);
        *targets[i] = v;
        if (target_kinds[i] == kExprAngle) *targets[i] *= kDegToRad;
    }
    ex_place_bone(bone, parent);
}

void ExExpressionBlock::debug_disp()
{
    const auto axes = ex_draw_axes;
    if (parent && parent->matrix) {
        axes(parent->matrix, 0xFF7F0000, 0xFF007F00, 0xFF00007F);
        dprint_set_color(0xFF007F00);
        // Elements 3, 7 and 11 are the last column of the row-major matrix, its translation.
        const MotVec3 at(parent->matrix->m[3], parent->matrix->m[7], parent->matrix->m[11]);
        dprint_3d(&at, 0.0f, -8.0f, "%s", parent->name ? parent->name : "");
    }
    if (!bone || !bone->matrix) return;
    axes(bone->matrix, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
    dprint_set_color(0xFF00FF00);
    const MotVec3 at(bone->matrix->m[3], bone->matrix->m[7], bone->matrix->m[11]);
    const NodeTransform& t = bone->transform;
    dprint_3d(&at, 0.0f, -8.0f, "%s", bone->name ? bone->name : "");
    dprint_3d(&at, 0.0f, 4.0f, "pos:%.3f %.3f %.3f", double(t.translation.x), double(t.translation.y),
              double(t.translation.z));
    dprint_3d(&at, 0.0f, 16.0f, "rot:%.2f %.2f %.2f", double(t.rotation.x * kRadToDeg),
              double(t.rotation.y * kRadToDeg), double(t.rotation.z * kRadToDeg));
    dprint_3d(&at, 0.0f, 28.0f, "scl:%.2f %.2f %.2f", double(t.scale.x), double(t.scale.y), double(t.scale.z));
}

// The dummy's built-in tables: the 91 input sequences, the stance changes of the guard settings
// 5 to 21 and the counter moves per character. Forward (0x100) and back (0x200) are relative to
// the opponent.
#include "arcade/src/training/trn_ai.h"

namespace {

// Holds the constant input data that the action routines play, with lookups that turn a sequence
// number, guard setting or character number into a row. Entries pair an input word with a count,
// and a pair with -1 closes the row. Sequence numbers are positions in kSequences, so routines and
// counter rows refer to them by plain integer. The lookups check their ranges: sequences and
// stances fall back to a first row, while the counter lookup returns null.
constexpr TrnAISeq kSeq0[] = {{0x0000, 1}, {0, -1}};
constexpr TrnAISeq kSeq1[] = {{0x0001, 2}, {0, -1}};
constexpr TrnAISeq kSeq2[] = {{0x0021, 2}, {0, -1}};
constexpr TrnAISeq kSeq3[] = {{0x0020, 2}, {0, -1}};
constexpr TrnAISeq kSeq4[] = {{0x0220, 2}, {0, -1}};
constexpr TrnAISeq kSeq5[] = {{0x0010, 2}, {0, -1}};
// The neutral entries separate the two forward inputs; without the middle one they would merge
// into a single longer hold.
constexpr TrnAISeq kSeq6[] = {{0x0000, 1}, {0x0100, 1}, {0x0000, 1}, {0x0100, 1}, {0, -1}};
constexpr TrnAISeq kSeq7[] = {{0x0100, 1}, {0, -1}};
constexpr TrnAISeq kSeq8[] = {{0x0100, 10}, {0, -1}};
// Ends in a long forward hold. The approach action pushes this once and cuts it off by clearing
// the queue when the dummy is close enough.
constexpr TrnAISeq kSeq9[] = {{0x0000, 1}, {0x0100, 1}, {0x0000, 1}, {0x0100, 50}, {0, -1}};
// The mirror of sequence 9, with back for forward and a shorter final hold.
constexpr TrnAISeq kSeq10[] = {{0x0000, 1}, {0x0200, 1}, {0x0000, 1}, {0x0200, 30}, {0, -1}};
// Sequences 11 and 12 differ only in back against forward; mash alternates between them to make
// the direction flip.
constexpr TrnAISeq kSeq11[] = {{0x0210, 1}, {0, -1}};
constexpr TrnAISeq kSeq12[] = {{0x0110, 1}, {0, -1}};
constexpr TrnAISeq kSeq13[] = {{0x0000, 1}, {0x0001, 1}, {0, -1}};
constexpr TrnAISeq kSeq14[] = {{0x0011, 2}, {0x0000, 1}, {0, -1}};
constexpr TrnAISeq kSeq15[] = {{0x0021, 2}, {0x0000, 1}, {0, -1}};
// Sequences 16 and 17 differ in one bit, 0x80 against 0x40; action 27 chooses between them by the
// side flag 0x10.
constexpr TrnAISeq kSeq16[] = {{0x0081, 2}, {0x0000, 1}, {0, -1}};
constexpr TrnAISeq kSeq17[] = {{0x0041, 2}, {0x0000, 1}, {0, -1}};
constexpr TrnAISeq kSeq18[] = {{0x0011, 2}, {0x0000, 2}, {0x0001, 10}, {0x0000, 1}, {0, -1}};
constexpr TrnAISeq kSeq19[] = {{0x0000, 2}, {0x0010, 1}, {0, -1}};
constexpr TrnAISeq kSeq20[] = {{0x0000, 2}, {0x0020, 1}, {0, -1}};
// Shares its form with sequence 22, apart from 0x0010 where that has 0x0020. Settings 18 to 21 of
// action 22 choose between the pair for their opening.
constexpr TrnAISeq kSeq21[] = {{0x0000, 2}, {0x0010, 1}, {0x0000, 1}, {0x0007, 2}, {0x0000, 1}, {0, -1}};
constexpr TrnAISeq kSeq22[] = {{0x0000, 2}, {0x0020, 1}, {0x0000, 1}, {0x0007, 2}, {0x0000, 1}, {0, -1}};
// Serves both as an ordinary numbered sequence and as the default attack that
// trn_ai_get_default_attack returns.
constexpr TrnAISeq kSeq23[] = {{0x0002, 2}, {0, -1}};
constexpr TrnAISeq kSeq24[] = {{0x0006, 2}, {0, -1}};
constexpr TrnAISeq kSeq25[] = {{0x0102, 2}, {0, -1}};
constexpr TrnAISeq kSeq26[] = {{0x0022, 2}, {0x0020, 6}, {0, -1}};
constexpr TrnAISeq kSeq27[] = {{0x0003, 2}, {0, -1}};
constexpr TrnAISeq kSeq28[] = {{0x0103, 2}, {0, -1}};
constexpr TrnAISeq kSeq29[] = {{0x0100, 1}, {0x0000, 1}, {0x0103, 2}, {0, -1}};
constexpr TrnAISeq kSeq30[] = {{0x0200, 1}, {0x0000, 1}, {0x0103, 2}, {0, -1}};
constexpr TrnAISeq kSeq31[] = {{0x0120, 1}, {0x0000, 1}, {0x0120, 1}, {0x0000, 1}, {0x0103, 2}, {0, -1}};
constexpr TrnAISeq kSeq32[] = {{0x0220, 1}, {0x0000, 1}, {0x0103, 2}, {0, -1}};
constexpr TrnAISeq kSeq33[] = {{0x0200, 1}, {0x0220, 1}, {0x0020, 3}, {0x0120, 1}, {0x0103, 2}, {0, -1}};
constexpr TrnAISeq kSeq34[] = {{0x0010, 1}, {0x0200, 1}, {0x0020, 1}, {0x0103, 2}, {0, -1}};
constexpr TrnAISeq kSeq35[] = {{0x0020, 1}, {0x0200, 1}, {0x0010, 1}, {0x0103, 2}, {0, -1}};
// Input words are sums of bits: 0x0123 is forward 0x0100 plus 0x0020 plus 0x0003, all given in the
// same entry.
constexpr TrnAISeq kSeq36[] = {{0x0123, 2}, {0, -1}};
constexpr TrnAISeq kSeq37[] = {{0x0120, 1}, {0x0000, 1}, {0x0123, 2}, {0, -1}};
constexpr TrnAISeq kSeq38[] = {{0x0200, 1}, {0x0000, 1}, {0x0123, 2}, {0, -1}};
constexpr TrnAISeq kSeq39[] = {{0x0023, 2}, {0, -1}};
constexpr TrnAISeq kSeq40[] = {{0x0100, 1}, {0x0000, 1}, {0x0023, 2}, {0, -1}};
constexpr TrnAISeq kSeq41[] = {{0x0200, 1}, {0x0000, 1}, {0x0023, 2}, {0, -1}};
constexpr TrnAISeq kSeq42[] = {{0x0223, 2}, {0, -1}};
constexpr TrnAISeq kSeq43[] = {{0x0100, 1}, {0x0000, 1}, {0x0223, 2}, {0, -1}};
constexpr TrnAISeq kSeq44[] = {{0x0203, 2}, {0, -1}};
constexpr TrnAISeq kSeq45[] = {{0x0120, 1}, {0x0000, 1}, {0x0120, 1}, {0x0000, 1}, {0x0203, 2}, {0, -1}};
constexpr TrnAISeq kSeq46[] = {{0x0100, 1}, {0x0000, 1}, {0x0203, 2}, {0, -1}};
constexpr TrnAISeq kSeq47[] = {{0x0100, 1}, {0x0120, 1}, {0x0020, 2}, {0x0220, 1}, {0x0203, 2}, {0, -1}};
constexpr TrnAISeq kSeq48[] = {{0x0010, 1}, {0x0100, 1}, {0x0020, 1}, {0x0203, 2}, {0, -1}};
constexpr TrnAISeq kSeq49[] = {{0x0020, 1}, {0x0100, 1}, {0x0010, 1}, {0x0203, 2}, {0, -1}};
constexpr TrnAISeq kSeq50[] = {{0x020a, 2}, {0, -1}};
constexpr TrnAISeq kSeq51[] = {{0x0004, 2}, {0, -1}};
constexpr TrnAISeq kSeq52[] = {{0x0124, 2}, {0, -1}};
constexpr TrnAISeq kSeq53[] = {{0x0104, 2}, {0, -1}};
constexpr TrnAISeq kSeq54[] = {{0x0014, 2}, {0, -1}};
constexpr TrnAISeq kSeq55[] = {{0x0100, 1}, {0x0000, 1}, {0x0100, 1}, {0x010c, 2}, {0, -1}};
constexpr TrnAISeq kSeq56[] = {{0x0100, 1}, {0x0000, 1}, {0x0100, 1}, {0x0104, 2}, {0, -1}};
constexpr TrnAISeq kSeq57[] = {{0x0024, 2}, {0, -1}};
constexpr TrnAISeq kSeq58[] = {{0x021c, 2}, {0, -1}};
constexpr TrnAISeq kSeq59[] = {{0x0005, 2}, {0, -1}};
constexpr TrnAISeq kSeq60[] = {{0x0115, 2}, {0, -1}};
constexpr TrnAISeq kSeq61[] = {{0x0200, 1}, {0x0000, 1}, {0x010d, 2}, {0, -1}};
constexpr TrnAISeq kSeq62[] = {{0x002d, 2}, {0, -1}};
constexpr TrnAISeq kSeq63[] = {{0x010e, 2}, {0, -1}};
constexpr TrnAISeq kSeq64[] = {{0x020e, 2}, {0, -1}};
constexpr TrnAISeq kSeq65[] = {{0x001d, 2}, {0, -1}};
constexpr TrnAISeq kSeq66[] = {{0x0120, 1}, {0x0000, 1}, {0x0120, 1}, {0x0000, 1},
                               {0x0200, 1}, {0x0100, 1}, {0x010a, 2}, {0, -1}};
constexpr TrnAISeq kSeq67[] = {{0x011d, 2}, {0, -1}};
constexpr TrnAISeq kSeq68[] = {{0x0120, 1}, {0x0000, 1}, {0x0120, 1}, {0x0000, 1}, {0x010e, 2}, {0, -1}};
constexpr TrnAISeq kSeq69[] = {{0x0200, 1}, {0x0000, 1}, {0x010e, 2}, {0, -1}};
constexpr TrnAISeq kSeq70[] = {{0x0200, 1}, {0x0000, 1}, {0x0100, 1}, {0x0000, 1}, {0x0100, 1}, {0x010e, 2}, {0, -1}};
constexpr TrnAISeq kSeq71[] = {{0x022d, 2}, {0, -1}};
// Sequences 72, 73 and 74 share the bits 0x0007, and the last two add 0x0010 or 0x0020. press_all
// selects among them.
constexpr TrnAISeq kSeq72[] = {{0x0007, 1}, {0, -1}};
constexpr TrnAISeq kSeq73[] = {{0x0017, 2}, {0, -1}};
constexpr TrnAISeq kSeq74[] = {{0x0027, 2}, {0, -1}};
// Returns to neutral after the press, so input that follows in the queue counts as a new press.
constexpr TrnAISeq kSeq75[] = {{0x0001, 1}, {0x0000, 1}, {0, -1}};
constexpr TrnAISeq kSeq76[] = {{0x0122, 2}, {0, -1}};
constexpr TrnAISeq kSeq77[] = {{0x0100, 1}, {0x0002, 1}, {0x0102, 2}, {0, -1}};
constexpr TrnAISeq kSeq78[] = {{0x0020, 1}, {0x0122, 1}, {0x0102, 2}, {0, -1}};
constexpr TrnAISeq kSeq79[] = {{0x0100, 1}, {0x0022, 1}, {0x0202, 2}, {0, -1}};
constexpr TrnAISeq kSeq80[] = {{0x012a, 2}, {0, -1}};
constexpr TrnAISeq kSeq81[] = {{0x012c, 2}, {0, -1}};
constexpr TrnAISeq kSeq82[] = {{0x0214, 2}, {0, -1}};
constexpr TrnAISeq kSeq83[] = {{0x0226, 2}, {0, -1}};
constexpr TrnAISeq kSeq84[] = {{0x0206, 2}, {0, -1}};
constexpr TrnAISeq kSeq85[] = {{0x0126, 2}, {0, -1}};
constexpr TrnAISeq kSeq86[] = {{0x0120, 1}, {0x0000, 1}, {0x0120, 1}, {0x0000, 1}, {0x0120, 1}, {0x0126, 2}, {0, -1}};
// Its number is tested in action 7, so moving this row in the table would also mean changing that
// test.
constexpr TrnAISeq kSeq87[] = {{0x0025, 2}, {0, -1}};
constexpr TrnAISeq kSeq88[] = {{0x000c, 2}, {0, -1}};
constexpr TrnAISeq kSeq89[] = {{0x0020, 1}, {0x012e, 1}, {0x010e, 2}, {0, -1}};
constexpr TrnAISeq kSeq90[] = {{0x0111, 2}, {0x0000, 12}, {0x0002, 2}, {0, -1}};

// The number in a kStance name is the guard setting it belongs to, not the stance reached; that is
// given in kStances.
constexpr TrnAISeq kStance5[] = {{0x0204, 2}, {0, -1}};
constexpr TrnAISeq kStance6[] = {{0x0005, 2}, {0, -1}};
constexpr TrnAISeq kStance7[] = {{0x0026, 2}, {0, -1}};
constexpr TrnAISeq kStance8[] = {{0x0016, 2}, {0, -1}};
constexpr TrnAISeq kStance9[] = {{0x0200, 1}, {0x0020, 1}, {0x0106, 2}, {0, -1}};
constexpr TrnAISeq kStance10[] = {{0x0104, 2}, {0, -1}};
// Neutral entries keep the three presses apart, and the back direction comes in with the last one
// alone.
constexpr TrnAISeq kStance11[] = {{0x0002, 2}, {0x0000, 2}, {0x0002, 2}, {0x0000, 2}, {0x0202, 2}, {0, -1}};
constexpr TrnAISeq kStance12[] = {{0x0007, 1}, {0, -1}};
constexpr TrnAISeq kStance13[] = {{0x0207, 2}, {0, -1}};
constexpr TrnAISeq kStance14[] = {{0x0027, 2}, {0, -1}};
constexpr TrnAISeq kStance15[] = {{0x0017, 2}, {0, -1}};
constexpr TrnAISeq kStance16[] = {{0x0014, 2}, {0, -1}};
constexpr TrnAISeq kStance17[] = {{0x0227, 2}, {0, -1}};
constexpr TrnAISeq kStance18[] = {{0x0102, 2}, {0x0000, 2}, {0x0007, 2}, {0, -1}};
constexpr TrnAISeq kStance19[] = {{0x0105, 2}, {0, -1}};
// The long neutral entry holds back the two later presses after the first input.
constexpr TrnAISeq kStance20[] = {{0x0227, 2}, {0x0000, 13}, {0x0020, 2}, {0x0000, 2}, {0x0020, 2}, {0, -1}};
constexpr TrnAISeq kStance21[] = {{0x0007, 1}, {0, -1}};

// Position is the sequence number, so a row added in the middle would shift the numbers used
// throughout the action routines. A change in length also has to reach the bound in
// trn_ai_get_sequence.
constexpr const TrnAISeq* kSequences[91] = {
    kSeq0,  kSeq1,  kSeq2,  kSeq3,  kSeq4,  kSeq5,  kSeq6,  kSeq7,  kSeq8,  kSeq9,  kSeq10, kSeq11, kSeq12,
    kSeq13, kSeq14, kSeq15, kSeq16, kSeq17, kSeq18, kSeq19, kSeq20, kSeq21, kSeq22, kSeq23, kSeq24, kSeq25,
    kSeq26, kSeq27, kSeq28, kSeq29, kSeq30, kSeq31, kSeq32, kSeq33, kSeq34, kSeq35, kSeq36, kSeq37, kSeq38,
    kSeq39, kSeq40, kSeq41, kSeq42, kSeq43, kSeq44, kSeq45, kSeq46, kSeq47, kSeq48, kSeq49, kSeq50, kSeq51,
    kSeq52, kSeq53, kSeq54, kSeq55, kSeq56, kSeq57, kSeq58, kSeq59, kSeq60, kSeq61, kSeq62, kSeq63, kSeq64,
    kSeq65, kSeq66, kSeq67, kSeq68, kSeq69, kSeq70, kSeq71, kSeq72, kSeq73, kSeq74, kSeq75, kSeq76, kSeq77,
    kSeq78, kSeq79, kSeq80, kSeq81, kSeq82, kSeq83, kSeq84, kSeq85, kSeq86, kSeq87, kSeq88, kSeq89, kSeq90};

// Pairs the stance that a guard setting asks for with the input that leads to it. Several settings
// can share a stance and still use different input.
struct StanceRow {
    int32_t stance;
    const TrnAISeq* sequence;
};
// The first row belongs to guard setting 5, so setting 9 is row 9 - 5 = 4, which holds stance 3
// and kStance9.
constexpr StanceRow kStances[17] = {{1, kStance5},  {1, kStance6},  {1, kStance7},  {2, kStance8},  {3, kStance9},
                                    {4, kStance10}, {5, kStance11}, {1, kStance12}, {2, kStance13}, {1, kStance14},
                                    {2, kStance15}, {3, kStance16}, {4, kStance17}, {3, kStance18}, {4, kStance19},
                                    {5, kStance20}, {1, kStance21}};

constexpr int32_t kCounter28[] = {28};
constexpr int32_t kCounter44[] = {44};
constexpr int32_t kCounter46[] = {46};
constexpr int32_t kCounter27[] = {27};
// Columns are the six counter kinds, each with an available mark, its sequence numbers and how
// many there are. Kinds 1, 2 and 3 are off in both rows, so enabling them in the settings adds
// nothing to the draw.
constexpr TrnAICounterRow kCounterA = {
    {{1, kCounter28, 1}, {0, nullptr, 0}, {0, nullptr, 0}, {0, nullptr, 0}, {1, kCounter44, 1}, {1, kCounter27, 1}}};
// Differs from kCounterA in kind 4 alone, which uses sequence 46 in place of 44: the same final
// input, preceded by a forward tap and a neutral entry.
constexpr TrnAICounterRow kCounterB = {
    {{1, kCounter28, 1}, {0, nullptr, 0}, {0, nullptr, 0}, {0, nullptr, 0}, {1, kCounter46, 1}, {1, kCounter27, 1}}};

}  // namespace

// A number outside 0 to 90 yields sequence 0, a single neutral entry, so callers get a valid row
// and no press.
const TrnAISeq* trn_ai_get_sequence(int32_t index)
{
    return index >= 0 && index < 91 ? kSequences[index] : kSequences[0];
}

const TrnAISeq* trn_ai_get_default_attack() { return kSequences[23]; }

// Settings outside 5 to 21 read the row of setting 5. A caller has to check the range itself if
// such a setting should have no stance, as decide_free does.
int32_t trn_ai_get_stance_id(int32_t setting)
{
    return kStances[setting >= 5 && setting <= 21 ? setting - 5 : 0].stance;
}

// Uses the same row rule as trn_ai_get_stance_id; the two must stay alike, or action 16 would play
// input for a stance other than the one being compared.
const TrnAISeq* trn_ai_get_stance_sequence(int32_t setting)
{
    return kStances[setting >= 5 && setting <= 21 ? setting - 5 : 0].sequence;
}

// Characters 7, 11 and 15 get kCounterB and the others from 0 to 20 get kCounterA. Outside that
// range the result is null, which pick_counter turns into sequence 0.
const TrnAICounterRow* trn_ai_get_counter_table(int32_t chara_id)
{
    if (chara_id < 0 || chara_id > 20) return nullptr;
    return chara_id == 7 || chara_id == 11 || chara_id == 15 ? &kCounterB : &kCounterA;
}

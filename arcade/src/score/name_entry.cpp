// The result screen's name entry.
#include "arcade/src/score/name_entry.h"

#include "arcade/src/sound/sound.h"
#include "port/input.h"

namespace {

// Input actions.
constexpr int32_t kLeverUp = 3;
constexpr int32_t kLeverDown = 4;
constexpr int32_t kLeverLeft = 5;
constexpr int32_t kLeverRight = 6;
// Pressing one of the four is enough to act on the shown entry; update ORs them together.
constexpr int32_t kButtons[4] = {9, 7, 8, 11};
constexpr int32_t kConfirm = 98;

}  // namespace

// The row order is the order the lever steps through: cursor is an index here, so 0 is 'A', 34 the
// space, 35 the backspace and 36 the end entry. The last two carry empty text, so they add nothing
// to the display.
const EntStrDesc name_entry_table[kEntryTableSize] = {
    {'A', "\uFF21", 1572}, {'B', "\uFF22", 1575}, {'C', "\uFF23", 1577}, {'D', "\uFF24", 1580},
    {'E', "\uFF25", 1581}, {'F', "\uFF26", 1584}, {'G', "\uFF27", 1585}, {'H', "\uFF28", 1586},
    {'I', "\uFF29", 1588}, {'J', "\uFF2A", 1589}, {'K', "\uFF2B", 1590}, {'L', "\uFF2C", 1591},
    {'M', "\uFF2D", 1592}, {'N', "\uFF2E", 1593}, {'O', "\uFF2F", 1594}, {'P', "\uFF30", 1595},
    {'Q', "\uFF31", 1597}, {'R', "\uFF32", 1599}, {'S', "\uFF33", 1600}, {'T', "\uFF34", 1602},
    {'U', "\uFF35", 1603}, {'V', "\uFF36", 1604}, {'W', "\uFF37", 1605}, {'X', "\uFF38", 1606},
    {'Y', "\uFF39", 1607}, {'Z', "\uFF3A", 1608}, {',', "\uFF0C", 1579}, {'&', "\uFF06", 1573},
    {'-', "\uFF0D", 1587}, {'.', "\uFF0E", 1596}, {'!', "\uFF01", 1583}, {'?', "\uFF1F", 1598},
    {'#', "\uFF03", 1601}, {'@', "\uFF20", 1574}, {' ', "\u3000", 0},    {kEntryBackspace, "", 1576},
    {kEntryEnd, "", 1582},
};

// Takes the place of the full table once the name has four characters. The end entry comes first
// so that cursor 0, set after each appended character, lands on it.
const EntStrDesc name_entry_full_table[2] = {{kEntryEnd, "", 1582}, {kEntryBackspace, "", 1576}};

// Our own list: short words, and variants of some with spaces before or inside them.
const char* const forbidden_word_table[kForbiddenWordCount] = {
    "BAD", "BOO", "UGH", "GRR", "MEH", "BAH", "DUD", "DUMB", "JERK", "LAME", "LOSR", "NOOB", "RUDE", "SCUM",
    "SLOB", "SNOT", "TWIT", "YUCK", "ZERO", "BOZO", "CRUD", "DORK", "DOLT", "GEEK", "GOON", "HACK", "MEAN",
    "MUCK", "NERD", "OAF", "PEST", "PUKE", "RAT", "SLUG", "SMUG", "SNOB", "TOAD", "WIMP", "WORM", "YOB", "BUM",
    "FAKE", "FOOL", "HATE", "KILL", "LIAR", "MOCK", "NAG", "PIG", "RIP", "ROT", "SAP", "SOB", "SPIT", "STUB",
    "TROL", "VILE", "WART", "DIE", "UGLY", "DIRT", "FIB", "GAG", "GUNK", "HOG", "JINX", "LOUT", "SUX", "ZIT",
    "EW", "UH", "OW", "BO", "ZZ", "NAH", "POO", "GOO", "BLAH", "DUH", "MUD", " BAD", " BOO", " UGH", " GRR",
    " MEH", " BAH", " DUD", " OAF", " RAT", " YOB", " BUM", " NAG", " PIG", " RIP", " ROT", " SAP", " SOB",
    " DIE", " FIB", " GAG", " HOG", " SUX", " ZIT", " EW", " UH", " OW", " BO", " ZZ", " NAH", " POO", " GOO",
    " DUH", " MUD", "B AD", "B OO", "U GH", "G RR", "M EH", "B AH", "D UD", "O AF", "R AT", "Y OB", "B UM",
    "N AG", "P IG", "R IP", "R OT", "S AP", "S OB", "D IE", "F IB", "G AG", "H OG", "S UX", "Z IT", "E W",
    "U H", "O W", "B O", "Z Z", "N AH", "P OO", "G OO", "D UH", "M UD", "BA D", "BO O", "UG H", "GR R", "ME H",
    "BA H", "DU D", "OA F", "RA T", "YO B", "BU M", "NA G", "PI G", "RI P", "RO T", "SA P", "SO B", "DI E",
    "FI B", "GA G", "HO G", "SU X", "ZI T", "NA H",
};

// Empties `codes` as well, so rebuild_display yields an empty text until setup has filled the map
// again.
void NameEntry::reset()
{
    name.clear();
    display.clear();
    cursor = 0;
    selected = shown = 'A';
    done = 0;
    timer = kEntryFrames;
    codes.clear();
}

void NameEntry::setup()
{
    reset();
    for (const EntStrDesc& row : name_entry_table) codes[row.code] = row;
}

// Builds the text from scratch out of `name`, skipping codes the map doesn't hold. A name of "AB"
// gives the two full-width letters, six bytes of UTF-8.
void NameEntry::rebuild_display()
{
    display.clear();
    for (const char c : name) {
        const auto it = codes.find(static_cast<uint8_t>(c));
        if (it != codes.end() && it->second.text) display += it->second.text;
    }
}

// The same cursor means different things by name length: 1 is 'B' while there is room and the
// backspace when the name is full. Call it after changing the cursor or the length.
void NameEntry::select_from_cursor()
{
    if (int32_t(name.size()) < kEntryMaxChars) {
        if (cursor >= 0 && cursor < kEntryTableSize) selected = shown = name_entry_table[cursor].code;
    } else if (cursor == 0 || cursor == 1) {
        selected = shown = name_entry_full_table[cursor].code;
    }
}

void NameEntry::append_selected()
{
    if (cursor >= 0 && cursor < kEntryTableSize) name += char(name_entry_table[cursor].code);
}

void NameEntry::set_selected(uint8_t code) { selected = shown = code; }

// Matches anywhere in the name, not just the whole of it: "ABOX" holds "BO" and becomes "---". The
// first hit settles it, and the display is rebuilt because `name` has changed.
void NameEntry::replace_forbidden()
{
    for (const char* word : forbidden_word_table) {
        const std::string w(word);
        if (w.size() > name.size()) continue;
        if (name.find(w) == std::string::npos) continue;
        name = "---";
        selected = kEntryEnd;
        rebuild_display();
        return;
    }
}

void NameEntry::check_forbidden()
{
    rebuild_display();
    replace_forbidden();
}

void NameEntry::confirm()
{
    rebuild_display();
    replace_forbidden();
    // From here on update returns true at once without reading input, so the name stays as it is
    // until the next reset.
    done = 1;
    play_sound("sy_select_kettei_B");
}

bool NameEntry::update(int32_t side)
{
    // Drops the lever's temporary choice of the previous step; holding up or down changes only
    // `shown`, so letting go returns to the selected entry.
    shown = selected;
    if (done) return true;
    const InputState* in = get_input(side);
    const bool full = int32_t(name.size()) >= kEntryMaxChars;
    if (in && input_repeat(in, kLeverRight)) {
        ++cursor;
        play_sound("button11_03");
        // Wraps within the table in use: from 36 to 0 normally, from 1 to 0 when the name is full.
        if (cursor >= (full ? 2 : kEntryTableSize)) cursor = 0;
        select_from_cursor();
    } else if (in && input_repeat(in, kLeverLeft)) {
        --cursor;
        play_sound("button11_03");
        if (cursor < 0) cursor = full ? 1 : kEntryTableSize - 1;
        select_from_cursor();
    } else if (in && !input_held(in, kLeverLeft) && !input_held(in, kLeverRight)) {
        if (input_held(in, kLeverUp)) shown = kEntryBackspace;
        else if (input_held(in, kLeverDown)) shown = kEntryEnd;
    }

    bool button = false;
    for (const int32_t action : kButtons) button = button || (in && input_pressed(in, action));
    if (button) {
        // Tested before the backspace, so holding the lever down ends the entry even while the
        // backspace is the selected one.
        if (shown == kEntryEnd) {
            confirm();
        } else if (selected == kEntryBackspace || shown == kEntryBackspace) {
            // The backspace stays selected after use, so further presses keep erasing without the
            // lever; on an empty name only the sound plays.
            selected = shown = kEntryBackspace;
            if (!name.empty()) name.pop_back();
            play_sound("button02_06");
        } else if (selected == kEntryEnd) {
            confirm();
        } else {
            if (cursor >= 0 && cursor < kEntryTableSize) name += char(name_entry_table[cursor].code);
            // Back to 'A' for the next character, or to the end entry when this was the fourth,
            // which keeps a further press from appending a fifth.
            cursor = 0;
            select_from_cursor();
            play_sound("button05_04");
        }
    } else if (in && input_pressed(in, kConfirm)) {
        confirm();
    }

    // The step after the timer has run out confirms.
    if (timer > 0) --timer;
    else if (!done) confirm();
    // Runs after input and the time limit, so the display shows this step's change to the name.
    rebuild_display();
    return done != 0;
}

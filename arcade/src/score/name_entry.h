// The name entry of the result screen: up to four characters spelled from a fixed table with the
// lever, erased with the backspace entry, ended by the end entry, the confirm action or the time
// limit; a name holding a forbidden word becomes "---".
#pragma once

#include <cstdint>
#include <map>
#include <string>

// One row of the character table: the code, its full-width text and its glyph sprite.
struct EntStrDesc {
    uint8_t code;
    const char* text;
    int32_t sprite;
};

constexpr uint8_t kEntryBackspace = 8;
constexpr uint8_t kEntryEnd = 10;
constexpr int32_t kEntryTableSize = 37;
constexpr int32_t kEntryFrames = 1859;
constexpr int32_t kEntryMaxChars = 4;
constexpr int32_t kForbiddenWordCount = 170;

extern const EntStrDesc name_entry_table[kEntryTableSize];
extern const EntStrDesc name_entry_full_table[2];
extern const char* const forbidden_word_table[kForbiddenWordCount];

class NameEntry {
public:
    NameEntry() { reset(); }
    virtual ~NameEntry() = default;

    void reset();
    // reset, then the 37 rows of the table into `codes`.
    void setup();
    // One step for the player of the side; whether the entry has ended.
    bool update(int32_t side);
    void confirm();
    void rebuild_display();
    const char* get_display() const { return display.c_str(); }
    void select_from_cursor();
    void append_selected();
    void set_selected(uint8_t code);
    void check_forbidden();

    std::string name;     // entered codes
    std::string display;  // UTF-8 display text
    int32_t cursor = 0;
    uint8_t selected = 'A';
    uint8_t shown = 'A';
    uint8_t done = 0;
    int32_t timer = kEntryFrames;
    std::map<uint8_t, EntStrDesc> codes;

private:
    void replace_forbidden();
};

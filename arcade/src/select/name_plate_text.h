// The four text lines of a player's name plate.
#pragma once

class PlayerRecord;

class NamePlateText {
public:
    NamePlateText();
    ~NamePlateText();
    // Fills the lines from the record's name and title texts; a null record only prints
    // "ERROR: Invalid PlayerInformation!!\n".
    void set_from_player_info(const PlayerRecord* record);
};

// The conversions between a side's working card (block 1, image 0 of the side's card slot) and
// its player and pupil records.
#pragma once

#include <cstdint>

class PlayerRecord;
class PupilRecord;
struct CardRecord;

// Card to player record: every mapped field is written, the record's other fields keep their
// values; the card number, kind word and id text are read only.
void card_to_player_record(int32_t side, PlayerRecord* record);
// Player record to card: every mapped field but the read-only ones, then 0 into the word at 872;
// unnamed bits of the flag bytes keep their values. No CRC is written.
void player_record_to_card(int32_t side, const PlayerRecord* record);
// The same conversion onto any card record.
void player_record_to_card_record(CardRecord* card, const PlayerRecord* record);
// Card to pupil record (sets from_card); pupil to card writes the progress only while the
// pupil's state is 0, the bonus byte and bonus date always.
void card_to_pupil_record(int32_t side, PupilRecord* pupil);
void pupil_record_to_card(int32_t side, const PupilRecord* pupil);

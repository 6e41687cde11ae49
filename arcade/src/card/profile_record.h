// The profile of a player or opponent, exchanged between pupils, opponents and customize cards.
#pragma once

class PlayerRecord;
class PupilRecord;
struct ProfileRecord;

// A blank profile.
void reset_profile_record(ProfileRecord* profile);
// Fills an opponent's pupil and player records from a profile; nothing when any is null.
void records_from_profile(PupilRecord* pupil, PlayerRecord* player, const ProfileRecord* profile);

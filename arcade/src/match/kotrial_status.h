// The team-battle status of the course in play: the working copy of the entry player's
// team-battle progress.
#pragma once

#include <cstdint>

class PlayerRecord;

class KoTrialStatus {
public:
    void reset();
    void load_from_record(const PlayerRecord* record, int32_t mode, int32_t value_a, int32_t value_b);
    // The two ending flags handed to the run's ending after a cleared course.
    uint8_t ending_flag_1() const;
    uint8_t ending_flag_2() const;
    // The course result is handed to the platform in place of the card display.
    bool handover_flag() const;
};

// The one status; null when none.
KoTrialStatus* get_kotrial_status();

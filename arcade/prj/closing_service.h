// The arcade's closing-time service. On the cabinet it announces the shop's closing
// processing and a following restart; here the service does not exist, and every caller gets
// the answers of a service that never closes.
#pragma once

#include <cstdint>

class ClosingService {
public:
    // A request for the platform's handler; 0 when there is none.
    uint32_t pending_request() const { return 0; }
    // A closing or restart notice is up.
    bool notice_raised() const { return false; }
    // The closing processing runs.
    bool closing_busy() const { return false; }
    // The information strip took up a raised notice.
    void accept_notice() {}
    // A side joins a game: kind 0 a new entry, 1 a continue.
    void player_started(int32_t side, int32_t kind)
    {
        (void)side;
        (void)kind;
    }
    // A side's play ends (also before a continue).
    void player_ended(int32_t side) { (void)side; }
};

// The one service object, built at load.
extern ClosingService g_closing_service;

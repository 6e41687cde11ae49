// The arcade bookkeeping of a versus match and the platform notices a match raises.
#pragma once

// The players' selections (match kind 0: the entry side; 1: side 0, then side 1). Before a
// two-player match, a joined side whose play has ended starts it again, and a versus game starts
// when none is open.
void bookkeep_match_selection();
// A judged round of a two-player match: both sides' combat counters and the round's event.
void bookkeep_match_events();
// The winner phase of a two-player match: the loser's end, the match marks and the result.
void bookkeep_match_end();
// GAME end: the entry side's streak, the end of its bookkeeping and the backup save.
void bookkeep_entry_end();
// The game in progress goes away: every play and the versus game still open end (the sides'
// statistics are counted as at any end) and the backup records are saved.
void bookkeep_close_plays();

// The reference-counted notices of the platform's six error conditions.
void platform_notices_raise();
void platform_notices_lower();
bool platform_notices_pending();

// Card images: each input is two images (zero-padded to 3904 bytes) behind a byte of block
// counts, put into slot 0 as read, as the working copy and as read back; they go through the
// record check, the classifiers, the checks over the block counts and both round trips between
// the working card and the player and pupil records. After one card -> record -> card pass a
// second pass must change nothing (but the rank points): what the conversion writes it reads back
// unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "arcade/src/card/card_convert.h"
#include "arcade/src/card/card_device.h"
#include "arcade/src/card/pupil_record.h"
#include "arcade/src/match/player_record.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t counts = in.take_u8();
    if (!card_device_open(0)) std::abort();
    uint8_t images[2 * sizeof(CardImage)] = {};
    std::memcpy(images, in.data, in.size < sizeof(images) ? in.size : sizeof(images));
    for (int32_t block = 0; block < 3; ++block) {
        CardImageBlock* b = card_get_block(0, block);
        // Reader data: any count, also one above two.
        b->count = (counts >> (2 * block)) & 3;
        std::memcpy(b->images, images, sizeof(images));
    }
    for (int32_t i = 0; i < 2; ++i) {
        CardImage* image = card_get_image(0, kCardBlockRead, i);
        card_check_image(false, &image->payload);
        card_check_image(true, &image->payload);
        card_classify_header(image);
        card_classify_play_count(image);
        card_classify_flag13(image);
        card_classify_moved(image);
        card_classify_flag14(image);
    }
    card_pending_mismatch(0);
    card_swap_working_blocks(0);
    const int32_t verified = icrw_verify(0);
    if (verified < -1 || verified > 7) std::abort();

    PlayerRecord record;
    PupilRecord pupil;
    card_to_player_record(0, &record);
    card_to_pupil_record(0, &pupil);
    pupil.state = 0;
    player_record_to_card(0, &record);
    pupil_record_to_card(0, &pupil);
    CardRecord first;
    std::memcpy(&first, &card_get_payload(0, kCardBlockWork, 0)->record, sizeof(first));
    if (first.zero_872 != 0) std::abort();

    PlayerRecord again;
    PupilRecord pupil_again;
    card_to_player_record(0, &again);
    card_to_pupil_record(0, &pupil_again);
    pupil_again.state = 0;
    player_record_to_card(0, &again);
    pupil_record_to_card(0, &pupil_again);
    // The rank's points at the very top of its range read back as the rank's floor (the match
    // flow's rank rule), so the rank points and limit are left out of the comparison.
    CardRecord& second = card_get_payload(0, kCardBlockWork, 0)->record;
    second.rank_points = first.rank_points;
    second.rank_limit = first.rank_limit;
    if (std::memcmp(&first, &second, sizeof(first)) != 0) std::abort();
    return 0;
}

// The hooks of an input source that the cabinet does not have; the input hub calls them.
#pragma once

#include <cstdint>

struct InputSourceRecord;

void input_hub_stub_init();
void input_hub_stub_update();
void input_hub_stub_end();
// The source's sets for a player; never any.
bool input_hub_stub_test(InputSourceRecord* record, int32_t player);
// The source's test of a record's option word.
bool input_extra_source_stub(uint32_t option, int32_t player);

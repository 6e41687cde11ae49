// The hooks of the absent extra input source: the input hub calls them and they have nothing to
// do; the button test and the extra-source query answer no.
#include "arcade/src/item/input_hub_stub.h"

void input_hub_stub_init() {}
void input_hub_stub_update() {}
void input_hub_stub_end() {}
bool input_hub_stub_test(InputSourceRecord*, int32_t) { return false; }
bool input_extra_source_stub(uint32_t, int32_t) { return false; }

// The text form of an AI file: "#AIFTEXT", then the learned data of a brain as key/value pairs.
#pragma once

#include <cstdint>

class Properties;
struct AiBrain;

void ai_file_read_text(AiBrain* brain, Properties* properties);
void ai_file_write_text(const AiBrain* brain, Properties* properties);

/*
 * Discards its level, format and arguments unread and returns 0.
 */
#include "port/port_log.h"

int32_t port_log(int32_t, const char*, ...) { return 0; }

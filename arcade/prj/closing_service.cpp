/*
 * Defines the single shared closing service object, which holds no state.
 */
#include "arcade/prj/closing_service.h"

ClosingService g_closing_service;

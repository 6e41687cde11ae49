// The fighter loader "ROB LOAD": keeps the data of both players' fighters in memory.
#pragma once

#include "port/task.h"

class TaskRobLoad : public Task {
public:
    // Opens "ROB LOAD".
    static void start();
    // Clears both players' load requests.
    static void reset_requests();
    // Ends "ROB LOAD" once both loads are done.
    static void end();
};

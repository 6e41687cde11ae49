// The spine of the training mode: "TRAINING_IMPL" walks its select, menu, versus and over steps;
// its versus step runs "TRAINING_MNG", which sets up the training versus, makes the manager of
// the training kind with its pause strategy and runs it until an end code comes back. Also the
// input take record of free training.
#pragma once

#include <cstdint>
#include <memory>

#include "arcade/src/training/trn_ai.h"
#include "port/task.h"

// A training manager: made, run and freed by "TRAINING_MNG" once per versus run.
class TrnCommonMng {
public:
    virtual ~TrnCommonMng() = default;
    virtual void init() = 0;
    // True when the training of this manager has ended; end_code then holds the reason.
    virtual bool ctrl() = 0;
    virtual void dest() = 0;
    virtual void disp() = 0;
    virtual void reset_position() = 0;

    uint8_t suspended = 0;
    int32_t end_code = 0;
};

// Binds a manager to the pause task of its kind.
class IMenuStrategy {
public:
    virtual ~IMenuStrategy() = default;
    virtual bool open(TrnCommonMng* manager) = 0;
    virtual void close() = 0;
    virtual int32_t end_code() = 0;
};

class TrnFreePauseStrategy : public IMenuStrategy {
public:
    bool open(TrnCommonMng* manager) override;
    void close() override;
    int32_t end_code() override;
};

class TrnCmdPauseStrategy : public IMenuStrategy {
public:
    bool open(TrnCommonMng* manager) override;
    void close() override;
    int32_t end_code() override;
};

// One recorded input take: at most 511 runs of at most 65535 frames each.
class TrnRecWork {
public:
    static constexpr int32_t kRuns = 512;
    static constexpr int32_t kMaxRun = 65535;

    TrnRecWork() { reset(); }
    virtual ~TrnRecWork() = default;
    void reset();
    void record(int32_t input);
    // The run at the index; run 0 for an index outside the table.
    const TrnAICsw& entry(int32_t index) const;
    bool holds_take() const { return started && runs[0].frames > 0; }

    uint8_t started = 0;
    int32_t last_input = -1;
    int32_t run_length = 0;
    int32_t run_index = -1;
    TrnAICsw runs[kRuns];  // {input word, repeat count}; a count of -1 ends the take
};

class TrnFreeRecWork : public TrnRecWork {};

class TrnImplInterface : public Task {};

class TrnImplSelect : public TrnImplInterface {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    uint8_t cancelled = 0;
    int32_t chosen_stage = -1;

private:
    uint8_t copied_ = 0;
};

class TrnImplMenu : public TrnImplInterface {
public:
    bool init() override;
    bool ctrl() override { return true; }
};

class TrnImplVs : public TrnImplInterface {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
};

class TrnImplOver : public TrnImplInterface {
public:
    bool ctrl() override;
};

class TaskTrnImpl : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    int32_t kind = 3;
    std::unique_ptr<TrnImplSelect> select_step;
    std::unique_ptr<TrnImplMenu> menu_step;
    std::unique_ptr<TrnImplVs> vs_step;
    std::unique_ptr<TrnImplOver> over_step;
    int32_t first_side = 2;
    int32_t second_side = 2;
    int32_t stage = -1;
    int32_t step = 0;
};

class TaskTrnMng : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    int32_t step = 0;
    std::unique_ptr<TrnCommonMng> manager;
    std::unique_ptr<IMenuStrategy> strategy;
    int32_t end_code = 0;
};

TaskTrnImpl* get_trn_impl_task();
TaskTrnMng* get_trn_mng_task();


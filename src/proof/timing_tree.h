#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "proof/log.h"

namespace kov::proof {

/// Nested, named stopwatches over the phases of a build or a proof. A tree belongs to one thread.
class TimingTree {
public:
    explicit TimingTree(std::string name = "root", LogLevel level = LogLevel::Debug);

    /// Opens a scope inside the innermost open one. It is never less verbose than the scopes around it.
    void push_scope(std::string name, LogLevel level);

    /// Closes the innermost open scope, at last the root; after that neither push nor pop is allowed.
    void pop_scope();

    /// One record for each scope that the log admits, parents first. An open scope reports its time so far.
    void print(const Log& log, std::size_t depth = 0) const;

private:
    using Clock = std::chrono::steady_clock;

    bool is_open() const { return !exit_time_; }
    TimingTree& innermost_open_scope();

    std::string name_;
    LogLevel level_;
    Clock::time_point enter_time_ = Clock::now();
    std::optional<Clock::time_point> exit_time_;
    std::vector<TimingTree> children_;
};

/// Keeps a scope of a tree open for as long as it lives.
class TimingScope {
public:
    TimingScope(TimingTree& tree, std::string name, LogLevel level = LogLevel::Debug) : tree_(tree) {
        tree_.push_scope(std::move(name), level);
    }
    TimingScope(const TimingScope&) = delete;
    TimingScope& operator=(const TimingScope&) = delete;
    ~TimingScope() { tree_.pop_scope(); }

private:
    TimingTree& tree_;
};

/// Runs `step` inside a scope and returns its result.
template <class Step>
auto timed(TimingTree& tree, std::string name, Step&& step) {
    const TimingScope scope(tree, std::move(name));
    return step();
}

}  // namespace kov::proof

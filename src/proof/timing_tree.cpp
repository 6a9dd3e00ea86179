#include "proof/timing_tree.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/panic.h"

namespace kov::proof {

TimingTree::TimingTree(std::string name, LogLevel level) : name_(std::move(name)), level_(level) {}

TimingTree& TimingTree::innermost_open_scope() {
    if (!is_open()) panic("assertion failed: self.is_open()");
    TimingTree* scope = this;
    while (!scope->children_.empty() && scope->children_.back().is_open()) scope = &scope->children_.back();
    return *scope;
}

void TimingTree::push_scope(std::string name, LogLevel level) {
    TimingTree& parent = innermost_open_scope();
    parent.children_.emplace_back(std::move(name), std::max(level, parent.level_));
}

void TimingTree::pop_scope() {
    innermost_open_scope().exit_time_ = Clock::now();
}

void TimingTree::print(const Log& log, std::size_t depth) const {
    if (log.admits(level_)) {
        std::string prefix;
        for (std::size_t i = 0; i < depth; ++i) prefix += "| ";
        const std::chrono::duration<double> elapsed = exit_time_.value_or(Clock::now()) - enter_time_;
        log.sink(level_, "tavrel::util::timing", fmt::format("{}{:.4f}s to {}", prefix, elapsed.count(), name_));
    }
    for (const TimingTree& child : children_) child.print(log, depth + 1);
}

}  // namespace kov::proof

#pragma once

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A benchmark group is a program that defines run_group(). It prints one row for each target, and exits with 1 when
// one is missed. Machines are noisy, so every target is a ratio to a yardstick measured in the same run.

namespace kov::bench {

using benchmark::DoNotOptimize;
using Action = std::function<void()>;

/// Defined by each group.
void run_group();

/// The seconds that one call takes, for an action that cannot be repeated.
double seconds_once(const Action& action);

/// The median seconds of a call. Short actions are timed in batches.
double seconds_per_call(const Action& action, int samples = 21);

/// The peak resident memory in bytes of a fresh copy of this program that only runs the probe of that name.
double peak_memory_of_probe(std::string_view name, const std::vector<std::string>& arguments = {});

/// The seconds that the probe of that name reports from a fresh copy of this program, for the cost of a first call.
double seconds_of_probe(std::string_view name, const std::vector<std::string>& arguments = {});

/// A piece of work for a fresh process. It returns the seconds of what it measures. Define these at namespace scope.
struct Probe {
    Probe(std::string_view name, std::function<double(const std::vector<std::string>& arguments)> work);
};

/// Runs the real `kov` with its output thrown away, and returns the seconds it took. Panics when it fails.
double seconds_of_kov(const std::vector<std::string>& arguments);

enum class Unit { seconds, bytes };

/// A row whose target is: measured / yardstick is at most `limit`.
void report_at_most(std::string_view what, double measured, double yardstick, double limit, Unit unit = Unit::seconds);

/// A row whose target is: yardstick / measured is at least `factor`.
void report_faster_by(std::string_view what, double measured, double yardstick, double factor);

/// A row without a target.
void report(std::string_view what, double measured, double yardstick, Unit unit = Unit::seconds);

}  // namespace kov::bench

#include "harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

#include "base/panic.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace kov::bench {
namespace {

/// A virtual machine's host can take its processors in bursts of up to a tenth of a second, which slow the threads
/// that they meet by half. With samples this long, a burst falls in fewer than half of a row's samples.
constexpr double SHORTEST_SAMPLE_SECONDS = 0.02;
constexpr std::string_view PROBE_OPTION = "--probe";

bool target_missed = false;

auto& probes() {
    static std::map<std::string, std::function<double(const std::vector<std::string>&)>> by_name;
    return by_name;
}

void run_program(std::vector<std::string> command, const Path& output) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t child = 0;
    int status = 0;
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ensure(error == 0 && waitpid(child, &status, 0) == child && status == 0, "a benchmark's child process failed");
}

/// The kernel's own high-water mark. That of getrusage() would start from the parent's.
double peak_memory() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word && word != "VmHWM:") continue;
    double kibibytes = 0;
    status >> kibibytes;
    return kibibytes * 1024;
}

struct ProbeFigures {
    double seconds = 0;
    double peak_memory = 0;
};

ProbeFigures run_probe(std::string_view name, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/proc/self/exe", std::string(PROBE_OPTION), std::string(name)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const test::TempFolder folder;
    run_program(command, folder / "figures");
    ProbeFigures figures;
    std::ifstream(folder / "figures") >> figures.seconds >> figures.peak_memory;
    return figures;
}

std::string quantity_text(double value, Unit unit) {
    if (unit == Unit::bytes) return fmt::format("{:.1f} MB", value / 1e6);
    if (value < 1e-6) return fmt::format("{:.1f} ns", value * 1e9);
    if (value < 1e-3) return fmt::format("{:.1f} us", value * 1e6);
    if (value < 1) return fmt::format("{:.1f} ms", value * 1e3);
    return fmt::format("{:.2f} s", value);
}

void print_row(std::string_view what, double measured, double yardstick, Unit unit, double ratio,
               std::string_view target, bool met) {
    fmt::print("{:<66} {:>10} {:>10} {:>8.3f}  {}{}\n", what, quantity_text(measured, unit),
               quantity_text(yardstick, unit), ratio, target, met ? "" : "  MISSED");
    std::fflush(stdout);
    target_missed |= !met;
}

}  // namespace

double seconds_once(const Action& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double seconds_per_call(const Action& action, int samples) {
    size_t batch = 1;
    const auto run_batch = [&] {
        for (size_t i = 0; i < batch; ++i) action();
    };
    while (seconds_once(run_batch) < SHORTEST_SAMPLE_SECONDS) batch *= 2;

    std::vector<double> times(static_cast<size_t>(samples));
    for (double& time : times) time = seconds_once(run_batch) / static_cast<double>(batch);
    std::ranges::sort(times);
    return times[times.size() / 2];
}

Probe::Probe(std::string_view name, std::function<double(const std::vector<std::string>&)> work) {
    probes().emplace(name, std::move(work));
}

double peak_memory_of_probe(std::string_view name, const std::vector<std::string>& arguments) {
    return run_probe(name, arguments).peak_memory;
}

double seconds_of_probe(std::string_view name, const std::vector<std::string>& arguments) {
    return run_probe(name, arguments).seconds;
}

double seconds_of_kov(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {KOV_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return seconds_once([&] { run_program(command, "/dev/null"); });
}

void report_at_most(std::string_view what, double measured, double yardstick, double limit, Unit unit) {
    const double ratio = measured / yardstick;
    print_row(what, measured, yardstick, unit, ratio, fmt::format("at most {:.3g}", limit), ratio <= limit);
}

void report_faster_by(std::string_view what, double measured, double yardstick, double factor) {
    const double ratio = yardstick / measured;
    print_row(what, measured, yardstick, Unit::seconds, ratio, fmt::format("at least {:.3g}", factor), ratio >= factor);
}

void report(std::string_view what, double measured, double yardstick, Unit unit) {
    print_row(what, measured, yardstick, unit, measured / yardstick, "-", true);
}

}  // namespace kov::bench

int main(int argc, char** argv) {
    using namespace kov::bench;
    kov::platform::prepare_process();
    const auto arguments = kov::platform::process_arguments(argc, argv);
    if (arguments.size() >= 2 && arguments[0] == PROBE_OPTION) {
        const double seconds = probes().at(arguments[1])({arguments.begin() + 2, arguments.end()});
        fmt::print("{} {}\n", seconds, peak_memory());
        return 0;
    }
    run_group();
    return target_missed ? 1 : 0;
}

#pragma once

#include <optional>
#include <utility>

#include "node/governance/schedule.h"
#include "platform/file_lock.h"

namespace kov::node {

/// How either schedule is loaded and changed in its file. An instance names the steps that differ between them.
template <class Schedule>
struct StoredSchedule {
    /// None when there is no file. Called only for a node with a folder.
    Result<std::optional<Schedule>> (*read_checked)(const Governor& node);
    Result<platform::FileLockGuard> (*lock)(const Path& data);
    Result<void> (*save)(const Path& data, const Schedule& schedule);
    /// Puts the pending change in force.
    void (*promote)(Schedule& schedule);

    /// None when there is no file, which spares the caller the cost of this node's id.
    Result<std::optional<Schedule>> load_if_present(const Governor& node) const {
        if (!node.authority.data_dir()) return std::nullopt;
        auto schedule = KOV_TRY(read_checked(node));
        if (!schedule || !is_change_due(*schedule, node.height)) return schedule;
        return KOV_TRY(update(node, [](Schedule&) { return Result<void>{}; }));
    }

    Result<Schedule> load(const Governor& node) const {
        auto stored = KOV_TRY(load_if_present(node));
        return stored ? std::move(*stored) : initial(node);
    }

    /// Applies `change` to the schedule as it now stands on disk, under the file's lock.
    template <class Change>
    Result<Schedule> update(const Governor& node, const Change& change) const {
        const std::optional<Path>& data = node.authority.data_dir();
        if (!data) return fail("no data dir");
        const platform::FileLockGuard held = KOV_TRY(lock(*data));
        auto stored = KOV_TRY(read_checked(node));
        Schedule schedule = stored ? std::move(*stored) : initial(node);
        if (is_change_due(schedule, node.height)) promote(schedule);
        KOV_TRY(change(schedule));
        KOV_TRY(save(*data, schedule));
        return schedule;
    }

    static Schedule initial(const Governor& node) {
        Schedule schedule;
        schedule.authority_id = node.authority.sovereign_id();
        return schedule;
    }
};

}  // namespace kov::node

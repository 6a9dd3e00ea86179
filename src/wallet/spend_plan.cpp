#include "wallet/spend_plan.h"

#include <algorithm>
#include <limits>

#include "base/arithmetic.h"

namespace kov::wallet {
namespace {

/// An unspent note that is large enough to give something and keep its change.
struct Source {
    const WalletNote* note;
    /// What it may still give today.
    std::uint64_t room;
};

using Sources = std::vector<Source>;

enum class Queued { left_out, included };

Sources sources_of(const Purse& purse, Queued queued) {
    Sources sources;
    for (const WalletNote& note : purse.notes) {
        if (note.spent || note.value < 2 || (queued == Queued::left_out && purse.is_queued(note))) continue;
        const std::uint64_t cap = spend::effective_window(note.value, note.cap, purse.day).remaining(purse.rate);
        sources.push_back({&note, std::min(note.value - 1, cap)});
    }
    return sources;
}

/// The smallest note that qualifies, and of equals the first. Null when none does.
const WalletNote* smallest_note(std::span<const Source> sources, const auto& qualifies) {
    const WalletNote* smallest = nullptr;
    for (const Source& source : sources) {
        if (qualifies(source) && (!smallest || source.note->value < smallest->value)) smallest = source.note;
    }
    return smallest;
}

const WalletNote* smallest_covering(const Sources& sources, std::uint64_t amount) {
    return smallest_note(sources, [amount](const Source& source) { return source.note->value > amount; });
}

Result<SpendPlan> plan_single(const Purse& purse, const WalletNote& note, std::uint64_t amount, std::string_view verb) {
    const auto verdict = spend::check_note_cap(note.value, note.cap, purse.rate, purse.day, amount);
    if (!verdict) return fail("this note cannot {} that much today: {}", verb, verdict.error().debug_text());
    return SpendPlan{{&note, amount}};
}

struct Drawn {
    SpendPlan plan;
    std::uint64_t missing;
};

/// Empties the roomiest notes first, and takes the last of the amount from the smallest note that has room for it.
Drawn draw(Sources sources, std::uint64_t amount) {
    std::ranges::stable_sort(sources, [](const Source& a, const Source& b) {
        return a.room != b.room ? a.room > b.room : a.note->value < b.note->value;
    });
    Drawn drawn{{}, amount};
    for (std::span<const Source> rest = sources; drawn.missing > 0 && !rest.empty() && rest.front().room > 0;
         rest = rest.subspan(1)) {
        const std::uint64_t chunk = std::min(drawn.missing, rest.front().room);
        const auto has_room = [chunk](const Source& source) { return source.room >= chunk; };
        drawn.plan.push_back({chunk == drawn.missing ? smallest_note(rest, has_room) : rest.front().note, chunk});
        drawn.missing -= chunk;
    }
    return drawn;
}

std::unexpected<Error> only_queued_notes_serve() {
    return fail("nullifier conflict");
}

Result<SpendPlan> plan_sweep(const Purse& purse, std::uint64_t limit, std::string_view verb) {
    SpendPlan plan = draw(sources_of(purse, Queued::left_out), limit).plan;
    plan.resize(std::min(plan.size(), purse.queue_room));
    if (plan.size() > MAX_SWEEP_ROUNDS) return fail("{} --all safety stop after {} rounds", verb, MAX_SWEEP_ROUNDS + 1);
    return plan;
}

}  // namespace

Result<void> check_send_amount(const Purse& purse, std::uint64_t amount) {
    const std::uint64_t balance = holdings_of(purse.notes).balance;
    if (amount == 0) return fail("value must be >= 1");
    if (amount > balance) return fail("amount {} exceeds wallet balance {}", amount, balance);
    if (amount == balance) return fail("amount {} would empty the note. A little has to stay.", amount);
    if (amount > purse.rail_left) {
        return fail(
            "peer rail allowance left today is {} (want {}). Burn/transfer a smaller amount, or wait for the next day "
            "index.",
            purse.rail_left, amount);
    }
    return {};
}

Result<SpendPlan> plan_send(const Purse& purse, std::uint64_t amount) {
    const Sources free = sources_of(purse, Queued::left_out);
    if (const WalletNote* note = smallest_covering(free, amount)) return plan_single(purse, *note, amount, "send");

    Drawn chunks = draw(free, amount);
    if (const std::size_t limit = std::min(MAX_SEND_CHUNKS, purse.queue_room); chunks.plan.size() > limit) {
        return fail("send chunk limit ({}). Consolidate notes or send a smaller amount.", limit);
    }
    if (chunks.missing == 0) return std::move(chunks.plan);

    const Sources all = sources_of(purse, Queued::included);
    if (smallest_covering(all, amount) || draw(all, amount).missing == 0) return only_queued_notes_serve();
    if (chunks.plan.size() == free.size()) return fail("no spendable notes left (sent 0 of {})", amount);
    return fail("cannot form another send chunk (sent 0 of {})", amount);
}

Result<SpendPlan> plan_burn(const Purse& purse, std::uint64_t amount) {
    if (const WalletNote* note = smallest_covering(sources_of(purse, Queued::left_out), amount)) {
        return plan_single(purse, *note, amount, "burn");
    }
    if (smallest_covering(sources_of(purse, Queued::included), amount)) return only_queued_notes_serve();
    return fail("no unspent note covering {} (balance={}). Faucet more or receive a larger note.",
                saturating_add(amount, 1), holdings_of(purse.notes).balance);
}

Result<SpendPlan> plan_send_all(const Purse& purse) {
    return plan_sweep(purse, purse.rail_left, "send");
}

Result<SpendPlan> plan_burn_all(const Purse& purse) {
    return plan_sweep(purse, std::numeric_limits<std::uint64_t>::max(), "burn");
}

}  // namespace kov::wallet

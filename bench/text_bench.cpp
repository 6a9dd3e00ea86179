#include "base/parallel.h"
#include "mined_folder.h"
#include "node/text_batch.h"
#include "node/text_bodies.h"
#include "node/text_queue.h"
#include "node/text_removal.h"
#include "platform/random.h"
#include "wallet/text/inbox.h"
#include "wallet/text/send.h"
#include "yardsticks.h"

namespace kov::bench {
namespace {

using test::must;

constexpr std::uint64_t CHAIN_BLOCKS = 100;
constexpr std::size_t FOREIGN_TEXTS = 512;
constexpr std::size_t FEW_TEXTS = 1'000;
constexpr std::size_t MANY_TEXTS = 10'000;
constexpr std::uint64_t KEEP_SECS = 3'600;

void send_one_line() {
    const MinedFolder folder(CHAIN_BLOCKS);
    const double seconds = median_of(
        [&] { return folder.run("miner", {"text", "--to", folder.other().payment_address, "--text", "hello"}); });
    report_at_most("wallet text on 100 blocks, against Argon2id", seconds, one_argon2(), 5);
}

void read_foreign_texts() {
    const test::TempFolder folder;
    node::NodeState node = must(node::open_node_in_folder(folder.path()));
    const wallet::TextMessage message{.return_address = test::miner_wallet().payment_address, .text = "hello"};
    std::vector<types::SealedText> texts(FOREIGN_TEXTS);
    parallel_for(texts.size(), [&](std::size_t index) {
        texts[index] = must(wallet::seal_text(message, test::miner_address(), KEEP_SECS)).text;
    });
    must(wallet::post_texts(node, std::move(texts)));
    const std::vector<types::SealedText> entries = node::collect_chain_texts(node);
    ensure(entries.size() == FOREIGN_TEXTS, "not every text was sealed");

    const auto bystander = wallet::throwaway_wallet_keys();
    const auto per_text = [&](std::size_t threads, const Action& action) {
        const WorkerLimit limit(threads);
        return seconds_per_call(action, SAMPLES) / FOREIGN_TEXTS;
    };
    const Action load = [&] {
        for (const types::SealedText& entry : entries) DoNotOptimize(node.text_store().load_body(entry.bind));
    };
    const Action read = [&] { wallet::read_texts(node, bystander, entries, [](const auto&, const auto*) {}); };
    const double one_thread = per_text(1, read);
    report_at_most("inbox, another's text less loading its body, against X25519", one_thread - per_text(1, load),
                   sodium_x25519(), 12);
    report("inbox, another's text, all cores against one", per_text(worker_count(), read), one_thread);
}

/// Seconds for each text.
struct LifeCosts {
    double queue = 0;
    double seal = 0;
    double expire = 0;
};

/// The texts are as small as a chat cell, so that what grows with their number is not hidden by their bytes.
LifeCosts live_and_expire(std::size_t count) {
    const test::TempFolder folder;
    test::make_chain(folder.path(), {});
    node::NodeState node = must(node::open_node_in_folder(folder.path()));
    std::vector<types::SealedText> texts(count);
    for (types::SealedText& text : texts) {
        text.enc.ciphertext = to_bytes(platform::random_array<wallet::CELL_BYTES>());
        platform::random_fill(text.bind);
        platform::random_fill(text.drop_commit);
        text.expires_at = KEEP_SECS;
        types::stamp_sealed_text(text);
    }

    const UnixTime now = platform::unix_now();
    const auto per_text = [&](const Action& action) { return seconds_once(action) / static_cast<double>(count); };
    return {
        per_text([&] { must(node::queue_pending_texts(node, std::move(texts), now)); }),
        per_text(
            [&] { ensure(must(node::stamp_pending_texts(node, wallet::make_decoy_text)).taken == count, "left"); }),
        per_text([&] { ensure(must(node::prune_expired_texts(node, now + KEEP_SECS)) == count, "kept"); }),
    };
}

}  // namespace

void run_group() {
    send_one_line();
    read_foreign_texts();
    const LifeCosts few = live_and_expire(FEW_TEXTS);
    const LifeCosts many = live_and_expire(MANY_TEXTS);
    report_at_most("queue a text, of 10,000 against of 1,000", many.queue, few.queue, 1.5);
    report_at_most("seal a text, of 10,000 against of 1,000", many.seal, few.seal, 1.5);
    report_at_most("expire a text, of 10,000 against of 1,000", many.expire, few.expire, 1.5);
}

}  // namespace kov::bench

#include "base/hex.h"
#include "base/json/value.h"
#include "cli/commands/commands.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "node/governance/sealer_files.h"
#include "node/governance/sealer_offers.h"
#include "node/node_error.h"
#include "node/node_files.h"
#include "platform/whole_file.h"

namespace kov::cli {
namespace {

using node::as_consensus;

constexpr Option<std::optional<Path>> OFFER_TO_WRITE{.name = "file", .help = "Where to write the offer"};
constexpr Option<std::string> ADDRESS{.name = "address",
                                      .help = "Receive address that collects this host's share of each mined block"};
constexpr Option<Path> OFFER_TO_READ{.name = "file", .help = "The offer that the new sealer wrote"};
constexpr Option<uint8_t> THRESHOLD{.name = "k", .help = "How many shares it takes to rebuild the seed"};
constexpr Option<uint8_t> SHARE_COUNT{.name = "n", .help = "How many shares to make"};
constexpr Option<Path> SHARE_FOLDER{.name = "dir", .help = "Folder for the share files"};
constexpr Option<std::vector<Path>> SHARE_FILES{.name = "files", .help = "The share files", .form = Form::NamedOrPlain};

Result<void> sealer_list(const Invocation& call) {
    const node::NodeState node = KOV_TRY(open_node(call.data));
    json::Array live;
    for (const node::LiveSealer& sealer : node.view.sealers().live()) {
        live.push_back(json::Object{{"id", to_hex(sealer.sovereign_id)}, {"payout", to_hex(sealer.payout_owner)}});
    }
    print_line(json::to_compact(json::Object{
        {"live", live},
        {"max", node::MAX_SEALERS},
        {"this", to_hex(node.authority.sovereign_id())},
    }));
    return {};
}

Result<void> sealer_offer(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    const auto offer = KOV_TRY(as_consensus(node::make_sealer_offer(node.authority, node.view, call[ADDRESS])));
    const std::string text = node::sealer_offer_text(offer);
    if (const std::optional<Path> file = call[OFFER_TO_WRITE]) {
        auto written = KOV_TRY(platform::File::open(*file, platform::File::Mode::create));
        KOV_TRY(written.write_at(0, bytes_of(text)));
        print_line("wrote {}", path_text(*file));
    } else {
        print_line(text);
    }
    return {};
}

Result<void> sealer_add(const Invocation& call) {
    const std::string text = KOV_TRY(platform::read_text_file(call[OFFER_TO_READ]));
    const types::SealerAdd offer = KOV_TRY(node::parse_sealer_offer(text));
    node::NodeState node = KOV_TRY(open_node(call.data));
    KOV_TRY(node::change_pending_sealers(node, [&](std::vector<types::SealerAdd>& queue) {
        return as_consensus(node::queue_sealer_join(queue, offer, node.view.sealers()));
    }));
    print_line("queued; the next stamp from this sealer admits them");
    return {};
}

Result<void> sealer_shares(const Invocation& call) {
    const node::NodeState node = KOV_TRY(open_node(call.data));
    const SecretBytes seed = KOV_TRY(as_consensus(node.authority.read_restore_seed()));
    const auto shares = KOV_TRY(as_consensus(crypto::shamir_split(seed, call[THRESHOLD], call[SHARE_COUNT])));
    KOV_TRY(platform::create_directories(call[SHARE_FOLDER]));
    for (const crypto::ShamirShare& share : shares) {
        const Path file = KOV_TRY(node::write_share_file(call[SHARE_FOLDER], share));
        print_line("wrote {}", path_text(file));
    }
    print_line("give each file to a different host. one file is not the seed");
    return {};
}

Result<void> sealer_combine(const Invocation& call) {
    const std::vector<Path> files = call[SHARE_FILES];
    if (files.size() < 2) return fail("need at least two share files");
    std::vector<crypto::ShamirShare> shares;
    shares.reserve(files.size());
    for (const Path& file : files) shares.push_back(KOV_TRY(node::read_share_file(file)));
    const SecretBytes seed = KOV_TRY(crypto::shamir_combine(shares));

    node::NodeState node = KOV_TRY(open_node(call.data));
    KOV_TRY(as_consensus(node.authority.install_restored_slh_seed(seed, node.view)));
    print_line("SLH restored. the next stamp from this machine uses SLH and retires XMSS for that id");
    return {};
}

}  // namespace

Command sealer_command() {
    return {
        .name = "sealer",
        .about = "Live stamp keys. Any listed sealer can stamp. Do not copy authority.json",
        .subcommands =
            {
                {.name = "list", .about = "Print live sealer ids and this machine's offer", .run = sealer_list},
                {.name = "offer",
                 .about = "Write this machine's public stamp keys. Another live sealer runs add",
                 .options = {OFFER_TO_WRITE, ADDRESS},
                 .run = sealer_offer},
                {.name = "add",
                 .about = "Queue a new sealer. The next block this machine stamps admits them",
                 .options = {OFFER_TO_READ},
                 .run = sealer_add},
                {.name = "shares",
                 .about =
                     "Split this machine's SLH restore seed. Give each file to a different host. Never the XMSS file",
                 .options = {THRESHOLD, SHARE_COUNT, SHARE_FOLDER},
                 .run = sealer_shares},
                {.name = "combine",
                 .about =
                     "Rebuild the SLH seed from share files. Next stamp from this machine uses SLH and retires XMSS",
                 .options = {SHARE_FILES},
                 .run = sealer_combine},
            },
    };
}

}  // namespace kov::cli

#pragma once

#include "base/json/json.h"
#include "node/governance/schedule.h"
#include "platform/whole_file.h"
#include "support/blocks.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "vault/node_secrets.h"

namespace kov::test {

/// A data folder with the keys of sealer(number), whose signing trees the process then builds only once.
struct Machine {
    explicit Machine(std::uint8_t number) {
        must(vault::store_node_secret(folder.path(), vault::AUTHORITY_XMSS, filled_with(number)));
        must(vault::store_node_secret(folder.path(), vault::AUTHORITY_SLH, Bytes(crypto::SLH_SEED_BYTES, number)));
        types::AuthorityDisk record;
        record.slh_pk = to_bytes(sealer(number).slh_pk());
        write(record);
    }

    node::Authority open(const node::ChainView& chain = {}) const {
        return must(node::Authority::open(folder.path(), chain));
    }

    Path file() const { return folder / "authority.json"; }
    types::AuthorityDisk read() const {
        return must(json::parse<types::AuthorityDisk>(must(platform::read_text_file(file()))));
    }
    void write(const types::AuthorityDisk& record) const {
        must(platform::write_file_atomic(file(), json::to_compact(record)));
    }

    TempFolder folder;
};

/// Sealer 1 founded it without a payout, and added sealer 2.
inline node::ChainView chain_of_two_sealers() {
    node::ChainView chain;
    extend(chain, next_text_block(chain), sealer(1));
    types::Block second = next_text_block(chain);
    second.sealer_adds = {sealer(2).offer()};
    extend(chain, second, sealer(1));
    return chain;
}

}  // namespace kov::test

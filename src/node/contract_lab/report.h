#pragma once

#include <string>
#include <vector>

#include "base/json/declare.h"
#include "platform/clock.h"

namespace kov::node {

struct LabCase {
    std::string name;
    bool ok = false;
    /// What happened; for a refused block, the contract's own words.
    std::string detail;
};

/// One run of the contract lab.
struct LabReport {
    /// Whether every case is.
    bool ok = false;
    /// When the run ended.
    UnixTime at = 0;
    std::string coin = "KOV";
    std::string name = "Kovanel Coin";
    std::string note =
        "Live admit contract on this machine. Not an audit. Amounts and names stay off the public payment.";
    std::string spend_honest = "Hash seals and three-lock notes are the quantum path. KOS3 spend is not quantum-safe.";
    std::vector<LabCase> cases{};
};

KOV_JSON_DECLARE(LabCase);
KOV_JSON_DECLARE(LabReport);

}  // namespace kov::node

#include "node/contract_lab/report.h"

#include "base/json/record.h"

namespace kov::node {

KOV_JSON_RECORD(LabCase, KOV_FIELD(name), KOV_FIELD(ok), KOV_FIELD(detail));
KOV_JSON_RECORD(LabReport, KOV_FIELD(ok), KOV_FIELD(at), KOV_FIELD(coin), KOV_FIELD(name), KOV_FIELD(note),
                KOV_FIELD(spend_honest), KOV_FIELD(cases));

}  // namespace kov::node

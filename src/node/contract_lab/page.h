#pragma once

#include <string>

#include "node/contract_lab/report.h"

namespace kov::node {

/// A whole HTML document that loads nothing else. Every text of the report is escaped.
std::string render_lab_page(const LabReport& report);

}  // namespace kov::node

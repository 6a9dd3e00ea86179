#pragma once

namespace kov::platform {

/// Shows "Something arrived." on the desktop for a moment, and never what it was. It does not wait, and does nothing
/// on a machine that has no means to show it.
void show_arrival_notice();

}  // namespace kov::platform

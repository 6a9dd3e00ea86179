#include "platform/notification.h"

#include "platform/process.h"

namespace kov::platform {

void show_arrival_notice() {
    const std::string arguments[] = {"Something arrived."};
    ignore_failure(start_program("notify-send", arguments));
}

}  // namespace kov::platform

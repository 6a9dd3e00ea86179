#include <gmock/gmock.h>

#include "platform/process.h"

int main(int argc, char** argv) {
    kov::platform::prepare_process();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

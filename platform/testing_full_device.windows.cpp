/*
 * Leaves path_ empty and directory_ unset, so no directory is created.
 */
#include "platform/testing_full_device.h"

namespace golden::testing_support {

FullDevice::FullDevice() = default;

}  // namespace golden::testing_support

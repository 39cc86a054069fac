#include "platform/QuietDriveErrors.h"

namespace kalmo {

// A drive without a medium simply fails here: there is no dialog to keep away.
QuietDriveErrors::QuietDriveErrors() = default;
QuietDriveErrors::~QuietDriveErrors() = default;

} // namespace kalmo

#pragma once

namespace kalmo {

// While it lives, the calling thread's calls on a drive without a medium (an empty card reader) fail at once
// instead of asking the user in a dialog (Windows); elsewhere it does nothing.
class QuietDriveErrors {
public:
    QuietDriveErrors();
    ~QuietDriveErrors();
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

private:
    [[maybe_unused]] unsigned long m_previous = 0; // the mode to go back to (Windows)
};

} // namespace kalmo

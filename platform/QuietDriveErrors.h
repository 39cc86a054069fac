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
    unsigned long m_previous = 0;
};

} // namespace kalmo

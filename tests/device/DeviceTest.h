#pragma once

#include "tests/support/Standin.h"

#include <gtest/gtest.h>

namespace kalmo::test {

// A test against the stand-in handheld in a fresh folder, without faults. At the end nothing may be held: no
// open file, no find array, no connection.
class DeviceTest : public testing::Test {
protected:
    DeviceTest() {
        m_standin.SetDeviceRoot(m_device.Root());
        m_standin.SetFaults("");
        m_standin.ResetRecord();
    }

    void TearDown() override { ExpectNothingHeld(); }

    void ExpectNothingHeld() {
        EXPECT_EQ(m_standin.OpenFiles(), 0) << "a file handle was not closed";
        EXPECT_EQ(m_standin.OpenBuffers(), 0) << "a find array was not released";
        EXPECT_FALSE(m_standin.ConnectionOpen()) << "a connection was not ended";
    }

    DeviceFolder m_device;
    Standin m_standin;
};

} // namespace kalmo::test

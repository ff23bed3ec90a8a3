#pragma once
// Two emulated units behind the emulated connection, on a fake clock.
#include <gtest/gtest.h>

#include "device/link/device_commands.h"
#include "platform/core/fake_clock.h"
#include "tests/device/link/emulated_connection.h"
#include "tests/support/emulator/unit_emulator.h"

namespace DeviceLinkTest {

class DeviceCommandsTest : public ::testing::Test {
protected:
    template <class T>
    T Run(const platform::Task<T>& task, int64_t maxMs = 120000) {
        EXPECT_TRUE(clock.RunUntil(task, maxMs)) << "the call did not complete";
        completedAtMs = clock.NowMs();
        return task.Result();
    }

    // The frame as the units receive it: unit byte, opcode, length, payload, sum.
    static Bytes Frame(uint8_t unit, uint8_t opcode, const Bytes& payload = {}) {
        // Byte by byte: GCC 12 at -O2 misreads a range insert into a braced vector (-Warray-bounds).
        Bytes out;
        out.reserve(payload.size() + 4);
        out.push_back(unit);
        out.push_back(opcode);
        out.push_back(static_cast<uint8_t>(payload.size()));
        unsigned sum = opcode + static_cast<unsigned>(payload.size());
        for (uint8_t b : payload) {
            out.push_back(b);
            sum += b;
        }
        out.push_back(static_cast<uint8_t>(sum & 0xFF));
        return out;
    }

    // Rewrites the status byte of a whole one-notification reply and fixes its sum.
    static void SetStatus(Bytes& reply, uint8_t status) {
        reply.front() = status;
        unsigned sum = 0;
        for (size_t i = 0; i + 1 < reply.size(); ++i) sum += reply[i];
        reply.back() = static_cast<uint8_t>(sum & 0xFF);
    }

    platform::FakeClock clock;
    Emulator::UnitEmulator aomUnit{Emulator::EmulatedUnitType::Aom};
    Emulator::UnitEmulator aosUnit{Emulator::EmulatedUnitType::Aos};
    EmulatedConnection link{aomUnit, aosUnit};
    DeviceLink::ScopedConnectionService installed{link};
    TestUnit aom{AoDeviceType::Aom};
    TestUnit aos{AoDeviceType::Aos};
    int64_t completedAtMs = 0;
};

}  // namespace DeviceLinkTest

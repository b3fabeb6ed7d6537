#pragma once
// Simulated modems "100", "200" and "300" and the modem list that names them, with line
// timings short enough for tests.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "modem_exchange.h"
#include "platform/modem/tapi_line.h"
#include "temp_dir.h"

inline ModemTimings FastTimings() {
    ModemTimings t;
    t.escapeGuardMs = 50;
    t.dtrDropMs = 20;
    t.dialReplyMs = 5000;
    t.link.resendMs = 1000;
    return t;
}

// Polls `done` every 5 ms for at most `ms`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 5) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class ModemFixture {
public:
    ModemFixture() {
        for (const char* n : {"100", "200", "300"}) exchange.AddModem(n);
        exchange.SetRingIntervalMs(20);
        LinkQuality fast;
        fast.bytesPerSecond = 0;
        exchange.SetQuality(fast);
        setenv("KOVA_MODEM_LIST", exchange.WriteModemList(dir.path()).c_str(), 1);
    }
    ~ModemFixture() { unsetenv("KOVA_MODEM_LIST"); }

    // `server` answers on modem 100 after two rings; `client` dials it from modem 200.
    void Connect(CTapiLine& server, CTapiLine& client) {
        ASSERT_EQ(server.OpenByName("100 modem", 0, 0, plat::kMediaData), 1);
        ASSERT_EQ(server.SetAutoAnswer(2), 1);
        ASSERT_EQ(client.OpenByName("200 modem", 2, 3, plat::kMediaData), 1);
        ASSERT_EQ(client.Dial("100", plat::kMediaData), 1);
        ASSERT_TRUE(client.IsConnected());
        ASSERT_TRUE(WaitUntil([&] { return server.IsConnected(); }));
    }

    kova_test::TempDir dir;
    ModemExchange exchange;
};

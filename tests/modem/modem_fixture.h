#pragma once
// Simulated modems "100", "200" and "300" and the modem list that names them, with line
// timings short enough for tests.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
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

    // Lists this modem as one whose cable carries the modem signals (the others stay listed
    // without them). Its pseudo terminal has none, so it never reports a lost carrier.
    void ListWithSignals(const std::string& number) {
        const std::string path = std::getenv("KOVA_MODEM_LIST");
        std::string list = kova_test::ReadWholeFile(path);
        const size_t line = list.find(number + " modem = ");
        ASSERT_NE(line, std::string::npos);
        const size_t word = list.find(" nosignals", line);
        ASSERT_LT(word, list.find('\n', line));
        list.erase(word, 10);
        ASSERT_TRUE(kova_test::WriteWholeFile(path, list));
    }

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

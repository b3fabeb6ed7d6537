/*
 * Tests that turn service-class answers into media modes, that fill in the modes of modem list
 * entries by asking the modems, and that give up on a terminal that never answers. The list test
 * writes its own list file and points KOVA_MODEM_LIST at it, as ModemFixture does.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "modem_fixture.h"
#include "platform/modem/modem_probe.h"

using namespace plat;

TEST(ModemProbe, ReadsMediaModesFromTheServiceClasses) {
    // The expected modes follow class 0 for data and class 8 for voice, whether listed or inside a
    // range. So "(1-7)", which covers neither, gives 0, and so does an empty answer.
    const std::pair<const char*, int> cases[] = {
        {"0,1,8", kMediaData | kMediaVoice},
        {"(0-2,8)", kMediaData | kMediaVoice},
        {"0,1,2", kMediaData},
        {"+FCLASS: (0,1,1.0)", kMediaData},
        {"8", kMediaVoice},
        {"(1-7)", 0},
        {"", 0},
    };
    for (const auto& [answer, modes] : cases) EXPECT_EQ(MediaModesFromClasses(answer), modes) << answer;
}

// Entries without media modes are asked; entries that name them, and modems whose line is
// open, are left alone.
TEST(ModemProbe, FillsInTheModesAListEntryLeavesOut) {
    struct Case {
        const char* classes;
        int modes;
    };
    for (const Case c : {Case{"0,1,8", kMediaData | kMediaVoice}, Case{"0,1", kMediaData}}) {
        SCOPED_TRACE(c.classes);
        kova_test::TempDir dir;
        ModemExchange exchange;
        const std::string open = exchange.AddModem("100");
        const std::string named = exchange.AddModem("200");
        const std::string unnamed = exchange.AddModem("300");
        exchange.SetClasses("300", c.classes);
        const std::string list = dir.file("modems.conf");
        // Busy and Ask me carry no mode word; Named names data. Only modem 300 was given classes
        // to report.
        std::ofstream(list) << "Busy = " << open << " nosignals\nNamed = " << named << " data nosignals\nAsk me = "
                            << unnamed << " nosignals\n";
        setenv("KOVA_MODEM_LIST", list.c_str(), 1);

        CTapiLine inUse(FastTimings());
        // Holding Busy open means the probe has to skip it while it is in use.
        ASSERT_EQ(inUse.OpenByName("Busy", 0, 0, 0), 1);
        std::vector<std::string> voice;
        EnumTapiDevices(voice, kMediaVoice);
        EXPECT_TRUE(voice.empty());

        ProbeModemList(2000);
        EXPECT_EQ(exchange.CountCommands("100", "ATI"), 0);
        EXPECT_EQ(exchange.CountCommands("200", "ATI"), 0);
        // Only the unnamed entry is asked, with ATI first and then AT+FCLASS=?.
        EXPECT_EQ(exchange.Commands("300"), (std::vector<std::string>{"ATI", "AT+FCLASS=?"}));
        std::map<std::string, int> modes;
        for (const ModemDevice& d : ReadModemList()) modes[d.name] = d.mediaModes;
        // Busy keeps 0 because it was never asked, and Named keeps the mode its line names.
        EXPECT_EQ(modes, (std::map<std::string, int>{{"Ask me", c.modes}, {"Busy", 0}, {"Named", kMediaData}}));
        CTapiLine data(FastTimings());
        EXPECT_EQ(data.OpenByName("Ask me", 0, 0, kMediaData), 1);

        // Sets the stored modes of the probed modem back to 0 and drops the variable, so the
        // second case starts out unprobed like the first.
        RememberMediaModes(unnamed, 0);
        unsetenv("KOVA_MODEM_LIST");
    }
}

TEST(ModemProbe, AModemThatDoesNotAnswerIsLeftAsItIs) {
    // A terminal nobody answers on.
    ModemDevice silent{"Silent", "", 0, true};
    int master = -1, slave = -1;
    char name[256] = {};
    // Nothing ever reads or writes the master end, so the slave end named in the device never
    // replies.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    silent.path = name;
    std::string identity;
    EXPECT_EQ(ProbeModem(silent, 100, &identity), -1);
    close(master);
    close(slave);
}

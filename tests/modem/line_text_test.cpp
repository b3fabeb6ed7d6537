/*
 * Tests the modem layer's text handling. It checks that dial numbers become AT dial commands only
 * when every character is allowed, and that verbal result lines map to call events. It also checks
 * parsing of the modem list file, filtering of listed devices by media bits, and where the list
 * file is found by default. Building the command and validating the number are checked together,
 * so the two must agree for every input.
 */
#include <gtest/gtest.h>

#include "platform/modem/dial_string.h"
#include "platform/modem/modem_devices.h"
#include "platform/modem/result_codes.h"
#include "scoped_env.h"

using namespace plat;

TEST(DialString, OnlyDiallingCharactersReachTheModem) {
    struct Case {
        std::string number;
        bool voice;
        std::string command;  // "" = refused
    };
    // The allowed characters are digits, comma, space, * # + ! @ $, the upper-case letters A to D,
    // and W, P and T. Anything else, including ';', CR, '&', '-', lower case and NUL, refuses the
    // whole number.
    const Case cases[] = {
        {"0123456789", false, "ATD0123456789"},
        {"9,,555 1234", false, "ATD9,,555 1234"},
        {"*31#0800W123P4T!@$ABCD+", false, "ATD*31#0800W123P4T!@$ABCD+"},
        {"5551234", true, "ATD5551234;"},
        {std::string(60, '1'), false, "ATD" + std::string(60, '1')},
        {std::string(61, '1'), false, ""},
        {"", false, ""},
        {"555;H", false, ""},           // a second command
        {"555\rATH", false, ""},        // a new command line
        {"555;", true, ""},             // the layer adds ';' itself
        {"5551234&F", false, ""},
        {"5551234a", false, ""},        // lower case is not a tone digit here
        {std::string("55\0" "5", 4), false, ""},
        {"555-1234", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildDialCommand(c.number, c.voice), c.command) << c.number;
        // A refused number gives an empty command, so IsValidDialString must be false exactly when
        // the command is empty.
        EXPECT_EQ(IsValidDialString(c.number), !c.command.empty()) << c.number;
    }
}

TEST(ModemResults, VerbalCodesBecomeCallEvents) {
    // Surrounding spaces are ignored. CONNECT may be followed by a space and a rate, but CONNECTED
    // is another word and gives None.
    const std::pair<const char*, ModemResult> cases[] = {
        {"OK", ModemResult::Ok},
        {"RING", ModemResult::Ring},
        {"CONNECT", ModemResult::Connect},
        {"CONNECT 9600/ARQ", ModemResult::Connect},
        {"  CONNECT 33600 ", ModemResult::Connect},
        {"CONNECTED", ModemResult::None},
        {"NO CARRIER", ModemResult::NoCarrier},
        {"BUSY", ModemResult::Busy},
        {"NO ANSWER", ModemResult::NoAnswer},
        {"NO DIALTONE", ModemResult::NoDialtone},
        {"NO DIAL TONE", ModemResult::NoDialtone},
        {"ERROR", ModemResult::Error},
        {"VCON", ModemResult::VoiceConnect},
        {"ATA", ModemResult::None},
        {"", ModemResult::None},
    };
    // Lines that match no code, including an echoed command and an empty line, give None.
    for (const auto& [line, result] : cases) EXPECT_EQ(ParseModemResult(line), result) << line;
    EXPECT_TRUE(EndsCall(ModemResult::Busy));
    EXPECT_FALSE(EndsCall(ModemResult::Ring));
}

TEST(ModemList, ReadsNamesPathsAndModesAndSkipsBadLines) {
    std::vector<std::string> problems;
    // Each line has the form name = absolute path followed by mode words. A name may contain
    // spaces and a trailing CR is ignored. Comment and blank lines are skipped without a problem
    // being recorded.
    const auto list = ParseModemList(
        "# modems\n"
        "Office modem = /dev/ttyUSB0 data voice\n"
        "\n"
        "Spare = /dev/ttyS1 data nosignals\r\n"
        "no path =\n"
        "relative = ttyS2 data\n"
        "odd = /dev/ttyS3 fax\n"
        "missing equals /dev/ttyS4\n",
        &problems);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Office modem");
    EXPECT_EQ(list[0].path, "/dev/ttyUSB0");
    EXPECT_EQ(list[0].mediaModes, kMediaData | kMediaVoice);
    EXPECT_FALSE(list[0].noSignals);
    EXPECT_EQ(list[1].name, "Spare");
    EXPECT_EQ(list[1].mediaModes, kMediaData);
    EXPECT_TRUE(list[1].noSignals);
    // Four lines are reported: one with no path, one with a relative path, one with an unknown
    // mode word and one without '='.
    EXPECT_EQ(problems.size(), 4u);
}

TEST(ModemList, EnumeratesByMediaMask) {
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/modems-enum.conf";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("A = /dev/null data\nB = /dev/null data voice\nC = /dev/null voice\n", f);
    fclose(f);
    setenv("KOVA_MODEM_LIST", path.c_str(), 1);
    std::vector<std::string> all, voice, data;
    // A mask of 0 lists every device. Any other mask lists the devices that have any of its bits,
    // in file order.
    EnumTapiDevices(all, 0);
    EnumTapiDevices(voice, kMediaVoice);
    EnumTapiDevices(data, kMediaData);
    unsetenv("KOVA_MODEM_LIST");
    EXPECT_EQ(all, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(voice, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(data, (std::vector<std::string>{"A", "B"}));
}

// Without KOVA_MODEM_LIST the list lies in the user's configuration folder; a relative
// XDG_CONFIG_HOME names no folder and the one in the home folder is taken.
TEST(ModemList, DefaultPathIsInTheUsersConfigFolder) {
    ScopedEnv list("KOVA_MODEM_LIST", nullptr);
    ScopedEnv home("HOME", "/home/u");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        // An absolute XDG_CONFIG_HOME is used directly, with kova/modems.conf added to it.
        EXPECT_EQ(ModemListPath(), "/cfg/kova/modems.conf");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", "relative");
        EXPECT_EQ(ModemListPath(), "/home/u/.config/kova/modems.conf");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv noHome("HOME", nullptr);
        EXPECT_EQ(ModemListPath(), "") << "no folder is no list, not one under the root";
    }
}

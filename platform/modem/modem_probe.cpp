/*
 * Probes modems at start-up to learn which media modes they carry. ProbeModemList walks
 * ReadModemList and skips entries that already have modes. For each remaining entry it opens the
 * serial line and sends ATI, then AT+FCLASS=?, through Ask. It then stores the modes with
 * RememberMediaModes. Ask writes one command and splits the reply into lines until OK, ERROR or
 * the time limit. StartModemProbe runs the list probe once on its own thread under g_probeLock,
 * and JoinModemProbe waits for that thread.
 */
#include "platform/modem/modem_probe.h"

#include <poll.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/tick.h"
#include "platform/modem/number_ranges.h"
#include "platform/modem/result_codes.h"
#include "platform/modem/serial_line.h"

namespace plat {
namespace {

// Guards g_probeStarted and g_probeThread, so Start and Join never race on the thread object.
std::mutex g_probeLock;
std::thread g_probeThread;
// Set once and never cleared, so a second StartModemProbe does nothing even after the thread was
// joined.
bool g_probeStarted = false;

// Sends a command and gathers the lines before its final result; false without one.
bool Ask(SerialLine& line, const std::string& command, uint32_t answerMs, std::vector<std::string>* lines,
         ModemResult* result) {
    if (!line.WriteText(command + "\r", answerMs, nullptr)) return false;
    std::string text;
    const Tick start = TickCount();
    for (;;) {
        // answerMs bounds the whole reply, counted from after the write, not each read.
        const uint32_t waited = TicksSince(TickCount(), start);
        if (waited >= answerMs) return false;
        pollfd p{line.fd(), POLLIN, 0};
        // A poll timeout, error or interruption loops back to the deadline check. For example,
        // with answerMs 2000 and 1500 ms waited, poll waits at most 500 ms.
        if (::poll(&p, 1, static_cast<int>(answerMs - waited)) <= 0) continue;
        uint8_t buffer[256];
        const long got = line.ReadSome(buffer, sizeof buffer);
        if (got < 0) return false;
        for (long i = 0; i < got; ++i) {
            const char c = static_cast<char>(buffer[i]);
            if (c != '\r' && c != '\n') {
                // Characters past 256 on one line are dropped, so a noisy line cannot grow text
                // without bound.
                if (text.size() < 256) text += c;
                continue;
            }
            // CR LF pairs and blank lines give empty text, which is skipped.
            if (text.empty()) continue;
            const ModemResult r = ParseModemResult(text);
            // Only OK or ERROR ends the exchange; other recognised result codes are neither kept
            // nor final.
            if (r == ModemResult::Ok || r == ModemResult::Error) {
                *result = r;
                return true;
            }
            // The echo of the command, when the modem still echoes, is no answer.
            if (r == ModemResult::None && text != command && lines->size() < 16) lines->push_back(text);
            text.clear();
        }
    }
}

}  // namespace

int MediaModesFromClasses(std::string_view answer) {
    return (RangesHold(answer, 0) ? kMediaData : 0) | (RangesHold(answer, 8) ? kMediaVoice : 0);
}

int ProbeModem(const ModemDevice& device, uint32_t answerMs, std::string* identity) {
    SerialLine line;
    std::string error;
    if (!line.Open(device.path, device.noSignals, &error, true)) return -1;
    std::vector<std::string> about, classes;
    ModemResult result = ModemResult::None;
    // identity is filled only once ATI has been answered with OK or ERROR.
    if (!Ask(line, "ATI", answerMs, &about, &result)) return -1;
    identity->clear();
    // Lines are joined with single spaces, e.g. "Model A" and "Rev 2" give "Model A Rev 2".
    for (const std::string& l : about) *identity += (identity->empty() ? "" : " ") + l;
    if (!Ask(line, "AT+FCLASS=?", answerMs, &classes, &result)) return -1;
    // A modem that knows no service classes is a plain data modem.
    if (result == ModemResult::Error || classes.empty()) return kMediaData;
    std::string answer;
    // The comma keeps numbers on neighbouring lines apart: "0,1" and "8" give "0,1,8," rather than
    // "0,18". The trailing comma is ignored by the range parser.
    for (const std::string& l : classes) answer += l + ",";
    return MediaModesFromClasses(answer);
}

void ProbeModemList(uint32_t answerMs) {
    for (const ModemDevice& d : ReadModemList()) {
        // Only entries without modes are probed, so modes already in the list are never
        // overwritten here.
        if (d.mediaModes != 0) continue;
        std::string identity;
        const int modes = ProbeModem(d, answerMs, &identity);
        // A negative result leaves the entry as it was: nothing is remembered for it.
        if (modes < 0) {
            std::fprintf(stderr, "modem %s: not probed (in use or no answer)\n", d.name.c_str());
            continue;
        }
        std::fprintf(stderr, "modem %s (%s): %s%s\n", d.name.c_str(), identity.c_str(),
                     (modes & kMediaData) ? "data " : "", (modes & kMediaVoice) ? "voice" : "");
        // A modem whose classes name neither 0 nor 8 is remembered with modes 0.
        RememberMediaModes(d.path, modes);
    }
}

void StartModemProbe() {
    std::lock_guard<std::mutex> hold(g_probeLock);
    if (g_probeStarted) return;
    g_probeStarted = true;
    // The thread uses ProbeModemList's default answer time.
    g_probeThread = std::thread([] { ProbeModemList(); });
}

void JoinModemProbe() {
    std::lock_guard<std::mutex> hold(g_probeLock);
    // Joining under the lock makes a concurrent Start wait. Once joined, the thread is no longer
    // joinable, so later Joins return at once.
    if (g_probeThread.joinable()) g_probeThread.join();
}

}  // namespace plat

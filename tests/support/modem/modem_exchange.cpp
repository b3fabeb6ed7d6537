/*
 * Runs every simulated modem on one background thread. Each pass polls all pty masters plus an
 * eventfd, then, under the lock, reads what each line wrote and handles it as AT commands, voice
 * data or call bytes. It then delivers due rings, dial results and queued chunks. The test-facing
 * setters and observers take the same mutex, so they act only between passes. A call links two
 * Modem records through their peer pointers, and Hangup unlinks both. Bytes sent in a call wait in
 * the sender's transit queue until they are due. The constructor starts the thread; the destructor
 * stops it with the stop flag and the eventfd.
 */
#include "modem_exchange.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstring>
#include <fstream>

namespace {

// Steady-clock milliseconds cut to 32 bits, so the value wraps and times must be compared with
// Reached, not with <.
uint32_t NowMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
// Compares through the signed difference, so the answer stays right across the wrap. For example,
// now 5 just after the wrap and due 0xFFFFFFF0 give a difference of 21, which counts as reached.
bool Reached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }
// A read of exactly "+++" escapes to command mode only after this much quiet on the line.
constexpr uint32_t kEscapeSilenceMs = 20;

}  // namespace

// Per-modem state, touched only while lock_ is held. The map owns it through unique_ptr, so peer
// pointers to it stay valid while it is in the map.
struct ModemExchange::Modem {
    enum class State { Idle, Dialing, Ringing, Connected };
    std::string number;
    int master = -1;
    int slave = -1;  // kept open, so the master lives while lines come and go
    std::string path;
    State state = State::Idle;
    // The other modem of a dial or call; both sides set it at dial time and Hangup clears it.
    Modem* peer = nullptr;
    // While true in a connected call, bytes from the line go to the peer instead of the command
    // parser.
    bool dataMode = false;
    bool busy = false;
    // When not empty, every ATD from this modem gets this result code and nothing is dialled.
    std::string dialReply;
    // Command characters collected until CR or LF, capped at 256.
    std::string line;
    // When the callee sends its next RING.
    uint32_t nextRing = 0;
    // The caller's dial time; the no-answer limit is measured from it.
    uint32_t dialedAt = 0;
    bool voiceDial = false;   // dialling a voice call: OK when the string is through
    // When a paging dial has dialled its pauses and answers OK.
    uint32_t dialledThrough = 0;
    int voiceDialsThrough = 0;
    // Time of the previous read, used for the escape silence.
    uint32_t lastByte = 0;
    std::vector<std::string> commands;
    std::deque<Chunk> transit;   // bytes on their way to the peer
    uint32_t sendBudgetAt = 0;   // when the line towards the peer is free again
    // Voice.
    std::string classes = "0,1,8";
    std::vector<std::string> voiceModes = {"0,\"SIGNED PCM\",8,0,(8000),(0),(0)",
                                           "1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)",
                                           "4,\"G.711U\",8,0,(8000),(0),(0)",
                                           "129,\"16-BIT LINEAR\",16,0,(7200,8000,11025),(0),(0)"};
    // Set to 8 by AT+FCLASS=8; the voice commands and a telephone's pickup require it.
    int fclass = 0;
    int phoneRings = 0;          // a telephone picks voice calls up after this many rings
    // Rings counted towards phoneRings; reset on each new call.
    int ringsHeard = 0;
    bool voiceTx = false;
    // The last voice byte was DLE, so the next byte is a code; this carries over between reads.
    bool dlePending = false;
    // Accumulates over every call of the modem.
    std::vector<uint8_t> voiceSent;
    int voiceEnds = 0;
    int voiceCancels = 0;
};

// The eventfd is non-blocking and is only written to wake the poll. The thread starts last, so
// wake_ exists before Run polls it.
ModemExchange::ModemExchange() {
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread(&ModemExchange::Run, this);
}

// stop_ is set before the wake so the woken loop exits. Descriptors are closed only after join, so
// the thread never polls a closed one.
ModemExchange::~ModemExchange() {
    stop_ = true;
    uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    thread_.join();
    for (auto& [n, m] : modems_) {
        close(m->master);
        close(m->slave);
    }
    close(wake_);
}

// The slave is put in raw mode so bytes pass unchanged, without echo or line editing. The master
// is made non-blocking so ReadFrom's read returns at once. The pty is set up outside the lock,
// which is taken only to insert.
std::string ModemExchange::AddModem(const std::string& number) {
    auto m = std::make_unique<Modem>();
    m->number = number;
    char name[256] = {};
    // openpty writes the slave's device path into name.
    openpty(&m->master, &m->slave, name, nullptr, nullptr);
    termios t{};
    tcgetattr(m->slave, &t);
    cfmakeraw(&t);
    tcsetattr(m->slave, TCSANOW, &t);
    fcntl(m->master, F_SETFL, fcntl(m->master, F_GETFL) | O_NONBLOCK);
    fcntl(m->master, F_SETFD, FD_CLOEXEC);
    fcntl(m->slave, F_SETFD, FD_CLOEXEC);
    m->path = name;
    std::lock_guard<std::mutex> hold(lock_);
    // The path is copied before the move empties m.
    const std::string path = m->path;
    modems_[number] = std::move(m);
    return path;
}

// The file is opened before the lock is taken. It gets one line per modem, in number order because
// modems_ is a std::map.
std::string ModemExchange::WriteModemList(const std::string& folder) const {
    const std::string path = folder + "/modems.conf";
    std::ofstream out(path);
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [n, m] : modems_) out << n << " modem = " << m->path << " data voice nosignals\n";
    return path;
}

void ModemExchange::SetQuality(const LinkQuality& quality) {
    std::lock_guard<std::mutex> hold(lock_);
    quality_ = quality;
    // Reseeding makes the injected faults repeat for the same seed and the same chunks.
    random_.seed(quality.seed);
}
void ModemExchange::SetTamper(Tamper tamper) {
    std::lock_guard<std::mutex> hold(lock_);
    tamper_ = std::move(tamper);
}
void ModemExchange::SetRingIntervalMs(uint32_t ms) {
    std::lock_guard<std::mutex> hold(lock_);
    ringIntervalMs_ = ms;
}
void ModemExchange::SetNoAnswerMs(uint32_t ms) {
    std::lock_guard<std::mutex> hold(lock_);
    noAnswerMs_ = ms;
}
void ModemExchange::SetDialPauseMs(uint32_t ms) {
    std::lock_guard<std::mutex> hold(lock_);
    dialPauseMs_ = ms;
}
void ModemExchange::SetDialReply(const std::string& number, const std::string& code) {
    std::lock_guard<std::mutex> hold(lock_);
    if (Modem* m = Find(number)) m->dialReply = code;
}
void ModemExchange::SetBusy(const std::string& number, bool busy) {
    std::lock_guard<std::mutex> hold(lock_);
    if (Modem* m = Find(number)) m->busy = busy;
}
void ModemExchange::DropCall(const std::string& number) {
    std::lock_guard<std::mutex> hold(lock_);
    if (Modem* m = Find(number)) {
        // Only a connected modem hears NO CARRIER here. Hangup with tellPeer sends it to a peer
        // that is connected or dialling.
        if (m->state == Modem::State::Connected) Send(*m, "\r\nNO CARRIER\r\n");
        Hangup(*m, true);
    }
}
void ModemExchange::Inject(const std::string& number, const std::string& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    // Goes straight to this modem's own line, whatever its call state.
    if (Modem* m = Find(number)) Send(*m, bytes);
}

void ModemExchange::SetClasses(const std::string& number, const std::string& classes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (Modem* m = Find(number)) m->classes = classes;
}
void ModemExchange::SetVoiceModes(const std::string& number, const std::vector<std::string>& modes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (Modem* m = Find(number)) m->voiceModes = modes;
}
void ModemExchange::SetPhone(const std::string& number, int rings) {
    std::lock_guard<std::mutex> hold(lock_);
    if (Modem* m = Find(number)) m->phoneRings = rings;
}
std::vector<uint8_t> ModemExchange::VoiceSent(const std::string& number) const {
    std::lock_guard<std::mutex> hold(lock_);
    Modem* m = Find(number);
    return m ? m->voiceSent : std::vector<uint8_t>{};
}
int ModemExchange::VoiceEnds(const std::string& number) const {
    std::lock_guard<std::mutex> hold(lock_);
    Modem* m = Find(number);
    return m ? m->voiceEnds : 0;
}
int ModemExchange::VoiceCancels(const std::string& number) const {
    std::lock_guard<std::mutex> hold(lock_);
    Modem* m = Find(number);
    return m ? m->voiceCancels : 0;
}

std::vector<std::string> ModemExchange::Commands(const std::string& number) const {
    std::lock_guard<std::mutex> hold(lock_);
    Modem* m = Find(number);
    return m ? m->commands : std::vector<std::string>{};
}
// Works on the copy from Commands, which takes the lock. It matches the raw lines
// case-sensitively, so an empty prefix counts every line.
int ModemExchange::CountCommands(const std::string& number, const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : Commands(number))
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}
bool ModemExchange::IsConnected(const std::string& number) const {
    std::lock_guard<std::mutex> hold(lock_);
    Modem* m = Find(number);
    return m && m->state == Modem::State::Connected;
}
bool ModemExchange::IsRinging(const std::string& number) const {
    std::lock_guard<std::mutex> hold(lock_);
    Modem* m = Find(number);
    return m && m->state == Modem::State::Ringing;
}

int ModemExchange::VoiceDialsThrough(const std::string& number) const {
    std::lock_guard<std::mutex> hold(lock_);
    Modem* m = Find(number);
    return m ? m->voiceDialsThrough : 0;
}

// The caller must hold lock_.
ModemExchange::Modem* ModemExchange::Find(const std::string& number) const {
    auto it = modems_.find(number);
    return it == modems_.end() ? nullptr : it->second.get();
}

// Bytes written to the master come out of the slave, for whatever opened the line.
void ModemExchange::Send(Modem& m, const std::string& text) {
    // The line may be closed or slow; what does not fit the pty is lost, as on a cable.
    (void)!write(m.master, text.data(), text.size());
}

// Resets this side and drops its queued bytes. The peer is reset only if it still points back
// here, so a stale pointer cannot end someone else's call.
void ModemExchange::Hangup(Modem& m, bool tellPeer) {
    Modem* peer = m.peer;
    m.state = Modem::State::Idle;
    m.dataMode = false;
    m.voiceTx = false;
    m.voiceDial = false;
    m.peer = nullptr;
    m.transit.clear();
    if (peer && peer->peer == &m) {
        // A caller hanging up during the dial leaves the ringing callee silent. A ringing callee
        // hanging up tells the dialling caller.
        if (tellPeer && (peer->state == Modem::State::Connected || peer->state == Modem::State::Dialing))
            Send(*peer, "\r\nNO CARRIER\r\n");
        peer->state = Modem::State::Idle;
        peer->dataMode = false;
        peer->voiceTx = false;
        peer->peer = nullptr;
        peer->transit.clear();
    }
}

// DLE (0x10) shields the next byte. DLE DLE stores one 0x10, DLE CAN only counts, and other DLE
// codes are dropped. DLE ETX ends the sound, answers OK and returns the index after ETX. For
// example, 41 10 10 10 03 41 stores 41 10, returns 5, and the last 41 is parsed as a command.
size_t ModemExchange::TakeVoice(Modem& m, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if (!m.dlePending) {
            if (b == 0x10) m.dlePending = true;
            else m.voiceSent.push_back(b);
            continue;
        }
        m.dlePending = false;
        if (b == 0x10) {
            m.voiceSent.push_back(b);
        } else if (b == 0x18) {
            ++m.voiceCancels;  // nothing is queued here to drop
        } else if (b == 0x03) {
            ++m.voiceEnds;
            m.voiceTx = false;
            Send(m, "\r\nOK\r\n");
            return i + 1;
        }
    }
    return n;
}

void ModemExchange::CommandLine(Modem& m, const std::string& raw, uint32_t now) {
    std::string line = raw;
    // The command is matched on an upper-case copy, but the raw line is what gets recorded and
    // dialled.
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
    // Lines without AT are ignored and not recorded.
    if (line.compare(0, 2, "AT") != 0) return;
    m.commands.push_back(raw);
    const std::string body = line.substr(2);
    if (body.compare(0, 1, "D") == 0) {
        if (!m.dialReply.empty()) {
            Send(m, "\r\n" + m.dialReply + "\r\n");
            return;
        }
        // The number is everything after the first three characters of the raw line, so "ATDT555"
        // looks up "T555".
        std::string number = raw.substr(3);
        if (!number.empty() && number.back() == ';') {
            number.pop_back();
            // A paging dial needs a number no modem has plus at least one comma. A ';' dial of a
            // known number falls through to an ordinary call with the ';' removed.
            if (!Find(number) && number.find(',') != std::string::npos) {
                // A paging string (a number nobody in the exchange has, then pauses and
                // codes): the modem dials the whole string, pauses included, and answers OK.
                m.state = Modem::State::Dialing;
                m.voiceDial = true;
                // For example, "555,,1234" with a 2000 ms pause: two commas make OK due 4000 ms
                // after now. There is no peer, so no modem rings.
                m.dialledThrough =
                    now + dialPauseMs_ * static_cast<uint32_t>(std::count(number.begin(), number.end(), ','));
                return;
            }
        }
        Modem* callee = Find(number);
        // Dialling an unknown number or one's own number gives NO CARRIER.
        if (!callee || callee == &m) {
            Send(m, "\r\nNO CARRIER\r\n");
        } else if (callee->busy || callee->state != Modem::State::Idle) {
            Send(m, "\r\nBUSY\r\n");
        } else {
            m.state = Modem::State::Dialing;
            m.peer = callee;
            m.dialedAt = now;
            callee->state = Modem::State::Ringing;
            callee->peer = &m;
            // Due at once, so the first RING goes out in the Deliver of this same pass.
            callee->nextRing = now;
            callee->ringsHeard = 0;
        }
        return;
    }
    if (body == "I") {
        Send(m, "\r\nSimulated modem " + m.number + "\r\n\r\nOK\r\n");
        return;
    }
    if (body.compare(0, 7, "+FCLASS") == 0) {
        if (body == "+FCLASS=?") {
            Send(m, "\r\n" + m.classes + "\r\n\r\nOK\r\n");
        } else if (body == "+FCLASS=8" && m.classes.find('8') != std::string::npos) {
            m.fclass = 8;
            Send(m, "\r\nOK\r\n");
        } else if (body == "+FCLASS=0") {
            m.fclass = 0;
            Send(m, "\r\nOK\r\n");
        } else {
            Send(m, "\r\nERROR\r\n");
        }
        return;
    }
    // All voice commands need class 8. Any AT+VSM setting other than =? answers OK without being
    // stored.
    if (body.compare(0, 4, "+VSM") == 0 || body == "+VTX") {
        if (m.fclass != 8) {
            Send(m, "\r\nERROR\r\n");
        } else if (body == "+VSM=?") {
            std::string reply = "\r\n";
            for (const std::string& mode : m.voiceModes) reply += mode + "\r\n";
            Send(m, reply + "\r\nOK\r\n");
        } else if (body == "+VTX") {
            if (m.state != Modem::State::Connected) {
                Send(m, "\r\nERROR\r\n");
            } else {
                m.voiceTx = true;
                m.dlePending = false;
                Send(m, "\r\nCONNECT\r\n");
            }
        } else {
            Send(m, "\r\nOK\r\n");
        }
        return;
    }
    // Answering puts both sides in data mode. Both line budgets restart at now, so throughput
    // counts from the answer.
    if (body == "A") {
        if (m.state != Modem::State::Ringing || !m.peer) {
            Send(m, "\r\nNO CARRIER\r\n");
            return;
        }
        Modem* caller = m.peer;
        m.state = caller->state = Modem::State::Connected;
        m.dataMode = caller->dataMode = true;
        m.sendBudgetAt = caller->sendBudgetAt = now;
        Send(m, "\r\nCONNECT 9600\r\n");
        Send(*caller, "\r\nCONNECT 9600\r\n");
        return;
    }
    // Any command starting with H hangs up, telling the peer, then answers OK.
    if (body.compare(0, 1, "H") == 0) {
        Hangup(m, true);
        Send(m, "\r\nOK\r\n");
        return;
    }
    // Outside a call, ATO falls through to the plain OK.
    if (body == "O" && m.state == Modem::State::Connected) {
        m.dataMode = true;
        Send(m, "\r\nCONNECT 9600\r\n");
        return;
    }
    // Unknown commands answer OK.
    Send(m, "\r\nOK\r\n");
}

// One read of up to 4096 bytes per pass. The steps run in order: voice data, then call bytes, then
// dial abort, then command parsing.
void ModemExchange::ReadFrom(Modem& m, uint32_t now) {
    uint8_t buffer[4096];
    ssize_t n = read(m.master, buffer, sizeof buffer);
    if (n <= 0) return;
    // The silence is taken before lastByte is updated, so it measures the quiet before this read.
    const uint32_t silence = now - m.lastByte;
    m.lastByte = now;
    if (m.voiceTx) {
        const size_t at = TakeVoice(m, buffer, static_cast<size_t>(n));
        // Command bytes after DLE ETX are moved to the front and handled below.
        if (at == static_cast<size_t>(n)) return;
        std::memmove(buffer, buffer + at, static_cast<size_t>(n) - at);
        n -= static_cast<ssize_t>(at);
    }
    if (m.dataMode && m.state == Modem::State::Connected) {
        // A "+++" that arrives in a longer read or split over reads goes to the peer as data.
        if (n == 3 && std::equal(buffer, buffer + 3, "+++") && silence >= kEscapeSilenceMs) {
            m.dataMode = false;
            Send(m, "\r\nOK\r\n");
            return;
        }
        // Each read is one chunk; the tamper may drop it, split it or repeat it.
        std::vector<std::vector<uint8_t>> chunks;
        std::vector<uint8_t> chunk(buffer, buffer + n);
        if (tamper_) chunks = tamper_(m.number, std::move(chunk));
        else chunks.push_back(std::move(chunk));
        std::uniform_real_distribution<double> p(0.0, 1.0);
        for (auto& c : chunks) {
            // Random numbers are drawn only for faults whose probability is above 0, in a fixed
            // order. Turning one fault on therefore changes the draws for the others.
            if (quality_.loss > 0 && p(random_) < quality_.loss) continue;
            if (quality_.corruption > 0 && p(random_) < quality_.corruption && !c.empty())
                c[std::uniform_int_distribution<size_t>(0, c.size() - 1)(random_)] ^= 0x5A;
            const int copies = quality_.duplication > 0 && p(random_) < quality_.duplication ? 2 : 1;
            for (int i = 0; i < copies; ++i) {
                // Throughput: each chunk occupies the line for its bytes' time after the last.
                uint32_t start = Reached(now, m.sendBudgetAt) ? now : m.sendBudgetAt;
                if (quality_.bytesPerSecond > 0)
                    m.sendBudgetAt = start + static_cast<uint32_t>(c.size() * 1000 / quality_.bytesPerSecond);
                else
                    m.sendBudgetAt = start;
                // Due when its bytes are through plus the latency. A duplicate is queued after the
                // original and takes line time of its own.
                m.transit.push_back(Chunk{m.sendBudgetAt + quality_.latencyMs, c});
            }
        }
        return;
    }
    // This also ends a paging dial, which has no peer. The bytes are still parsed as commands
    // afterwards.
    if (m.state == Modem::State::Dialing) {
        // Any character aborts a dial in progress.
        if (Modem* callee = m.peer) {
            callee->state = Modem::State::Idle;
            callee->peer = nullptr;
        }
        m.state = Modem::State::Idle;
        m.voiceDial = false;
        m.peer = nullptr;
        Send(m, "\r\nNO CARRIER\r\n");
    }
    // CR or LF ends a command, and empty lines are skipped, so CR LF gives one command.
    for (ssize_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(buffer[i]);
        if (c == '\r' || c == '\n') {
            if (!m.line.empty()) CommandLine(m, m.line, now);
            m.line.clear();
        } else if (m.line.size() < 256) {
            m.line += c;
        }
    }
}

// Runs under the lock at the end of each pass.
void ModemExchange::Deliver(uint32_t now) {
    for (auto& [n, m] : modems_) {
        // A finished paging dial stays Connected with no peer and no data mode, until ATH.
        if (m->voiceDial && m->state == Modem::State::Dialing && Reached(now, m->dialledThrough)) {
            m->voiceDial = false;
            ++m->voiceDialsThrough;
            m->state = Modem::State::Connected;
            Send(*m, "\r\nOK\r\n");
        }
        if (m->state == Modem::State::Ringing && m->peer && Reached(now, m->nextRing)) {
            // The limit is checked only at ring times, so NO CARRIER comes at the first ring at or
            // after it. The caller has just been told, so Hangup does not tell it again.
            if (now - m->peer->dialedAt >= noAnswerMs_) {
                Send(*m->peer, "\r\nNO CARRIER\r\n");
                Hangup(*m, false);
                continue;
            }
            Send(*m, "\r\nRING\r\n");
            m->nextRing = now + ringIntervalMs_;
            // Counts this ring. With phoneRings 2, VCON follows the second RING. Neither side
            // enters data mode, so no call bytes flow.
            if (m->phoneRings > 0 && m->peer->fclass == 8 && ++m->ringsHeard >= m->phoneRings) {
                // A person picks up: the caller's modem hears the ring-back stop.
                m->state = m->peer->state = Modem::State::Connected;
                Send(*m->peer, "\r\nVCON\r\n");
            }
        }
        while (!m->transit.empty() && Reached(now, m->transit.front().due)) {
            // Due bytes are dropped when the peer is not in data mode, for example after its +++
            // escape. What the pty cannot take is lost.
            if (m->peer && m->peer->dataMode) {
                const auto& b = m->transit.front().bytes;
                (void)!write(m->peer->master, b.data(), b.size());
            }
            m->transit.pop_front();
        }
    }
}

// The descriptor list is taken under the lock and the poll runs without it, so test threads can
// call in. The 2 ms timeout sets how finely rings and deliveries are timed. A modem added during a
// poll is picked up next pass.
void ModemExchange::Run() {
    while (!stop_) {
        std::vector<pollfd> fds;
        std::vector<Modem*> order;
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (auto& [n, m] : modems_) {
                fds.push_back({m->master, POLLIN, 0});
                order.push_back(m.get());
            }
        }
        fds.push_back({wake_, POLLIN, 0});
        poll(fds.data(), fds.size(), 2);
        std::lock_guard<std::mutex> hold(lock_);
        // One time is used for the whole pass, after the poll.
        const uint32_t now = NowMs();
        for (size_t i = 0; i < order.size(); ++i)
            if (fds[i].revents & POLLIN) ReadFrom(*order[i], now);
        Deliver(now);
    }
}

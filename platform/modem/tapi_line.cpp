#include "platform/modem/tapi_line.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/base/tick.h"
#include "platform/modem/dial_string.h"
#include "platform/modem/voice_samples.h"

namespace {

constexpr size_t kMaxResultLine = 256;
constexpr const char kInBandCarrierLoss[] = "\r\nNO CARRIER\r\n";
constexpr uint32_t kSignalWaitMs = 8000;   // CTS and DSR before a packet goes anyway
constexpr int kIdlePollMs = 200;           // carrier and ring watch while nothing happens
// A packet is at most 576 bytes, under a second at the slowest rate a call runs at: one that
// waits this long for its rest was cut off.
constexpr uint32_t kStalledPacketMs = 2000;

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

CTapiLine::CTapiLine(ModemTimings timings) : timings_(timings), link_(timings.link) {}

CTapiLine::~CTapiLine() { Close(); }

bool CTapiLine::IsOpen() const { return serial_.IsOpen(); }

std::string CTapiLine::DeviceName() const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return deviceName_;
}

int CTapiLine::OpenByName(const std::string& name, int speakerVolume, int speakerMode, int mediaModes) {
    for (const plat::ModemDevice& d : plat::ReadModemList())
        if (d.name == name) return Open(d, speakerVolume, speakerMode, mediaModes);
    return 0;
}

int CTapiLine::Open(const plat::ModemDevice& device, int speakerVolume, int speakerMode, int mediaModes) {
    Close();
    if ((device.mediaModes & mediaModes) != mediaModes) return 0;
    std::string error;
    if (!serial_.Open(device.path, device.noSignals, &error)) {
        std::fprintf(stderr, "modem %s: %s\n", device.name.c_str(), error.c_str());
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(stateLock_);
        deviceName_ = device.name;
    }
    // Data may hold any bytes, "NO CARRIER" too: only a modem listed without signals is
    // believed when it says so in the middle of a call.
    inBandCarrier_ = device.noSignals;
    if (!device.noSignals && !serial_.HasModemSignals())
        std::fprintf(stderr, "modem %s: the device reports no modem signals, so a lost carrier is not seen; "
                     "list it with \"nosignals\"\n", device.name.c_str());
    stop_.Reset();
    thread_ = std::thread(&CTapiLine::Run, this);
    // Speaker volume 0-2 maps to L1-L3; mode 3 (on until the call is set up) is M1.
    static constexpr int kMode[] = {0, 1, 2, 1};
    const int volume = std::clamp(speakerVolume, 0, 2) + 1;
    const int mode = kMode[std::clamp(speakerMode, 0, 3)];
    // Result codes in words without echo; DCD follows the carrier, DTR low hangs up; the
    // modem never answers by itself (the line counts the rings); hardware flow control; a
    // dialled call that has no carrier after 30 s is given up.
    if (!Command("ATE0V1Q0&C1&D2&K3S0=0S7=30L" + std::to_string(volume) + "M" + std::to_string(mode))) {
        std::fprintf(stderr, "modem %s: no answer to its set-up\n", device.name.c_str());
        Close();
        return 0;
    }
    // Calls run at 9,600 to 38,400 bit/s without compression: the link's packets are mostly
    // coded pictures that do not compress, and its time-outs assume that rate. Not every
    // modem knows these commands; one that refuses them keeps its own choice.
    for (const char* setting : {"AT+MS=,1,9600,38400,9600,38400", "AT+DS=0"})
        if (!Command(setting)) std::fprintf(stderr, "modem %s: %s refused\n", device.name.c_str(), setting);
    return 1;
}

int CTapiLine::SetAutoAnswer(int rings) {
    if (!IsOpen()) return 0;
    ringCount_ = std::max(1, rings);
    answerMode_ = true;
    return 1;
}

int CTapiLine::Dial(const std::string& number, int mediaMode, const std::vector<plat::Event*>& stops) {
    if (!IsOpen() || connected_) return 0;
    const std::string command = plat::BuildDialCommand(number, mediaMode == plat::kMediaVoice);
    if (command.empty()) {
        std::fprintf(stderr, "modem: dial string refused (only digits and dialling characters, at most %zu)\n",
                     plat::kMaxDialString);
        return 0;
    }
    const int ends = callEnds_.load();
    inCall_ = true;
    voiceCall_ = mediaMode == plat::kMediaVoice;
    voiceDialing_ = voiceCall_.load();
    if (!WriteCommand(command)) {
        inCall_ = false;
        voiceCall_ = voiceDialing_ = false;
        return 0;
    }
    const plat::Tick start = plat::TickCount();
    for (;;) {
        if (connected_) return 1;
        if (callEnds_.load() != ends) return 0;
        const uint32_t waited = plat::TicksSince(plat::TickCount(), start);
        if (waited >= timings_.dialReplyMs) return 1;  // rings on; WaitForConnect follows
        bool stopped = false;
        WaitForChange(stops, timings_.dialReplyMs - waited, &stopped);
        if (stopped) {
            // Any character aborts a dial in progress; then make sure the line is on hook.
            const int oks = oks_.load();
            WriteRaw("\r");
            WriteCommand("ATH");
            inCall_ = false;
            voiceCall_ = voiceDialing_ = false;
            resetCall_ = true;
            // The OK of the hang-up comes after the aborted attempt's own result, which so
            // cannot end the next dial.
            WaitForOk(oks);
            return 0;
        }
    }
}

int CTapiLine::WaitForConnect(const std::vector<plat::Event*>& stops, int timeoutMs) {
    const plat::Tick start = plat::TickCount();
    for (;;) {
        if (connected_) return 1;
        if (!inCall_) return 0;
        uint32_t left = plat::kInfinite;
        if (timeoutMs >= 0) {
            const uint32_t waited = plat::TicksSince(plat::TickCount(), start);
            if (waited >= static_cast<uint32_t>(timeoutMs)) return 0;
            left = static_cast<uint32_t>(timeoutMs) - waited;
        }
        bool stopped = false;
        WaitForChange(stops, left, &stopped);
        if (stopped) return 0;
    }
}

int CTapiLine::HangUp() {
    std::lock_guard<std::mutex> hold(hangUpLock_);
    if (!IsOpen() || (!inCall_ && !connected_ && !voiceCall_)) return 0;
    if (voiceCall_) {
        // A voice call keeps the modem in command mode; only sound being sent must end
        // first, what is still queued dropped.
        connected_ = false;
        if (voiceTx_.exchange(false)) EndVoice(true);
        mode_ = Mode::Command;
        // Sound still on its way when the far end went reaches the modem as command text:
        // a line end closes that before the hang-up.
        WriteRaw("\r");
    } else if (connected_) {
        mode_ = Mode::Command;
        connected_ = false;
        link_.SetUp(false);
        link_.Reset();
        if (serial_.HasModemSignals()) {
            serial_.PulseDtr(timings_.dtrDropMs);
        } else {
            // The escape sequence needs silence on both sides of it.
            std::lock_guard<std::mutex> writing(writeLock_);
            Sleep(timings_.escapeGuardMs);
            serial_.WriteText("+++", timings_.commandMs, nullptr);
            Sleep(timings_.escapeGuardMs);
        }
    }
    // The hang-up's answers (the end of a dial still in progress, the OK) are awaited, so
    // that none is taken for the answer to whatever the line sends next, after a close and a
    // new open too; and a close right after the command cannot lose it on its way to the
    // modem, which would keep the call up.
    const int oks = oks_.load();
    WriteCommand("ATH");
    inCall_ = false;
    voiceCall_ = voiceDialing_ = false;
    resetCall_ = true;
    ++callEnds_;
    NotifyChange();
    WaitForOk(oks);
    return 1;
}

void CTapiLine::Close() {
    HangUp();
    StopThread();
    serial_.Close();
    link_.SetUp(false);
    link_.Reset();
    answerMode_ = false;
    connected_ = false;
    inCall_ = false;
    voiceCall_ = voiceDialing_ = voiceTx_ = false;
    mode_ = Mode::Command;
    lineText_.clear();
    tail_.clear();
    dataTail_.clear();
    dlePending_ = false;
    rings_ = 0;
    answered_ = false;
    std::lock_guard<std::mutex> hold(stateLock_);
    deviceName_.clear();
}

void CTapiLine::StopThread() {
    stop_.Set();
    if (thread_.joinable()) thread_.join();
}

int CTapiLine::SendLinkMessage(const uint8_t* data, size_t size, int channel, int burst, int kind) {
    if (!connected_) return 0;
    return link_.Send(data, size, channel, burst, kind);
}

size_t CTapiLine::ReceiveLinkMessage(uint8_t* buffer, size_t capacity, uint32_t timeoutMs, int channel) {
    if (!connected_) return 0;
    return link_.Receive(buffer, capacity, timeoutMs, channel);
}

bool CTapiLine::HasLinkMessage(int channel) const { return link_.HasMessage(channel); }

bool CTapiLine::WriteRaw(const std::string& bytes) {
    std::lock_guard<std::mutex> hold(writeLock_);
    return serial_.WriteText(bytes, timings_.commandMs, nullptr);
}

bool CTapiLine::WriteCommand(const std::string& command) { return WriteRaw(command + "\r"); }

bool CTapiLine::Command(const std::string& command, std::vector<std::string>* lines) {
    const int oks = oks_.load();
    const int errors = errors_.load();
    if (lines) {
        std::lock_guard<std::mutex> hold(stateLock_);
        infoLines_.clear();
        collectInfo_ = true;
    }
    bool ok = WriteCommand(command);
    const plat::Tick start = plat::TickCount();
    while (ok) {
        if (oks_.load() != oks) break;
        if (errors_.load() != errors) ok = false;
        const uint32_t waited = plat::TicksSince(plat::TickCount(), start);
        if (waited >= timings_.commandMs) ok = false;
        bool stopped = false;
        if (ok) WaitForChange({}, timings_.commandMs - waited, &stopped);
    }
    if (lines) {
        std::lock_guard<std::mutex> hold(stateLock_);
        collectInfo_ = false;
        lines->swap(infoLines_);
        infoLines_.clear();
    }
    return ok;
}

void CTapiLine::EndVoice(bool drop) {
    if (voiceEnding_.exchange(true)) return;
    const char end[] = {static_cast<char>(plat::kDle), static_cast<char>(plat::kCan), static_cast<char>(plat::kDle),
                        static_cast<char>(plat::kEtx)};
    WriteRaw(drop ? std::string(end, 4) : std::string(end + 2, 2));
}

bool CTapiLine::WriteVoice(const uint8_t* data, size_t size, uint32_t timeoutMs, plat::Event* stop) {
    std::lock_guard<std::mutex> hold(writeLock_);
    return serial_.WriteAll(data, size, timeoutMs, stop);
}

void CTapiLine::WaitForOk(int oksBefore) {
    const plat::Tick start = plat::TickCount();
    while (oks_.load() == oksBefore && plat::TicksSince(plat::TickCount(), start) < timings_.commandMs) {
        bool ignored = false;
        WaitForChange({}, timings_.commandMs, &ignored);
    }
}

bool CTapiLine::WaitForChange(const std::vector<plat::Event*>& stops, uint32_t timeoutMs, bool* stopped) {
    std::vector<plat::Event*> events{&changed_};
    events.insert(events.end(), stops.begin(), stops.end());
    const int index = plat::Event::WaitAny(events, timeoutMs);
    *stopped = index > 0;
    return index == 0;
}

void CTapiLine::NotifyChange() { changed_.Set(); }

void CTapiLine::Run() {
    uint8_t buffer[4096];
    bool deviceGone = false;
    while (!stop_.IsSet()) {
        pollfd fds[3];
        int count = 0;
        fds[count++] = {stop_.fd(), POLLIN, 0};
        const int serialIndex = deviceGone ? -1 : count;
        if (!deviceGone) fds[count++] = {serial_.fd(), POLLIN, 0};
        if (connected_) fds[count++] = {link_.SendReady().fd(), POLLIN, 0};
        const plat::Tick now = plat::TickCount();
        const uint32_t due = connected_ ? link_.NextDueMs(now) : plat::kInfinite;
        ::poll(fds, static_cast<nfds_t>(count), static_cast<int>(std::min<uint32_t>(due, kIdlePollMs)));
        if (stop_.IsSet()) break;
        if (resetCall_.exchange(false)) {
            rings_ = 0;
            answered_ = false;
            lineText_.clear();
        }
        if (serialIndex >= 0 && fds[serialIndex].revents != 0) {
            const long got = serial_.ReadSome(buffer, sizeof buffer);
            if (got > 0) {
                if (mode_ == Mode::Data) HandleDataBytes(buffer, static_cast<size_t>(got));
                else if (mode_ == Mode::VoiceTx) HandleVoiceBytes(buffer, static_cast<size_t>(got));
                else HandleCommandBytes(buffer, static_cast<size_t>(got));
            } else if (got < 0 || (fds[serialIndex].revents & (POLLHUP | POLLERR)) != 0) {
                // The device went away (unplugged): nothing more can come from it.
                deviceGone = true;
                if (connected_) CarrierLost();
            }
        }
        // A voice call has no carrier: its end comes from the modem's DLE codes and results.
        const bool dataCall = connected_ && !voiceCall_;
        if (dataCall && serial_.HasModemSignals() && !serial_.CarrierDetect()) CarrierLost();
        if (dataCall && inBandCarrier_ && ReportEndsAStalledPacket(plat::TickCount())) CarrierLost();
        if (rings_ > 0 && !answered_ && plat::TicksSince(plat::TickCount(), lastRing_) >= timings_.ringGapMs)
            rings_ = 0;  // the caller gave up before we answered
        if (dataCall) PumpLink();
    }
}

void CTapiLine::HandleCommandBytes(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c != '\r' && c != '\n') {
            if (lineText_.size() < kMaxResultLine) lineText_ += c;
            continue;
        }
        if (lineText_.empty()) continue;
        const plat::ModemResult result = plat::ParseModemResult(lineText_);
        if (result == plat::ModemResult::None) {
            std::lock_guard<std::mutex> hold(stateLock_);
            if (collectInfo_ && infoLines_.size() < 64) infoLines_.push_back(lineText_);
        }
        lineText_.clear();
        HandleResult(result);
        if (mode_ == Mode::Data) {
            // The link's bytes may follow CONNECT in the same read.
            size_t rest = i + 1;
            while (rest < size && (data[rest] == '\r' || data[rest] == '\n')) ++rest;
            if (rest < size) HandleDataBytes(data + rest, size - rest);
            return;
        }
    }
}

void CTapiLine::HandleResult(plat::ModemResult result) {
    using plat::ModemResult;
    switch (result) {
        case ModemResult::None:
            return;
        case ModemResult::Ok:
            if (voiceTx_.exchange(false)) mode_ = Mode::Command;  // the sound has been sent
            // Modems that report a voice call's answer with OK (no VCON).
            if (voiceDialing_.exchange(false) && inCall_) connected_ = true;
            ++oks_;
            break;
        case ModemResult::VoiceConnect:
            if (voiceDialing_.exchange(false) && inCall_) connected_ = true;
            break;
        case ModemResult::Ring:
            // Answered once per call: a second ATA during the handshake would abort it.
            if (answerMode_ && !connected_ && !answered_) {
                ++rings_;
                lastRing_ = plat::TickCount();
                inCall_ = true;
                if (rings_ >= ringCount_) {
                    answered_ = true;
                    ++answers_;
                    WriteCommand("ATA");
                }
            }
            break;
        case ModemResult::Connect:
            if (voiceCall_) {
                // AT+VTX: the modem now takes sound; the call stays a voice call.
                if (connected_) {
                    dlePending_ = false;
                    voiceEnding_ = false;
                    voiceTx_ = true;
                    mode_ = Mode::VoiceTx;
                }
                break;
            }
            link_.Reset();
            tail_.clear();
    dataTail_.clear();
            mode_ = Mode::Data;
            inCall_ = true;
            link_.SetUp(true);
            connected_ = true;
            break;
        default:  // the call or the attempt ended
            if (result == ModemResult::Error) ++errors_;
            if (voiceCall_ && result != ModemResult::Error) {
                voiceDialing_ = false;
                if (voiceTx_.exchange(false)) mode_ = Mode::Command;
            }
            if (connected_) {
                CarrierLost();
                return;
            }
            if (inCall_ || result != ModemResult::Error) {
                inCall_ = false;
                ++callEnds_;
            }
            rings_ = 0;
            answered_ = false;
            break;
    }
    NotifyChange();
}

void CTapiLine::HandleDataBytes(const uint8_t* data, size_t size) {
    if (inBandCarrier_) {
        static const size_t kKeep = std::strlen(kInBandCarrierLoss);
        const size_t from = size > kKeep ? size - kKeep : 0;
        dataTail_.append(reinterpret_cast<const char*>(data) + from, size - from);
        if (dataTail_.size() > kKeep) dataTail_.erase(0, dataTail_.size() - kKeep);
        lastDataBytes_ = plat::TickCount();
    }
    plat::ModemPacketLink::Packets out;
    std::vector<uint8_t> outside;
    link_.OnBytes(data, size, plat::TickCount(), out, inBandCarrier_ ? &outside : nullptr);
    if (!outside.empty()) {
        // Without a carrier signal the modem's own report of the lost carrier is the end. A
        // packet's data may hold the same text: only what comes between packets is the
        // modem's. What follows the report is command text again.
        const std::string marker = kInBandCarrierLoss;
        std::string window = tail_;
        window.append(outside.begin(), outside.end());
        const size_t at = window.find(marker);
        if (at != std::string::npos) {
            const std::string after = window.substr(at + marker.size());
            CarrierLost();
            HandleCommandBytes(reinterpret_cast<const uint8_t*>(after.data()), after.size());
            return;
        }
        const size_t keep = std::min(window.size(), marker.size() - 1);
        tail_ = window.substr(window.size() - keep);
    }
    WritePackets(out);
}

bool CTapiLine::ReportEndsAStalledPacket(plat::Tick now) const {
    return dataTail_ == kInBandCarrierLoss && plat::TicksSince(now, lastDataBytes_) >= kStalledPacketMs &&
           !link_.EndsOnAWholePacket();
}

void CTapiLine::HandleVoiceBytes(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (dlePending_) {
            dlePending_ = false;
            if (plat::IsFarEndGoneCode(data[i]) && connected_) FarEndGone();
            continue;
        }
        if (data[i] == plat::kDle) {
            dlePending_ = true;
            continue;
        }
        // Result codes come as text: the OK once the sound is sent, NO CARRIER.
        HandleCommandBytes(data + i, 1);
        if (mode_ != Mode::VoiceTx) {
            HandleCommandBytes(data + i + 1, size - i - 1);
            return;
        }
    }
}

// Both ends clear `connected_` last: an owner that sees the call gone and dials at once must
// not have its dial ended by this call's end counted after it started.
void CTapiLine::FarEndGone() {
    // The modem still takes sound until it is told the end; the owner drops what it holds
    // and ends the sound.
    inCall_ = false;
    ++callEnds_;
    connected_ = false;
    NotifyChange();
}

void CTapiLine::CarrierLost() {
    mode_ = Mode::Command;
    inCall_ = false;
    link_.SetUp(false);
    link_.Reset();
    tail_.clear();
    dataTail_.clear();
    lineText_.clear();
    rings_ = 0;
    answered_ = false;
    ++callEnds_;
    connected_ = false;
    NotifyChange();
}

void CTapiLine::PumpLink() {
    plat::ModemPacketLink::Packets out;
    link_.Pump(plat::TickCount(), out);
    WritePackets(out);
}

void CTapiLine::WritePackets(plat::ModemPacketLink::Packets& packets) {
    for (const auto& p : packets) {
        if (!connected_) return;
        if (serial_.HasModemSignals()) {
            // Wait for the modem to take data; a lost carrier ends the wait, and after 8 s
            // the packet goes anyway.
            const plat::Tick start = plat::TickCount();
            while (!serial_.ClearToSendAndReady() && plat::TicksSince(plat::TickCount(), start) < kSignalWaitMs) {
                if (stop_.IsSet() || !serial_.CarrierDetect()) return;
                Sleep(10);
            }
        }
        std::lock_guard<std::mutex> hold(writeLock_);
        serial_.WriteAll(p.data(), p.size(), static_cast<uint32_t>(10 * p.size() + 10), &stop_);
    }
}

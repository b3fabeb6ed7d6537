/*
 * Runs both modems from one poll loop. Each pass reads what the computers wrote, notices closed
 * devices, runs each modem's timers, rings a waiting callee and, during a call, delivers the bytes
 * the line rate allows. Every modem reaction goes through Handle, which writes the modem's text to
 * its computer, queues line bytes and carries out a dial, answer or hang-up request. Only Dial
 * makes call_ Ringing, only Answer makes it Up, and EndCall sets it back to None for both ends.
 */
#include "phone_line.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace phone {
namespace {

constexpr size_t kReadBytes = 4096;
// What a modem holds for the line before it stops taking data from its computer, so that a
// slow line slows the sender instead of filling memory.
constexpr size_t kModemBuffer = 4096;
// This is the longest poll wait, so a device closed while it is not being polled is noticed within
// 20 ms.
constexpr int kDeviceWatchMs = 20;
const char kEndName[2] = {'A', 'B'};

}  // namespace

PhoneLine::PhoneLine(const LineOptions& options, LineTrace& trace)
    : options_(options), trace_(trace), ends_{End(options.bitsPerSecond, options.guardMs), End(options.bitsPerSecond, options.guardMs)} {}

Micros PhoneLine::Now() {
    return static_cast<Micros>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// B's pseudo terminal is created only if A's was, and error holds the first failure.
bool PhoneLine::Create(std::string* error) { return ends_[0].pty.Create(error) && ends_[1].pty.Create(error); }

void PhoneLine::Handle(int e, AtModem::Output& out, Micros now) {
    if (!out.toHost.empty()) {
        trace_.Text(now, kEndName[e], "<", out.toHost);
        if (ends_[e].attached) ends_[e].pty.Write(out.toHost);
    }
    if (!out.toLine.empty()) {
        // Line bytes that a modem produces outside an up call are dropped.
        if (call_ == Call::Up) ends_[e].toFar.Push(out.toLine.data(), out.toLine.size(), now);
    }
    // The request and number are copied before out is cleared, so the request runs once and out is
    // already empty when Dial, Answer or EndCall run.
    const AtModem::Request request = out.request;
    const std::string number = out.number;
    out = AtModem::Output();
    switch (request) {
        case AtModem::Request::Dial: Dial(e, number, now); break;
        case AtModem::Request::Answer: Answer(e, now); break;
        case AtModem::Request::HangUp: EndCall(e, now, std::string("end ") + kEndName[e] + " hung up"); break;
        case AtModem::Request::None: break;
    }
}

void PhoneLine::Dial(int e, const std::string& number, Micros now) {
    const int far = 1 - e;
    AtModem::Output out;
    // Dialling one's own number gives BUSY, and any number other than the far end's gives NO
    // CARRIER. The far end is busy while any call exists or while its modem is not idle. Only the
    // last case starts ringing, with the first ring due at once.
    if (number == options_.numbers[e]) {
        ends_[e].modem.DialFailed("BUSY", out);  // our own line
    } else if (number != options_.numbers[far]) {
        trace_.Event(now, std::string("end ") + kEndName[e] + " dialled " + number + ": no such number");
        ends_[e].modem.DialFailed("NO CARRIER", out);
    } else if (call_ != Call::None || ends_[far].modem.state() != AtModem::State::Idle) {
        ends_[e].modem.DialFailed("BUSY", out);
    } else {
        trace_.Event(now, std::string("end ") + kEndName[e] + " calls " + number);
        call_ = Call::Ringing;
        caller_ = e;
        nextRing_ = now;
    }
    // Passes the dial's failure result, if there was one, to the dialling computer.
    Handle(e, out, now);
}

void PhoneLine::Answer(int e, Micros now) {
    // Only the callee of a ringing call can answer; an answer request at any other time changes
    // nothing here.
    if (call_ != Call::Ringing || caller_ != 1 - e) return;
    call_ = Call::Up;
    trace_.Event(now, "call up at " + std::to_string(options_.bitsPerSecond) + " bit/s");
    for (int i = 0; i < 2; ++i) {
        // Both pipes start empty, so nothing queued before the call crosses the line.
        ends_[i].toFar.Clear();
        AtModem::Output out;
        ends_[i].modem.CallUp(out);
        Handle(i, out, now);
    }
}

void PhoneLine::EndCall(int from, Micros now, const std::string& why) {
    // Hanging up a call that has already ended does nothing.
    if (call_ == Call::None) return;
    const bool wasUp = call_ == Call::Up;
    call_ = Call::None;
    caller_ = -1;
    trace_.Event(now, why + (wasUp ? ": call ended" : ": call not answered"));
    trace_.CallEnded();
    for (int i = 0; i < 2; ++i) {
        ends_[i].toFar.Clear();
        // The end that ended the call is not told again. A line fault passes -1, so both modems
        // are told.
        if (i == from) continue;
        // A modem that loses the carrier drops the data it still held for the line; what
        // the computer writes after that is taken as commands.
        if (wasUp) ends_[i].pty.DropUnread();
        AtModem::Output out;
        if (wasUp) ends_[i].modem.CarrierLost(out);
        else ends_[i].modem.CallerGone(out);
        Handle(i, out, now);
    }
}

void PhoneLine::Fault() {
    const Micros now = Now();
    if (call_ == Call::None) return;
    EndCall(-1, now, "line fault");
}

void PhoneLine::ReadHost(int e, Micros now) {
    End& end = ends_[e];
    uint8_t buffer[kReadBytes];
    // Stops reading once the pipe holds 4096 bytes, so the pseudo terminal fills up and the
    // computer is slowed. For example, 4000 held leaves room for 96.
    const size_t room = kModemBuffer > end.toFar.Held() ? kModemBuffer - end.toFar.Held() : 0;
    if (room == 0) return;
    const long n = end.pty.Read(buffer, std::min(room, sizeof buffer));
    if (n <= 0) return;
    // Only command-mode text is traced here; online data is traced when it reaches the far end.
    if (!end.modem.Online()) trace_.Text(now, kEndName[e], ">", std::string(reinterpret_cast<char*>(buffer), n));
    AtModem::Output out;
    end.modem.FromHost(buffer, static_cast<size_t>(n), now, out);
    Handle(e, out, now);
}

void PhoneLine::Deliver(int e, Micros now) {
    PacedPipe& pipe = ends_[e].toFar;
    End& far = ends_[1 - e];
    const size_t ready = pipe.Ready(now);
    if (ready == 0) return;
    // Bytes that reach a modem in command mode (after its escape) are lost, as on a modem
    // without a buffer for them.
    const size_t taken = far.modem.Online() && far.attached ? far.pty.Write(pipe.Front(), ready) : ready;
    // Only the bytes that were taken are traced and consumed.
    trace_.Data(now, e, pipe.Front(), taken);
    pipe.Consume(taken);
}

void PhoneLine::WatchDevices(Micros now) {
    for (int e = 0; e < 2; ++e) {
        End& end = ends_[e];
        const bool hungUp = end.pty.HungUp();
        // attached follows the hang-up state both ways, so each close and each reopen is reported
        // once.
        if (end.attached && hungUp) {
            end.attached = false;
            trace_.Event(now, std::string("end ") + kEndName[e] + " closed its device (DTR low)");
            end.modem.HostClosed();
            // A closed device ends a call that is up, or one that this end is ringing as the
            // caller.
            if (call_ == Call::Up || caller_ == e) EndCall(e, now, std::string("end ") + kEndName[e] + " dropped DTR");
        } else if (!end.attached && !hungUp) {
            end.attached = true;
            trace_.Event(now, std::string("end ") + kEndName[e] + " opened its device");
        }
    }
}

void PhoneLine::Ring(Micros now) {
    if (call_ != Call::Ringing || now < nextRing_) return;
    // With ringMs at 2000, the callee rings at the dial and then every two seconds until answered.
    nextRing_ = now + static_cast<Micros>(options_.ringMs) * 1000;
    const int callee = 1 - caller_;
    AtModem::Output out;
    ends_[callee].modem.Ring(now, out);
    Handle(callee, out, now);
}

// The wait is the shortest of 20 ms, the next byte due on either pipe and the next ring, rounded
// up to whole ms. For example, a byte due in 1500 µs gives 2 ms.
int PhoneLine::NextWakeMs(Micros now) const {
    int64_t ms = kDeviceWatchMs;
    for (const End& end : ends_) {
        const int64_t due = end.toFar.NextDue(now);
        if (due >= 0) ms = std::min<int64_t>(ms, (due + 999) / 1000);
    }
    if (call_ == Call::Ringing) ms = std::min<int64_t>(ms, nextRing_ > now ? static_cast<int64_t>((nextRing_ - now + 999) / 1000) : 0);
    return static_cast<int>(ms);
}

void PhoneLine::Run(int wakeFd, const std::function<bool()>& onWake) {
    for (;;) {
        pollfd fds[3];
        // Records which poll slot each end got, or -1 when its device was not polled.
        int index[2] = {-1, -1};
        nfds_t count = 0;
        fds[count++] = {wakeFd, POLLIN, 0};
        for (int e = 0; e < 2; ++e) {
            // A closed device is watched by time: its master reports the hang-up all along.
            if (!ends_[e].attached || ends_[e].toFar.Held() >= kModemBuffer) continue;
            index[e] = static_cast<int>(count);
            fds[count++] = {ends_[e].pty.fd(), POLLIN, 0};
        }
        ::poll(fds, count, NextWakeMs(Now()));
        // Signals are handled first, and a false from onWake ends Run before anything else in this
        // pass.
        if ((fds[0].revents & POLLIN) != 0 && !onWake()) return;
        // Time is read once after waking, so every step of the pass sees the same moment.
        const Micros now = Now();
        for (int e = 0; e < 2; ++e)
            if (index[e] >= 0 && (fds[index[e]].revents & POLLIN) != 0) ReadHost(e, now);
        WatchDevices(now);
        for (int e = 0; e < 2; ++e) {
            AtModem::Output out;
            // Lets each modem act on elapsed time even when nothing arrived.
            ends_[e].modem.Tick(now, out);
            Handle(e, out, now);
        }
        Ring(now);
        // Bytes move between the ends only while the call is up.
        if (call_ == Call::Up)
            for (int e = 0; e < 2; ++e) Deliver(e, now);
    }
}

}  // namespace phone

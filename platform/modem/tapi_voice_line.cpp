/*
 * Dials a number on a voice modem and plays a WAV clip into the answered call through the
 * CTapiLine base. PlayToNumber runs the whole call in a fixed order: open, AT+FCLASS=8, dial and
 * wait for the answer within connectMs, read the clip, choose and set a sample mode, convert,
 * Play, wait for the modem to drain, hang up and return to AT+FCLASS=0. Play repeats the clip,
 * pacing each write against a clock started before its first write so it stays at most aheadMs
 * ahead of playing time. WaitUntil is the wait both ends use; it stops early on a stop event or a
 * lost connection.
 */
#include "platform/modem/tapi_voice_line.h"

#include <algorithm>
#include <cstdio>

#include "platform/audio/wave_clip.h"
#include "platform/base/tick.h"
#include "platform/modem/modem_devices.h"
#include "platform/modem/voice_samples.h"

namespace {

// Speaker volume high, speaker on, as for any call a person may want to listen to.
constexpr int kSpeakerVolume = 2;
constexpr int kSpeakerMode = 2;

}  // namespace

CTapiVoiceLine::CTapiVoiceLine(ModemTimings timings, VoiceCallTimings voice) : CTapiLine(timings), voice_(voice) {}

int CTapiVoiceLine::PlayToNumber(const std::string& device, const std::string& number, const std::string& clipPath,
                                 int, const std::vector<plat::Event*>& stops) {
    // Reset before any early return, so PlaysStarted reports 0 for a call that never reached Play.
    plays_ = 0;
    if (OpenByName(device, kSpeakerVolume, kSpeakerMode, plat::kMediaVoice) == 0) return 0;
    if (!Command("AT+FCLASS=8")) {
        std::fprintf(stderr, "modem %s: no voice mode\n", device.c_str());
        Close();
        return 0;
    }
    // Dialling and waiting for the answer share one connectMs budget. If Dial takes 15000 of 60000
    // ms, WaitForConnect gets 45000. If Dial used it all, the call counts as unanswered; the `<`
    // test also keeps the unsigned subtraction from wrapping.
    const plat::Tick dialled = plat::TickCount();
    bool answered = Dial(number, plat::kMediaVoice, stops) == 1;
    if (answered) {
        const uint32_t waited = plat::TicksSince(plat::TickCount(), dialled);
        answered = waited < voice_.connectMs &&
                   WaitForConnect(stops, static_cast<int>(voice_.connectMs - waited)) == 1;
    }
    // Stays Failed on every branch that cannot play (unreadable clip, no mode, AT+VSM refused,
    // empty sound), so the call returns 0.
    PlayEnd end = PlayEnd::Failed;
    if (answered) {
        WaveClip clip;
        std::vector<std::string> offer;
        std::optional<plat::VoiceSampleMode> mode;
        if (!clip.Read(clipPath)) {
            std::fprintf(stderr, "voice call: %s\n", clip.LastError().c_str());
        } else if (!Command("AT+VSM=?", &offer) ||
                   !(mode = plat::ChooseVoiceSampleMode(offer, clip.fileFormat))) {
            std::fprintf(stderr, "voice call: modem %s takes no linear 8 kHz sound for %s\n", device.c_str(),
                         clipPath.c_str());
        } else if (Command("AT+VSM=" + std::to_string(mode->id) + ",8000")) {
            const std::vector<uint8_t> sound = plat::ConvertVoiceSamples(clip.samples, clip.fileFormat.bitsPerSample, *mode);
            // The converted vector is separate from the clip, so the clip's buffer is freed before
            // the long play.
            clip.FreeData();
            // One second of sound is 16000 bytes in a 16-bit mode and 8000 in an 8-bit mode.
            if (!sound.empty()) end = Play(sound, 8000u * static_cast<uint32_t>(mode->bits / 8), stops);
        }
    }
    // The events are checked as well as the result, so a stop set after Play returned still skips
    // the drain wait.
    const bool stopped =
        end == PlayEnd::Stopped || std::any_of(stops.begin(), stops.end(), [](plat::Event* e) { return e->IsSet(); });
    if (!stopped && IsSendingVoice()) {
        // The end of the sound: the modem answers OK once it has played what it holds. When
        // the far end went (hung up, busy tone), nobody hears that: it is dropped first.
        EndVoice(!IsConnected());
        const plat::Tick start = plat::TickCount();
        // Play keeps at most aheadMs of sound queued in the modem, so draining takes about that
        // long plus one command reply. With aheadMs 400, the limit is 400 ms plus commandMs.
        const uint32_t limit = voice_.aheadMs + timings_.commandMs;
        bool stop = false;
        // Ends when the modem leaves voice sending, the line drops, a stop is set, or the limit
        // passes.
        while (IsSendingVoice() && IsConnected() && !stop) {
            const uint32_t waited = plat::TicksSince(plat::TickCount(), start);
            if (waited >= limit) break;
            WaitForChange(stops, limit - waited, &stop);
        }
    }
    HangUp();
    // Back to data calls for whoever uses the modem next; after a stop nobody waits for it.
    if (stopped) WriteCommand("AT+FCLASS=0");
    else Command("AT+FCLASS=0");
    Close();
    // Played and FarEndGone give 1; Stopped and Failed give 0.
    return end == PlayEnd::Played || end == PlayEnd::FarEndGone ? 1 : 0;
}

CTapiVoiceLine::PlayEnd CTapiVoiceLine::Play(const std::vector<uint8_t>& sound, uint32_t bytesPerSecond,
                                             const std::vector<plat::Event*>& stops) {
    // AT+VTX answers CONNECT; the line thread then takes the modem's DLE codes.
    if (!WriteCommand("AT+VTX")) return PlayEnd::Failed;
    // The line thread reports voice sending once AT+VTX is answered with CONNECT; this waits up to
    // commandMs for that.
    const plat::Tick asked = plat::TickCount();
    bool stopped = false;
    while (!IsSendingVoice()) {
        if (!IsConnected()) return PlayEnd::FarEndGone;
        const uint32_t waited = plat::TicksSince(plat::TickCount(), asked);
        if (waited >= timings_.commandMs) return PlayEnd::Failed;
        WaitForChange(stops, timings_.commandMs - waited, &stopped);
        if (stopped) return PlayEnd::Stopped;
    }
    // Rounded down to an even count so a 16-bit sample is never split between writes, and never
    // below 2. At 16000 B/s with pieceMs 40 this is 640 bytes; at 8000 B/s it is 320.
    const size_t piece = std::max<size_t>(2, bytesPerSecond * voice_.pieceMs / 1000) & ~size_t{1};
    const plat::Tick first = plat::TickCount();
    uint64_t sent = 0;  // bytes of sound, over all plays
    std::vector<uint8_t> shielded;
    bool timeUp = false;
    while (plays_ < voice_.maxPlays && !timeUp) {
        ++plays_;
        for (size_t offset = 0; offset < sound.size(); offset += piece) {
            // Sound due after the time limit is never sent.
            const uint64_t dueMs = sent * 1000 / bytesPerSecond;
            if (dueMs >= voice_.playLimitMs) {
                timeUp = true;
                break;
            }
            // The first aheadMs of sound goes out without waiting, which fills the modem's buffer.
            const uint32_t sendAt = dueMs > voice_.aheadMs ? static_cast<uint32_t>(dueMs - voice_.aheadMs) : 0;
            if (!WaitUntil(first, sendAt, stops, &stopped)) return stopped ? PlayEnd::Stopped : PlayEnd::FarEndGone;
            const size_t n = std::min(piece, sound.size() - offset);
            // The vector is cleared and reused, so its capacity is kept from piece to piece.
            shielded.clear();
            plat::AppendDleShielded(sound.data() + offset, n, shielded);
            // WriteVoice watches only the first stop event. When the write fails, that event
            // decides between Stopped and Failed.
            if (!WriteVoice(shielded.data(), shielded.size(), timings_.commandMs, stops.empty() ? nullptr : stops[0]))
                return stops.empty() || !stops[0]->IsSet() ? PlayEnd::Failed : PlayEnd::Stopped;
            sent += n;
        }
    }
    // The last play runs to its end, or to the time limit.
    const uint64_t endMs = std::min<uint64_t>(sent * 1000 / bytesPerSecond, voice_.playLimitMs);
    if (!WaitUntil(first, static_cast<uint32_t>(endMs), stops, &stopped))
        return stopped ? PlayEnd::Stopped : PlayEnd::FarEndGone;
    return PlayEnd::Played;
}

// Checks the connection before each wait, so a hang-up ends the wait at once. A false return with
// `*stopped` still false means the far end went.
bool CTapiVoiceLine::WaitUntil(uint32_t start, uint32_t ms, const std::vector<plat::Event*>& stops, bool* stopped) {
    *stopped = false;
    for (;;) {
        if (!IsConnected()) return false;
        const uint32_t waited = plat::TicksSince(plat::TickCount(), start);
        if (waited >= ms) return true;
        WaitForChange(stops, ms - waited, stopped);
        if (*stopped) return false;
    }
}

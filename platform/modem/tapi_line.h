#pragma once
// One modem line for the whole system: opened by name from the modem list, it answers
// incoming data calls after a number of rings, places data calls, hangs up, and carries the
// packet link over a connected data call. The modem is driven with AT commands; one line
// thread reads everything the modem sends (result codes while in command mode, link bytes
// while connected) and writes the link's packets. Every wait of the owner also wakes on its
// stop events; stopping the thread joins it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/event.h"
#include "platform/modem/modem_devices.h"
#include "platform/modem/packet_link.h"
#include "platform/modem/result_codes.h"
#include "platform/modem/serial_line.h"

struct ModemTimings {
    uint32_t commandMs = 2000;        // a command's OK
    uint32_t dialReplyMs = 20000;     // a dial's first answer; then the call still rings on
    uint32_t escapeGuardMs = 1000;    // silence around "+++"
    uint32_t dtrDropMs = 500;         // DTR low to hang up
    uint32_t ringGapMs = 8000;        // no ring this long: the caller gave up
    plat::ModemPacketLink::Timing link;
};

class CTapiLine {
public:
    explicit CTapiLine(ModemTimings timings = {});
    virtual ~CTapiLine();
    CTapiLine(const CTapiLine&) = delete;
    CTapiLine& operator=(const CTapiLine&) = delete;

    // Opens the modem of the list with exactly this name; 0 when there is none or it fails.
    int OpenByName(const std::string& name, int speakerVolume, int speakerMode, int mediaModes);
    // Opens this modem (closing whatever was open first) and sets it up; 1 or 0.
    int Open(const plat::ModemDevice& device, int speakerVolume, int speakerMode, int mediaModes);
    // Answers incoming data calls on the given ring; 0 when no line is open.
    int SetAutoAnswer(int rings);
    // Dials `number` (digits and dialling characters only). Returns 1 when the call came
    // up, or still rings after the reply time (WaitForConnect goes on); 0 when the number is
    // refused, the modem reports a failure, or a stop event is set (the attempt is aborted).
    // A voice call stays in command mode: it is up once the modem answers the dial (OK or
    // VCON), as a modem need not hear the far end pick up.
    int Dial(const std::string& number, int mediaMode, const std::vector<plat::Event*>& stops = {});
    // 1 as soon as the call is connected; 0 on time-out (-1: none), when the attempt ended or
    // when a stop event is set.
    int WaitForConnect(const std::vector<plat::Event*>& stops, int timeoutMs);
    bool IsConnected() const { return connected_.load(); }
    bool IsOpen() const;
    // Ends the call and the link; 0 when there was no call.
    int HangUp();
    // Hangs up, stops the line thread and closes the device.
    void Close();

    // The packet link over the connected call.
    int SendLinkMessage(const uint8_t* data, size_t size, int channel, int burst, int kind);
    size_t ReceiveLinkMessage(uint8_t* buffer, size_t capacity, uint32_t timeoutMs, int channel);
    bool HasLinkMessage(int channel) const;
    plat::ModemPacketLink& Link() { return link_; }

    // For tests and the log: calls answered since the line opened, the last result code.
    int AnswersSent() const { return answers_.load(); }
    std::string DeviceName() const;

protected:
    // Sends a command and waits for its OK; false on ERROR or time-out. With `lines`, the
    // information lines the modem sent before the OK are returned in them.
    bool Command(const std::string& command, std::vector<std::string>* lines = nullptr);
    bool WriteCommand(const std::string& command);
    bool WriteRaw(const std::string& bytes);
    // Writes voice bytes (already shielded); false when they cannot be written in time or
    // `stop` (may be null) is set while the modem holds them back.
    bool WriteVoice(const uint8_t* data, size_t size, uint32_t timeoutMs, plat::Event* stop);
    // Waits for a change of the call state, a stop event or the time-out; false unless the
    // state changed.
    bool WaitForChange(const std::vector<plat::Event*>& stops, uint32_t timeoutMs, bool* stopped);
    // A voice call's modem is sending sound (between the CONNECT of AT+VTX and its OK).
    bool IsSendingVoice() const { return voiceTx_.load(); }
    // Tells the modem the sound ends (DLE ETX), dropping what it still holds first when
    // `drop` (DLE CAN); only once per AT+VTX.
    void EndVoice(bool drop);

    const ModemTimings timings_;

private:
    enum class Mode { Command, Data, VoiceTx };

    void Run();
    void HandleCommandBytes(const uint8_t* data, size_t size);
    void HandleResult(plat::ModemResult result);
    void HandleDataBytes(const uint8_t* data, size_t size);
    void HandleVoiceBytes(const uint8_t* data, size_t size);
    void FarEndGone();
    void CarrierLost();
    // A modem without signals lost the carrier while a packet came in: its report is the
    // last thing it sent, after the packet's cut-off start (held, or refused as damage once
    // the report's bytes completed a header), and no whole packet took it in.
    bool ReportEndsAStalledPacket(plat::Tick now) const;
    void PumpLink();
    void WritePackets(plat::ModemPacketLink::Packets& packets);
    void StopThread();
    void NotifyChange();
    // Waits, at most a command's time, for an OK after the `oksBefore`th.
    void WaitForOk(int oksBefore);

    plat::SerialLine serial_;
    plat::ModemPacketLink link_;
    std::thread thread_;
    plat::Event stop_{true, false};
    plat::Event changed_{false, false};  // auto reset: one owner waits at a time
    std::mutex writeLock_;    // commands of the owner and packets of the line thread
    std::mutex hangUpLock_;
    mutable std::mutex stateLock_;
    std::string deviceName_;
    bool inBandCarrier_ = false;  // set by Open before the line thread starts

    // State shared by the owner and the line thread.
    std::atomic<bool> connected_{false};
    std::atomic<bool> answerMode_{false};
    std::atomic<int> ringCount_{2};
    std::atomic<int> answers_{0};
    std::atomic<int> oks_{0};
    std::atomic<int> errors_{0};
    std::atomic<int> callEnds_{0};       // calls or attempts that ended
    std::atomic<bool> inCall_{false};    // dialling, answering or connected
    std::atomic<Mode> mode_{Mode::Command};
    std::atomic<bool> resetCall_{false};  // the owner ended the call: the line thread forgets its rings
    std::atomic<bool> voiceCall_{false};  // the call was placed in voice mode
    std::atomic<bool> voiceDialing_{false};  // its answer is awaited
    std::atomic<bool> voiceTx_{false};
    std::atomic<bool> voiceEnding_{false};  // the end of the sound was sent
    std::vector<std::string> infoLines_;  // under stateLock_: lines that are not result codes
    bool collectInfo_ = false;            // under stateLock_

    // Line thread only.
    std::string lineText_;
    std::string tail_;                   // last bytes between packets, for in-band carrier loss
    std::string dataTail_;               // last bytes of the call, packets or not
    plat::Tick lastDataBytes_ = 0;       // when the call's last bytes came
    bool dlePending_ = false;            // a DLE from the modem waits for its code
    int rings_ = 0;
    bool answered_ = false;
    plat::Tick lastRing_ = 0;
};

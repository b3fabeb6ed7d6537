#pragma once
// Simulated modems for tests: each one answers AT commands on the master side of a pseudo
// terminal whose other side a line opens as its device. The exchange connects a dialled
// number to the modem that has it: the callee rings until it answers with ATA, then both get
// CONNECT and bytes flow between them at a set throughput and latency, with loss,
// corruption and duplication injected on request. The far end's hang-up arrives in band as
// NO CARRIER (a pseudo terminal has no carrier signal). A voice dial (ending in ';') of a
// number in the exchange rings that modem like any call; a paging string (a number nobody
// in the exchange has, followed by pauses and codes) rings nobody: the modem dials the whole
// string, pauses included, answers OK and holds the call in command mode until ATH.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

struct LinkQuality {
    uint32_t bytesPerSecond = 960;  // each way; 0 = as fast as the pty goes
    uint32_t latencyMs = 0;
    // Probabilities per chunk the sending modem wrote (about one packet).
    double loss = 0;
    double corruption = 0;  // one byte flipped
    double duplication = 0;
    uint32_t seed = 1;
};

class ModemExchange {
public:
    // Sees each chunk a modem sends in a call (`from` is its number) and returns what goes
    // on: nothing to drop it, several to duplicate it. Runs before the random faults.
    using Tamper = std::function<std::vector<std::vector<uint8_t>>(const std::string& from, std::vector<uint8_t> chunk)>;

    ModemExchange();
    ~ModemExchange();
    ModemExchange(const ModemExchange&) = delete;
    ModemExchange& operator=(const ModemExchange&) = delete;

    // A modem with this number; returns the device path a line opens.
    std::string AddModem(const std::string& number);
    // Writes a modem list naming every modem ("<number> modem", data and voice, no signals)
    // and returns its path.
    std::string WriteModemList(const std::string& folder) const;

    void SetQuality(const LinkQuality& quality);
    void SetTamper(Tamper tamper);
    void SetRingIntervalMs(uint32_t ms);
    void SetNoAnswerMs(uint32_t ms);
    // How long a modem takes over each ',' of a voice dial string (a real modem: S8, 2 s).
    void SetDialPauseMs(uint32_t ms);
    // Every dial from this modem gets this result code at once (e.g. "ERROR", "NO DIALTONE").
    void SetDialReply(const std::string& number, const std::string& code);
    // A busy modem answers callers with BUSY.
    void SetBusy(const std::string& number, bool busy);
    // The modem loses the call as if the far end hung up: both sides get NO CARRIER.
    void DropCall(const std::string& number);
    // Writes raw bytes out of a modem towards its line (as if the modem sent them).
    void Inject(const std::string& number, const std::string& bytes);

    // Voice: a modem answers AT+FCLASS=? with `classes` (default "0,1,8"; without 8 it has no
    // voice mode) and AT+VSM=? with `modes`, one line each.
    void SetClasses(const std::string& number, const std::string& classes);
    void SetVoiceModes(const std::string& number, const std::vector<std::string>& modes);
    // The modem with this number is a telephone that picks voice calls up after `rings`.
    void SetPhone(const std::string& number, int rings);
    // The sound a modem took after AT+VTX (DLE shielding removed), over all its calls.
    std::vector<uint8_t> VoiceSent(const std::string& number) const;
    // Times the sound was ended with DLE ETX and with DLE CAN.
    int VoiceEnds(const std::string& number) const;
    int VoiceCancels(const std::string& number) const;

    // Observations.
    std::vector<std::string> Commands(const std::string& number) const;  // AT command lines received
    int CountCommands(const std::string& number, const std::string& prefix) const;
    bool IsConnected(const std::string& number) const;
    bool IsRinging(const std::string& number) const;
    // Voice dials this modem dialled through to the end (answered OK).
    int VoiceDialsThrough(const std::string& number) const;

private:
    struct Modem;
    struct Chunk {
        uint32_t due;
        std::vector<uint8_t> bytes;
    };
    void Run();
    void ReadFrom(Modem& m, uint32_t now);
    void CommandLine(Modem& m, const std::string& line, uint32_t now);
    void Send(Modem& m, const std::string& text);
    void Hangup(Modem& m, bool tellPeer);
    // Takes sound in AT+VTX; returns where command bytes start again (`n` when none do).
    size_t TakeVoice(Modem& m, const uint8_t* bytes, size_t n);
    void Deliver(uint32_t now);
    Modem* Find(const std::string& number) const;

    mutable std::mutex lock_;
    std::map<std::string, std::unique_ptr<Modem>> modems_;
    LinkQuality quality_;
    Tamper tamper_;
    std::mt19937 random_{1};
    uint32_t ringIntervalMs_ = 100;
    uint32_t noAnswerMs_ = 30000;
    uint32_t dialPauseMs_ = 0;
    std::atomic<bool> stop_{false};
    int wake_ = -1;
    std::thread thread_;
};

#pragma once
// The remote video and settings requests over a modem call instead of TCP: the server
// answers data calls on its modem and serves each request that arrives over the packet
// link, video on channel 1 and settings on channel 2, with the same replies as TCP 912 and
// 913. It does no work of its own: the core calls Tick on its tick thread, and one tick
// handles at most one settings and one video request. A tick never waits for the modem:
// it takes only messages that have arrived, and sending only queues.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/modem/tapi_line.h"

class CChannelBank;
class CRemoteSettingsSource;
class CRemoteVideoSource;
class CUserList;
class CVideoReplyCoder;

class CModemRemoteLink {
public:
    static constexpr int kVideoChannel = 1;
    static constexpr int kSettingsChannel = 2;
    static constexpr int kAnswerRings = 2;
    static constexpr const char* kLogFile = "TapiRemote.log";

    // What the link reads and changes of the server.
    struct Services {
        CChannelBank* bank = nullptr;
        const CUserList* users = nullptr;
        const CRemoteVideoSource* video = nullptr;
        CRemoteSettingsSource* settings = nullptr;  // logins and cameras of the settings requests
        int channels = 16;  // capture channels served (0 .. channels - 1)
    };

    explicit CModemRemoteLink(ModemTimings timings = {});
    ~CModemRemoteLink();
    CModemRemoteLink(const CModemRemoteLink&) = delete;
    CModemRemoteLink& operator=(const CModemRemoteLink&) = delete;

    // Opens the named modem for answering after two rings; true when it answers (or the
    // link was open already). Waits for the modem's answer to its set-up.
    bool Open(const std::string& modemName, const Services& services);
    // The same without waiting (the user-interface thread never waits for a modem): false
    // when no modem of the list has that name, else the line opens on a thread of its own
    // and the link serves once it answers.
    bool StartOpen(const std::string& modemName, const Services& services);
    // The names of the modems that can make voice calls, which a settings reply lists after
    // the camera's settings (for TCP 913 as well).
    static std::vector<std::string> VoiceModemNames();
    // The per-tick step (core tick thread). True when a camera took a set of settings in
    // it, so the caller keeps the change where the setup screens keep theirs.
    bool Tick(int tick);
    // Hangs up and closes the line; a later Open opens it again.
    void Close();
    bool IsConnected() const { return line_.IsConnected(); }
    bool IsActive() const { return active_.load(); }
    CTapiLine& Line() { return line_; }

private:
    // True when a camera took the request's settings.
    bool ServeSettings();
    void ServeVideo(int tick);
    void Send(const uint8_t* data, size_t size, int channel);

    void JoinOpener();

    CTapiLine line_;
    std::thread opener_;
    std::atomic<bool> active_{false};
    bool firstRequest_ = true;
    Services services_;
    std::unique_ptr<CVideoReplyCoder> coder_;
    std::unique_ptr<uint8_t[]> request_;
    std::unique_ptr<uint8_t[]> reply_;
};

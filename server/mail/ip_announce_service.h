#pragma once
// The IP announcement service: every interval, a thread reads the announcement mailbox
// (POP3) for the newest announcement and, when this server's address differs from it, mails
// the address to the announcement address (SMTP). Failures are silent: a mailbox that cannot
// be read counts as holding no announcement, and a failed send is tried again next cycle.
//
// Threads: the settings are changed (SetSettings, Load, SetEnvironment) only while the
// thread is stopped; Stop sets the stop event, which also ends any network wait at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "lib/persistence/persistent.h"
#include "platform/base/event.h"
#include "platform/net/blocking_socket.h"
#include "server/mail/ip_announce_settings.h"

class BlobReader;

class CIpAnnounceService : public CPersistent {
public:
    static constexpr int kMinInterval = 10;
    static constexpr size_t kMaxString = IpAnnounceSettings::kMaxString;

    // What the service reaches beyond its settings; tests and the core may replace it.
    struct Environment {
        int pop3Port = 110;
        int smtpPort = 25;
        std::function<std::string()> ownAddress;  // empty: the first up, non-loopback IPv4 address
        uint32_t msPerIntervalSecond = 1000;
        plat::SocketTimeouts timeouts;
    };

    CIpAnnounceService();
    // Stops the thread first.
    ~CIpAnnounceService() override;
    CIpAnnounceService(const CIpAnnounceService&) = delete;
    CIpAnnounceService& operator=(const CIpAnnounceService&) = delete;

    // Parses the service's blob into `out` without changing anything; false when it cannot
    // be parsed (a string over 255 bytes, or the data ends first).
    static bool ParseBlob(BlobReader& in, IpAnnounceSettings& out);

    // Refused (0, nothing changed) when the blob cannot be parsed. Only while stopped.
    int Load(const uint8_t* data, size_t size) override;
    // 0 when it does not fit or the password cannot be protected.
    int Save(uint8_t* data, size_t capacity) override;
    int Process(int arg) override { return NothingToProcess(arg); }
    // 0 when the thread runs already, a required text is empty or the interval is below 10;
    // else starts the thread (its first cycle one interval later) and returns 1.
    int Start() override;
    // Sets the sent count to 0; 0 when no thread runs, else ends it and returns 1.
    int Stop() override;
    int Reset() override { return NothingToDo(); }

    void SetSettings(const std::string& mailboxServer, const std::string& smtpServer, const std::string& address,
                     const std::string& mailboxUser, const std::string& mailboxPassword, int interval);
    void GetSettings(std::string& mailboxServer, std::string& smtpServer, std::string& address,
                     std::string& mailboxUser, std::string& mailboxPassword, int* interval = nullptr) const;
    // Settings as a whole, as the core's configuration file parsed them. Only while stopped.
    void ApplySettings(const IpAnnounceSettings& settings) { m_settings = settings; }
    void SetEnvironment(Environment environment) { m_env = std::move(environment); }

    bool IsRunning() const { return m_thread.joinable(); }
    // One cycle as the thread runs it: scan the mailbox, then announce. Only while stopped.
    void RunCycle();
    // Reads the mailbox; true with the last known address set when an announcement is found.
    bool ScanMailbox();
    // Mails the current address when it differs from the last known one, or when nothing
    // was sent since it last differed.
    void Announce();

    int GetSentCount() const { return m_nSentCount.load(); }
    // Cycles run since construction.
    int GetCycleCount() const { return m_nCycles.load(); }
    // Only while stopped.
    std::string GetLastKnownAddress() const { return m_strLastKnown; }

private:
    void AnnounceThread();
    std::string CurrentAddress() const;

    plat::Event m_stop{true, false};
    std::thread m_thread;
    IpAnnounceSettings m_settings;
    Environment m_env;
    std::atomic<int> m_nSentCount{0};
    std::atomic<int> m_nCycles{0};
    std::string m_strLastKnown;  // the thread's while it runs
};

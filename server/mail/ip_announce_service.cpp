/*
 * Runs the IP announcement cycle on its own thread. After each interval it scans the POP3 mailbox
 * newest first for an announcement, then mails the current address over SMTP. The last known
 * address and the sent count link the two steps: a scan that finds nothing forces a send, and an
 * address already sent is not sent twice.
 */
#include "server/mail/ip_announce_service.h"

#include <optional>

#include "lib/mail/pop3_client.h"
#include "lib/mail/simple_mail_message.h"
#include "lib/mail/smtp_auth_client.h"
#include "lib/persistence/blob.h"
#include "platform/base/systime.h"
#include "platform/net/socket_address.h"

CIpAnnounceService::CIpAnnounceService() = default;

CIpAnnounceService::~CIpAnnounceService() {
    if (m_thread.joinable()) {
        m_stop.Set();
        m_thread.join();
    }
}

bool CIpAnnounceService::ParseBlob(BlobReader& in, IpAnnounceSettings& out) {
    return ParseIpAnnounceSettings(in, out);
}

int CIpAnnounceService::Load(const uint8_t* data, size_t size) {
    // Parses into a local, so a blob that fails leaves the stored settings untouched. Returns the
    // bytes consumed.
    if (data == nullptr) return 0;
    BlobReader in(data, size);
    IpAnnounceSettings s;
    if (!ParseBlob(in, s)) return 0;
    m_settings = std::move(s);
    return static_cast<int>(in.offset());
}

int CIpAnnounceService::Save(uint8_t* data, size_t capacity) {
    return SaveIpAnnounceSettings(m_settings, data, capacity);
}

void CIpAnnounceService::SetSettings(const std::string& mailboxServer, const std::string& smtpServer,
                                     const std::string& address, const std::string& mailboxUser,
                                     const std::string& mailboxPassword, int interval) {
    m_settings.Change(mailboxServer, smtpServer, address, mailboxUser, mailboxPassword, interval);
}

void CIpAnnounceService::GetSettings(std::string& mailboxServer, std::string& smtpServer, std::string& address,
                                     std::string& mailboxUser, std::string& mailboxPassword, int* interval) const {
    mailboxServer = m_settings.mailboxServer;
    smtpServer = m_settings.smtpServer;
    address = m_settings.address;
    mailboxUser = m_settings.mailboxUser;
    mailboxPassword = m_settings.mailboxPassword;
    if (interval) *interval = m_settings.interval;
}

int CIpAnnounceService::Start() {
    if (m_thread.joinable()) return 0;
    if (m_settings.mailboxServer.empty() || m_settings.smtpServer.empty() || m_settings.address.empty() ||
        m_settings.interval < kMinInterval)
        return 0;
    // A previous Stop left the event set; without the reset, the new thread would end at its first
    // wait.
    m_stop.Reset();
    m_thread = std::thread([this] { AnnounceThread(); });
    return 1;
}

int CIpAnnounceService::Stop() {
    // Resetting the count even with no thread running lets the next run send the address again,
    // though it has not changed.
    m_nSentCount = 0;
    if (!m_thread.joinable()) return 0;
    m_stop.Set();
    m_thread.join();
    return 1;
}

void CIpAnnounceService::AnnounceThread() {
    // Example: an interval of 60 at 1000 ms per second waits 60000 ms between cycles. Wait returns
    // true once stop is set, which ends the loop.
    const uint64_t waitMs = static_cast<uint64_t>(m_settings.interval) * m_env.msPerIntervalSecond;
    // Event waits take 32 bits; an interval beyond 49 days waits 49 days.
    const uint32_t wait = waitMs >= plat::kInfinite ? plat::kInfinite - 1 : static_cast<uint32_t>(waitMs);
    while (!m_stop.Wait(wait)) RunCycle();
}

std::string CIpAnnounceService::CurrentAddress() const {
    return m_env.ownAddress ? m_env.ownAddress() : plat::OwnIpv4Address();
}

void CIpAnnounceService::RunCycle() {
    // A mailbox with no readable announcement clears the last known address, so Announce treats
    // the current address as changed.
    if (!ScanMailbox()) m_strLastKnown.clear();
    Announce();
    ++m_nCycles;
}

bool CIpAnnounceService::ScanMailbox() {
    const IpAnnounceSettings& s = m_settings;
    if (s.mailboxUser.empty() || s.mailboxPassword.empty() || s.mailboxServer.empty()) return false;
    CPop3Client client(s.mailboxServer, m_env.pop3Port, s.mailboxUser, s.mailboxPassword);
    client.SetStopEvent(&m_stop);
    client.SetTimeouts(m_env.timeouts);
    if (!client.Connect()) return false;
    // Messages that fail to download or lack an address are skipped. A dropped connection ends the
    // scan with false.
    const int count = client.GetMessageCount();
    // The newest mail has the highest number.
    for (int n = count; n >= 1 && client.IsConnected(); --n) {
        CSimpleMailMessage message;
        if (!client.Retrieve(n, message)) continue;
        if (message.subject.compare(0, std::char_traits<char>::length(kIpAnnouncePrefix), kIpAnnouncePrefix) != 0)
            continue;
        std::optional<std::string> address = AnnouncedAddress(message.body);
        if (!address) continue;
        m_strLastKnown = *address;
        return true;
    }
    return false;
}

void CIpAnnounceService::Announce() {
    const std::string current = CurrentAddress();
    if (current.empty()) return;  // no address to tell anyone

    CSimpleMailMessage message;
    message.sender = m_settings.address;
    message.subject = std::string(kIpAnnouncePrefix) + " - " +
                      plat::FormatLocalTime("%d/%m/%Y %H:%M:%S", plat::TimeNow());
    message.AddRecipient(m_settings.address, std::string());
    message.body = current + "\r\n";

    // A changed address resets the count and sends. An unchanged one is sent only if nothing went
    // out since it changed, so a failed send is retried next cycle.
    if (current != m_strLastKnown) {
        m_nSentCount = 0;
        m_strLastKnown = current;
    } else if (m_nSentCount != 0) {
        return;
    }
    CSmtpAuthClient smtp(m_settings.smtpServer, m_env.smtpPort);
    smtp.SetStopEvent(&m_stop);
    smtp.SetTimeouts(m_env.timeouts);
    // The count rises only when connect, send and disconnect all succeed.
    if (smtp.Connect(std::string(), std::string()) && smtp.SendMail(message) && smtp.Disconnect()) ++m_nSentCount;
}

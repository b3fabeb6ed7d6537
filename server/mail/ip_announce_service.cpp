#include "server/mail/ip_announce_service.h"

#include <optional>

#include "lib/mail/pop3_client.h"
#include "lib/mail/simple_mail_message.h"
#include "lib/mail/smtp_auth_client.h"
#include "lib/persistence/blob.h"
#include "platform/base/systime.h"
#include "platform/net/socket_address.h"
#include "platform/profile/protect.h"

// A mail whose first line is no address (damaged, or edited by hand) is not taken for one.
std::optional<std::string> CIpAnnounceService::AnnouncedAddress(const std::string& body) {
    const size_t lf = body.find('\n');
    if (lf == std::string::npos) return std::nullopt;
    std::string line = body.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!plat::IsDottedAddress(line)) return std::nullopt;
    return line;
}

CIpAnnounceService::CIpAnnounceService() = default;

CIpAnnounceService::~CIpAnnounceService() {
    if (m_thread.joinable()) {
        m_stop.Set();
        m_thread.join();
    }
}

bool CIpAnnounceService::ParseBlob(BlobReader& in, IpAnnounceSettings& out) {
    IpAnnounceSettings s;
    if (!in.ReadString(s.mailboxServer, kMaxString) || !in.ReadString(s.smtpServer, kMaxString) ||
        !in.ReadString(s.address, kMaxString) || !in.ReadString(s.mailboxUser, kMaxString) ||
        !in.ReadString(s.passwordStored, kMaxString) || !in.ReadInt(s.interval))
        return false;
    std::optional<std::string> clear = plat::Unprotect(s.passwordStored);
    s.passwordLost = !clear.has_value();
    // A password that cannot be turned back logs in nowhere: the service then announces
    // every interval, as for a mailbox it cannot read.
    s.mailboxPassword = clear.value_or(std::string());
    out = std::move(s);
    return true;
}

int CIpAnnounceService::Load(const uint8_t* data, size_t size) {
    if (data == nullptr) return 0;
    BlobReader in(data, size);
    IpAnnounceSettings s;
    if (!ParseBlob(in, s)) return 0;
    m_settings = std::move(s);
    return static_cast<int>(in.offset());
}

int CIpAnnounceService::Save(uint8_t* data, size_t capacity) {
    const IpAnnounceSettings& s = m_settings;
    std::string stored;
    const bool unchanged = s.passwordLost ? s.mailboxPassword.empty()
                                          : plat::IsProtected(s.passwordStored) &&
                                                plat::Unprotect(s.passwordStored) == s.mailboxPassword;
    if (unchanged) {
        // Written back as it was read: a lost password stays recoverable with its key, and
        // an unchanged one does not make the file differ on every save.
        stored = s.passwordStored;
    } else {
        std::optional<std::string> made = plat::Protect(s.mailboxPassword);
        if (!made) return 0;
        // An old file's password in the clear may be too long for its protected form to fit
        // the field. While unchanged it stays as it was read: refusing would stop every later
        // save of the configuration file.
        const bool keptClear = made->size() > kMaxString && !s.passwordLost && !plat::IsProtected(s.passwordStored) &&
                               s.passwordStored == s.mailboxPassword;
        stored = keptClear ? s.passwordStored : *made;
    }
    const std::string* texts[] = {&s.mailboxServer, &s.smtpServer, &s.address, &s.mailboxUser, &stored};
    for (const std::string* text : texts)
        if (text->size() > kMaxString) return 0;
    BlobWriter out(data, capacity);
    for (const std::string* text : texts) out.WriteString(*text);
    out.WriteInt(s.interval);
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}

void CIpAnnounceService::SetSettings(const std::string& mailboxServer, const std::string& smtpServer,
                                     const std::string& address, const std::string& mailboxUser,
                                     const std::string& mailboxPassword, int interval) {
    m_settings.mailboxServer = mailboxServer;
    m_settings.smtpServer = smtpServer;
    m_settings.address = address;
    m_settings.mailboxUser = mailboxUser;
    if (mailboxPassword != m_settings.mailboxPassword) {
        m_settings.mailboxPassword = mailboxPassword;
        m_settings.passwordStored.clear();
        m_settings.passwordLost = false;
    }
    m_settings.interval = interval;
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
    m_stop.Reset();
    m_thread = std::thread([this] { AnnounceThread(); });
    return 1;
}

int CIpAnnounceService::Stop() {
    m_nSentCount = 0;
    if (!m_thread.joinable()) return 0;
    m_stop.Set();
    m_thread.join();
    return 1;
}

void CIpAnnounceService::AnnounceThread() {
    const uint64_t waitMs = static_cast<uint64_t>(m_settings.interval) * m_env.msPerIntervalSecond;
    // Event waits take 32 bits; an interval beyond 49 days waits 49 days.
    const uint32_t wait = waitMs >= plat::kInfinite ? plat::kInfinite - 1 : static_cast<uint32_t>(waitMs);
    while (!m_stop.Wait(wait)) RunCycle();
}

std::string CIpAnnounceService::CurrentAddress() const {
    return m_env.ownAddress ? m_env.ownAddress() : plat::OwnIpv4Address();
}

void CIpAnnounceService::RunCycle() {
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
    const int count = client.GetMessageCount();
    // The newest mail has the highest number.
    for (int n = count; n >= 1 && client.IsConnected(); --n) {
        CSimpleMailMessage message;
        if (!client.Retrieve(n, message)) continue;
        if (message.subject.compare(0, std::char_traits<char>::length(kAnnouncePrefix), kAnnouncePrefix) != 0)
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
    message.subject = std::string(kAnnouncePrefix) + " - " +
                      plat::FormatLocalTime("%d/%m/%Y %H:%M:%S", plat::TimeNow());
    message.AddRecipient(m_settings.address, std::string());
    message.body = current + "\r\n";

    if (current != m_strLastKnown) {
        m_nSentCount = 0;
        m_strLastKnown = current;
    } else if (m_nSentCount != 0) {
        return;
    }
    CSmtpAuthClient smtp(m_settings.smtpServer, m_env.smtpPort);
    smtp.SetStopEvent(&m_stop);
    smtp.SetTimeouts(m_env.timeouts);
    if (smtp.Connect(std::string(), std::string()) && smtp.SendMail(message) && smtp.Disconnect()) ++m_nSentCount;
}

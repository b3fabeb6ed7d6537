/*
 * Runs a private dovecot for the mail tests and gives them its Maildir. The constructor makes a
 * temporary folder with a Maildir and a passwd file, and with `tls` also a certificate made by
 * openssl. It then writes a configuration that names a free loopback port, starts dovecot in the
 * foreground and polls until the server greets, trying a new port up to three times. Deliver
 * writes each mail under tmp and renames it into new. Mails reads new and cur back in file-name
 * order. The destructor stops the process and removes the whole folder.
 */
#include "pop3_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/peer_spawn.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace mail_test {

namespace {

const char* const kDovecot = "/usr/sbin/dovecot";

// Binding to port 0 lets the kernel pick a free loopback port, read back with getsockname; 0 means
// it failed. The port is only known to be free at that moment, which is why the constructor tries
// again.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// True once the server at `port` greets with "+OK".
bool Greets(int port) {
    // Waits up to 2 s for the first three bytes. QUIT is written in both cases before the socket
    // is closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        pollfd p{fd, POLLIN, 0};
        char text[4] = {};
        // `text` has a fourth, zeroed byte, so the three bytes read form a terminated string for
        // the comparison.
        ok = ::poll(&p, 1, 2000) == 1 && ::read(fd, text, 3) == 3 && std::string(text) == "+OK";
        ::write(fd, "QUIT\r\n", 6);
    }
    ::close(fd);
    return ok;
}

std::string UserName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    // Falls back to the numeric id when the account database has no name for it.
    return pw ? pw->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    const group* gr = ::getgrgid(gid);
    return gr ? gr->gr_name : std::to_string(gid);
}

}  // namespace

// Only checks that the dovecot binary exists and may be executed.
bool Pop3Peer::Available() { return ::access(kDovecot, X_OK) == 0; }

Pop3Peer::Pop3Peer(const std::string& user, const std::string& password, bool tls) {
    // dovecot refuses to serve mail as root: as root, the account's processes run as
    // nobody, so the folder lies where nobody can reach it (not in the test's private
    // temporary folder, which is closed to others) and the Maildir is open to it.
    const bool root = ::geteuid() == 0;
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed.
    std::string templ = root ? std::string("/tmp/kova-pop3.XXXXXX")
                             : std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/pop3.XXXXXX";
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = templ;
    ::chmod(folder_.c_str(), 0755);
    maildir_ = folder_ + "/Maildir";
    // The empty suffix makes Maildir itself before its subfolders; mkdir makes no parents, so this
    // order is required.
    for (const char* sub : {"", "/new", "/cur", "/tmp"}) {
        const std::string dir = maildir_ + sub;
        ::mkdir(dir.c_str(), 0755);
        // As root the mail processes run as nobody, and only 0777 lets them write here.
        if (root) ::chmod(dir.c_str(), 0777);
    }
    // One passwd-file line: the user, then the password in the PLAIN scheme.
    if (!kova_test::WriteWholeFile(folder_ + "/passwd", user + ":{PLAIN}" + password + "\n"))
        throw std::runtime_error("cannot write the passwd file");
    ::chmod((folder_ + "/passwd").c_str(), 0644);

    if (tls) MakeCertificate();
    // With TLS, plain login is off, so the client must use STLS before USER; without it, plain
    // login is allowed.
    const std::string security = tls ? "ssl = required\n"
                                       "ssl_cert = <" + folder_ + "/cert.pem\n"
                                       "ssl_key = <" + folder_ + "/key.pem\n"
                                       "disable_plaintext_auth = yes\n"
                                     : "ssl = no\n"
                                       "disable_plaintext_auth = no\n";
    // 65534 is used for nobody in the root case.
    const std::string login = root ? "nobody" : UserName(::getuid());
    const std::string internalGroup = root ? GroupName(65534) : GroupName(::getgid());
    const std::string mailIds = root ? "uid=65534 gid=65534" : "uid=" + std::to_string(::getuid()) +
                                                                   " gid=" + std::to_string(::getgid());
    // Up to three ports; the loop ends once an attempt leaves pid_ set to a running server.
    for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) {
        port_ = FreeLoopbackPort();
        config_ = folder_ + "/dovecot.conf";
        const std::string conf =
            "protocols = pop3\n"
            "listen = 127.0.0.1\n"
            "base_dir = " + folder_ + "/run\n"
            "state_dir = " + folder_ + "/state\n"
            "log_path = " + folder_ + "/dovecot.log\n"
            + security +
            "auth_mechanisms = plain\n"
            "default_login_user = " + login + "\n"
            "default_internal_user = " + login + "\n"
            "default_internal_group = " + internalGroup + "\n"
            "first_valid_uid = 1\n"
            "mail_location = maildir:" + maildir_ + "\n"
            "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + folder_ + "/passwd\n}\n"
            "userdb {\n  driver = static\n  args = " + mailIds + " home=" + folder_ + "\n}\n"
            "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " +
            std::to_string(port_) + "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n"
            "service imap-login {\n  chroot =\n}\n"
            "service anvil {\n  chroot =\n}\n";
        if (!kova_test::WriteWholeFile(config_, conf)) throw std::runtime_error("cannot write dovecot.conf");
        Start();
        // Polls every 50 ms for up to 15 s.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < until && !Greets(port_)) {
            int status = 0;
            // WNOHANG reaps a dovecot that has already exited without blocking the poll.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;  // ended early (the port was taken meanwhile?): try another
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Still running but silent after the deadline: it is stopped and reaped so the next
        // attempt starts clean.
        if (pid_ >= 0 && !Greets(port_)) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    if (pid_ < 0) {
        // The log is read before the folder is removed, so it can go into the thrown message.
        const std::string log = kova_test::ReadWholeFile(folder_ + "/dovecot.log");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        throw std::runtime_error("dovecot did not start: " + log);
    }
}

void Pop3Peer::MakeCertificate() {
    // An EC key is made at once, where RSA takes a noticeable while on a busy machine.
    std::vector<std::string> args = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                     "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                                     "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                     "-keyout", folder_ + "/key.pem", "-out", folder_ + "/cert.pem"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = kova_test::SpawnPeer(&pid, "openssl", &actions, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (rc != 0 || ::waitpid(pid, &status, 0) != pid || status != 0)
        throw std::runtime_error("openssl could not make the certificate");
    ::chmod((folder_ + "/key.pem").c_str(), 0644);
    // Kept for tests that pin the certificate; it stays empty when `tls` is off.
    certificatePem_ = kova_test::ReadWholeFile(folder_ + "/cert.pem");
}

// -F keeps dovecot in the foreground, so pid_ is the server process itself and can be polled,
// killed and waited for.
void Pop3Peer::Start() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = {kDovecot, "-F", "-c", config_};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = kova_test::SpawnPeer(&pid, kDovecot, &actions, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // -1 on a failed spawn, which the constructor's loop treats as a failed attempt.
    pid_ = rc == 0 ? pid : -1;
}

// SIGTERM, then a blocking waitpid, so the process is reaped before its folder is removed.
Pop3Peer::~Pop3Peer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
}

void Pop3Peer::Deliver(const std::string& mail) const {
    // Named by the time in nanoseconds, as the SMTP peer names its deliveries, so that
    // dovecot numbers the messages in delivery order.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    char name[64];
    // Zero-padding to 20 digits makes name order equal time order, which Mails relies on when it
    // sorts.
    std::snprintf(name, sizeof name, "%020lld.P%d.kova", static_cast<long long>(ns), static_cast<int>(::getpid()));
    // Written under tmp and only then renamed into new, so the server never finds a half-written
    // mail in new.
    const std::string temp = maildir_ + "/tmp/" + name;
    if (!kova_test::WriteWholeFile(temp, mail)) throw std::runtime_error("cannot deliver");
    ::chmod(temp.c_str(), 0644);
    std::filesystem::rename(temp, maildir_ + "/new/" + name);
}

// Only new and cur are emptied; tmp is left as it is.
void Pop3Peer::Clear() const {
    for (const char* sub : {"/new", "/cur"})
        for (const auto& entry : std::filesystem::directory_iterator(maildir_ + sub))
            std::filesystem::remove(entry.path());
}

std::vector<std::string> Pop3Peer::Mails() const {
    std::vector<std::pair<std::string, std::string>> named;
    for (const char* sub : {"/new", "/cur"})
        for (const auto& entry : std::filesystem::directory_iterator(maildir_ + sub))
            named.emplace_back(entry.path().filename().string(), kova_test::ReadWholeFile(entry.path().string()));
    // Pairs sort by file name first, and Deliver's names make that the delivery order.
    std::sort(named.begin(), named.end());
    std::vector<std::string> mails;
    for (auto& [name, bytes] : named) mails.push_back(std::move(bytes));
    return mails;
}

}  // namespace mail_test

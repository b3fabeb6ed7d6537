#pragma once
// The mail tests' real POP3 server: Debian's dovecot with a private configuration in a
// folder of its own, serving one Maildir to one account over plain login on loopback. The
// system's dovecot service is neither needed nor touched. With `tls`, it offers STLS with a
// self-signed certificate made for it (openssl) and takes no login before TLS.
#include <string>
#include <vector>

namespace mail_test {

class Pop3Peer {
public:
    // False when dovecot is not installed (the tests then skip and say so).
    static bool Available();

    // Starts dovecot on a free loopback port; throws when it does not answer in time.
    Pop3Peer(const std::string& user, const std::string& password, bool tls = false);
    // Stops it and removes its folder.
    ~Pop3Peer();
    Pop3Peer(const Pop3Peer&) = delete;
    Pop3Peer& operator=(const Pop3Peer&) = delete;

    int port() const { return port_; }
    // The Maildir that the account reads; an SMTP peer may deliver into it.
    const std::string& maildir() const { return maildir_; }
    // Puts `mail` (its bytes, CR LF line ends) into the Maildir as the newest message.
    void Deliver(const std::string& mail) const;
    // Empties the Maildir (dovecot notices at the next login).
    void Clear() const;
    // The mails in the Maildir now, in delivery order.
    std::vector<std::string> Mails() const;
    // The certificate in PEM form (empty without TLS).
    const std::string& certificatePem() const { return certificatePem_; }

private:
    void Start();
    void MakeCertificate();

    std::string folder_;
    std::string maildir_;
    std::string config_;
    int pid_ = -1;
    int port_ = 0;
    std::string certificatePem_;
};

}  // namespace mail_test

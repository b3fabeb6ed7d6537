#pragma once
// A mail on its way out: sender, subject, body and the To, Cc and Bcc recipients, turned by
// Prepare into the header and body texts that an SMTP client sends. Nothing here touches the
// network.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class COutgoingMail {
public:
    enum RecipientKind { kTo = 0, kCc = 1, kBcc = 2 };

    COutgoingMail();
    virtual ~COutgoingMail();
    COutgoingMail(const COutgoingMail&) = delete;
    COutgoingMail& operator=(const COutgoingMail&) = delete;

    // Appends (address, name) to the list of `kind`; 0 for a kind other than 0, 1 and 2.
    int AddRecipient(const std::string& address, const std::string& name, int kind = kTo);
    // 1 and the pair, or 0 when `index` is outside that kind's list.
    int GetRecipient(int index, std::string& address, std::string& name, int kind = kTo) const;
    // The size of that kind's list; 0 for any other kind number.
    int GetRecipientCount(int kind) const;

    // ClearHeader, PrepareHeader, EndHeader, PrepareBody, in this order.
    void Prepare();

    virtual void PrepareHeader();
    virtual void PrepareBody();
    // The empty line that ends the header.
    virtual void EndHeader();
    virtual void ClearHeader();
    // Appends `text` and CR LF to the header.
    virtual void AddHeaderLine(const std::string& text);

    void SetSender(std::string sender) { sender_ = std::move(sender); }
    void SetSubject(std::string subject) { subject_ = std::move(subject); }
    void SetBody(std::string body) { body_ = std::move(body); }
    const std::string& Sender() const { return sender_; }
    const std::string& Subject() const { return subject_; }
    const std::string& Mailer() const { return mailer_; }
    const std::string& Header() const { return header_; }
    const std::string& Body() const { return body_; }
    int64_t Date() const { return date_; }
    int LineLength() const { return lineLength_; }

    // True when the sender, the subject or any recipient's address or name holds a line
    // break: such a mail would carry headers or SMTP commands of somebody else's making.
    bool HasLineBreakInHeaderText() const;

protected:
    // "name<address>" for each recipient of `kind`, joined by ",".
    std::string RecipientList(int kind) const;

    std::string sender_;
    std::string subject_;
    std::string mailer_ = "QN Mail";
    std::string header_;
    int64_t date_ = 0;
    std::string body_;
    int lineLength_ = 76;

private:
    using Recipient = std::pair<std::string, std::string>;  // address, name
    std::vector<Recipient> recipients_[3];
};

/*
 * Holds the fields of an outgoing mail and turns them into header and body strings. Recipients are
 * kept in three lists indexed by kind (To, Cc, Bcc), and the public accessors check the kind range
 * first. Prepare clears and rebuilds the header, stamping the current time as its date, and then
 * finishes the body. A derived class can replace each of these steps.
 */
#include "lib/mail/outgoing_mail.h"

#include "lib/mail/mail_text.h"
#include "platform/base/systime.h"

namespace {

bool ValidKind(int kind) { return kind >= COutgoingMail::kTo && kind <= COutgoingMail::kBcc; }

}  // namespace

COutgoingMail::COutgoingMail() = default;
COutgoingMail::~COutgoingMail() = default;

int COutgoingMail::AddRecipient(const std::string& address, const std::string& name, int kind) {
    // A kind outside 0 to 2 would index past the three lists, so it is refused with 0.
    if (!ValidKind(kind)) return 0;
    recipients_[kind].emplace_back(address, name);
    return 1;
}

int COutgoingMail::GetRecipient(int index, std::string& address, std::string& name, int kind) const {
    if (!ValidKind(kind) || index < 0 || index >= static_cast<int>(recipients_[kind].size())) return 0;
    address = recipients_[kind][index].first;
    name = recipients_[kind][index].second;
    return 1;
}

int COutgoingMail::GetRecipientCount(int kind) const {
    return ValidKind(kind) ? static_cast<int>(recipients_[kind].size()) : 0;
}

void COutgoingMail::Prepare() {
    ClearHeader();
    PrepareHeader();
    EndHeader();
    PrepareBody();
}

std::string COutgoingMail::RecipientList(int kind) const {
    std::string list;
    // The kind is not checked here. PrepareHeader passes only kTo and kCc, so Bcc recipients never
    // reach the header.
    for (const Recipient& r : recipients_[kind]) {
        if (!list.empty()) list += ',';
        list += mail::AddressText(r.first, r.second);
    }
    return list;
}

void COutgoingMail::PrepareHeader() {
    AddHeaderLine("From: " + sender_);
    AddHeaderLine("To: " + RecipientList(kTo));
    AddHeaderLine("Cc: " + RecipientList(kCc));
    // The time is taken on each Prepare and kept, so Date() gives the time of the latest header.
    date_ = plat::TimeNow();
    AddHeaderLine("Date: " + mail::FormatMailDate(date_));
    AddHeaderLine("Subject: " + mail::HeaderText(subject_));
    AddHeaderLine("X-Mailer: " + mailer_);
}

void COutgoingMail::PrepareBody() {
    // Adds CR LF only when the body does not already end with a line break.
    if (!mail::EndsWithLineBreak(body_)) body_ += "\r\n";
}

void COutgoingMail::EndHeader() { header_ += "\r\n"; }

void COutgoingMail::ClearHeader() { header_.clear(); }

void COutgoingMail::AddHeaderLine(const std::string& text) { header_ += text + "\r\n"; }

bool COutgoingMail::HasLineBreakInHeaderText() const {
    // Checks every text that goes into a header line, the address and name of each recipient in
    // all three lists included.
    if (mail::HasLineBreak(sender_) || mail::HasLineBreak(subject_)) return true;
    for (const auto& list : recipients_)
        for (const Recipient& r : list)
            if (mail::HasLineBreak(r.first) || mail::HasLineBreak(r.second)) return true;
    return false;
}

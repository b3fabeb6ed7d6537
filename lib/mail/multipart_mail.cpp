/*
 * Builds a multipart/mixed mail on top of the plain outgoing mail. The header gains the MIME
 * lines, and the body is rebuilt as a preamble, one boundary-led section per part, and a closing
 * boundary. Parts are written through the writers the constructor registers in the shared
 * registry. The body text set on the mail becomes the first text part.
 */
#include "lib/mail/multipart_mail.h"

#include "lib/mail/mail_text.h"

#include <memory>

namespace {

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Empty or blank-only text gives an empty string.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

CMultipartMail::CMultipartMail() {
    CMimeAgentRegistry& registry = CMimeAgentRegistry::Instance();
    // The text writer copies lineLength_ now. The registry keeps only the first writer of each
    // kind, so the line length of the first mail built is the one every mail uses.
    registry.Register(std::make_unique<CMimeTextPart>(lineLength_));
    registry.Register(std::make_unique<CAttachmentPart>());
}

CMultipartMail::~CMultipartMail() = default;

int CMultipartMail::AddPart(const std::string& content, int kind, const std::string& parameter, int option1,
                            int option2) {
    MimePartInfo part{Trimmed(content), kind, parameter, option1, option2};
    // Each text part goes to the front, so a text added later comes before one added earlier.
    if (kind == MimePartInfo::kText)
        parts_.push_front(std::move(part));
    else
        parts_.push_back(std::move(part));
    return 1;
}

void CMultipartMail::PrepareHeader() {
    COutgoingMail::PrepareHeader();
    AddHeaderLine("MIME-Version: 1.0");
    AddHeaderLine("Content-Type: " + contentType_ + "; boundary=" + boundary_);
}

void CMultipartMail::PrepareBody() {
    // Taken only once, because on a later call body_ already holds the finished mail.
    if (!textTaken_) {
        text_ = body_;
        textTaken_ = true;
    }
    body_ = preamble_ + "\r\n\r\n";
    AppendParts();
    if (!mail::EndsWithLineBreak(body_)) body_ += "\r\n";
    body_ += "--" + boundary_ + "--\r\n";
    COutgoingMail::PrepareBody();
}

void CMultipartMail::AppendParts() {
    std::list<const MimePartInfo*> order;
    MimePartInfo text{Trimmed(text_), MimePartInfo::kText, {}, 0, 0};
    // Only an empty text_ skips this part. A text of blanks alone still gives an empty text part.
    if (!text_.empty()) order.push_back(&text);
    for (const MimePartInfo& p : parts_) order.push_back(&p);

    const CMimeAgentRegistry& registry = CMimeAgentRegistry::Instance();
    for (const MimePartInfo* part : order) {
        const CMimeContentAgent* agent = registry.Find(part->kind);
        // A kind with no registered writer is left out entirely, boundary line included.
        if (!agent) continue;
        if (!mail::EndsWithLineBreak(body_)) body_ += "\r\n";
        body_ += "--" + boundary_ + "\r\n";
        agent->AppendPart(*part, body_);
    }
}

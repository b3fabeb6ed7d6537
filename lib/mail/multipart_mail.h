#pragma once
// A MIME multipart/mixed mail: the body text as the first, plain-text part, then the added
// parts (file attachments) in the order added.
#include <list>
#include <string>

#include "lib/mail/mime_parts.h"
#include "lib/mail/outgoing_mail.h"

class CMultipartMail : public COutgoingMail {
public:
    CMultipartMail();
    ~CMultipartMail() override;

    // A text part goes to the front, any other kind to the end; the content is trimmed.
    int AddPart(const std::string& content, int kind, const std::string& parameter = {}, int option1 = 0,
                int option2 = 0);

    void PrepareHeader() override;
    void PrepareBody() override;
    // Appends each part in order, behind its boundary line.
    virtual void AppendParts();

    const std::string& Boundary() const { return boundary_; }

private:
    std::string preamble_ = "This is a multi-part message in MIME format.";
    std::string boundary_ = "QN_MAIL_PaRt_BoUnDaRy_05151998";
    std::string contentType_ = "multipart/mixed";
    std::list<MimePartInfo> parts_;
    // The body text as set, kept apart so a second Prepare builds the same mail again
    // instead of taking the finished body for the text.
    std::string text_;
    bool textTaken_ = false;
};

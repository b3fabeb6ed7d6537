#pragma once
// The parts of a multipart mail and their writers: a plain-text part (wrapped to the mail's
// line length) and a file attachment (base64). The registry holds one writer per kind of
// part for the whole program.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct MimePartInfo {
    enum Kind { kText = 0, kFile = 1 };
    std::string content;    // the text itself, or the file's path; trimmed when added
    int kind = kText;
    std::string parameter;  // appended to the part's content type
    int option1 = 0;        // handed to the writer; no writer uses them
    int option2 = 0;
};

class CMimeContentAgent {
public:
    explicit CMimeContentAgent(int kind) : kind_(kind) {}
    virtual ~CMimeContentAgent() = default;

    // Appends the part's header and content to `body`.
    virtual void AppendPart(const MimePartInfo& part, std::string& body) const = 0;
    virtual std::string GetContentType() const = 0;
    virtual std::string BuildPartHeader(const MimePartInfo& part) const = 0;
    bool IsKind(int kind) const { return kind == kind_; }
    int Kind() const { return kind_; }

private:
    int kind_;
};

class CMimeTextPart : public CMimeContentAgent {
public:
    explicit CMimeTextPart(int lineLength) : CMimeContentAgent(MimePartInfo::kText), lineLength_(lineLength) {}
    void AppendPart(const MimePartInfo& part, std::string& body) const override;
    std::string GetContentType() const override { return "text/plain"; }
    std::string BuildPartHeader(const MimePartInfo& part) const override;

    // `text` with CR LF line ends, each line broken at its last blank once it holds more
    // than `lineLength` bytes; blanks at a break are dropped. A line without a blank to
    // break at runs on to its first blank.
    static std::string Wrap(const std::string& text, int lineLength);

private:
    int lineLength_;
};

class CAttachmentPart : public CMimeContentAgent {
public:
    CAttachmentPart() : CMimeContentAgent(MimePartInfo::kFile) {}
    // Nothing when the file cannot be opened.
    void AppendPart(const MimePartInfo& part, std::string& body) const override;
    std::string GetContentType() const override { return "application/octet-stream"; }
    std::string BuildPartHeader(const MimePartInfo& part) const override;
    // The open file `fd`, base64, 54 bytes (72 characters) a line; stops after the first
    // short read, which gives the last (maybe empty) line, then one more CR LF.
    void AppendEncodedFile(int fd, std::string& body) const;
};

class CMimeAgentRegistry {
public:
    static CMimeAgentRegistry& Instance();

    // Keeps `agent` unless an agent of its kind is there already: only the first of each
    // kind is ever used, and a mail per alarm must not grow the registry for months.
    void Register(std::unique_ptr<CMimeContentAgent> agent);
    // The first agent of `kind`; null when none.
    const CMimeContentAgent* Find(int kind) const;
    size_t Count() const;

private:
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<CMimeContentAgent>> agents_;
};

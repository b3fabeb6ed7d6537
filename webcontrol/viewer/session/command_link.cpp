#include "command_link.h"

#include <algorithm>
#include <cstring>

#include "platform/base/little_endian.h"
#include "platform/base/ports.h"
#include "platform/base/tick.h"
#include "session_host.h"
#include "viewer_log.h"

namespace okarin {

CommandLink::CommandLink(SessionHost& host) : host_(host), reply_(kReplyBytes, 0) {}

CommandLink::~CommandLink() = default;

bool CommandLink::Connect(const std::string& address) {
    Close();
    link_ = host_.MakeLink(this);
    if (!link_) return false;
    if (!link_->Connect(address, plat::PortNumber(81))) {
        link_.reset();
        return false;
    }
    return true;
}

void CommandLink::Close() {
    if (link_) link_->Close();
    link_.reset();
}

long CommandLink::SendText(const std::string& text) {
    if (!link_ || text.empty()) return -1;
    return link_->Send(text.data(), text.size());
}

long CommandLink::SendStepLetter() {
    static constexpr const char* kLetters[5] = {"D", "E", "F", "G", "H"};
    if (stepMode < 0 || stepMode > 4) return 0;
    return SendText(kLetters[stepMode]);
}

void CommandLink::ResetReply() {
    received_ = 0;
    std::fill(reply_.begin(), reply_.end(), 0);
}

bool CommandLink::IsReplyComplete() const {
    return received_ > 3 && plat::LoadLe32(reply_.data()) == received_;
}

std::vector<std::string> CommandLink::ReplyNames() const {
    std::vector<std::string> names;
    if (!IsReplyComplete()) return names;
    const char* text = reinterpret_cast<const char*>(reply_.data()) + 4;
    const size_t room = received_ - 4;
    const size_t length = strnlen(text, room);
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\n') continue;
        names.emplace_back(text + start, i - start);
        start = i + 1;
    }
    return names;
}

bool CommandLink::RequestCatalogue(const std::function<bool()>& pump, const std::function<void(int)>& sleepMs,
                                   std::vector<std::string>* names) {
    ResetReply();
    if (SendText("T") <= 0) {
        ViewerLog("The recording list could not be asked for");
        if (!sendErrorShown_) {
            sendErrorShown_ = true;
            host_.ShowMessage("Send Error");
        }
    }
    const plat::Tick start = plat::TickCount();
    sleepMs(1000);
    while (!IsReplyComplete()) {
        if (plat::TicksSince(plat::TickCount(), start) > 10000) return false;
        if (!pump()) return false;
        if (IsReplyComplete()) break;
        sleepMs(1000);
    }
    *names = ReplyNames();
    return true;
}

void CommandLink::OnLinkConnected(int error) {
    if (error != 0) link_.reset();  // commands fail until the next Connect
    else sendErrorShown_ = false;
}

void CommandLink::OnLinkData(const uint8_t* data, size_t size) {
    const size_t n = std::min(size, kReplyBytes - received_);
    std::memcpy(reply_.data() + received_, data, n);
    received_ += n;
}

void CommandLink::OnLinkClosed() {
    // A lost command connection is rebuilt by the next Connect only.
    if (link_) link_->Close();
    link_.reset();
}

}  // namespace okarin

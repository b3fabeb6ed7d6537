/*
 * Answers each request in turn. Credentials are checked again only when they differ from the held
 * login. A served channel is coded by a reply coder made on first use, and anything else gets a
 * no-frame reply from small_. LoseLogin gives the login's grant back to the host through
 * ViewerGone.
 */
#include "server/net/video_request_handler.h"

#include "server/net/remote_video_source.h"
#include "server/net/video_reply_coder.h"

using namespace video_protocol;

CVideoRequestHandler::CVideoRequestHandler(CVideoHost& host, std::string peer)
    : host_(host), peer_(std::move(peer)) {}

CVideoRequestHandler::~CVideoRequestHandler() = default;

CVideoRequestHandler::Reply CVideoRequestHandler::Answer(const VideoRequest& request, plat::Tick now) {
    const CRemoteVideoSource& source = host_.VideoSource();
    const bool sameLogin = LoggedIn() && request.name == name_ && request.password == password_;
    if (!sameLogin) {
        if (!host_.AdmitViewer(peer_, request.name, request.password)) {
            LoseLogin();
            return {small_, WriteNoFrameReply(small_, sizeof small_, kRefused)};
        }
        // Another account gives the first one's connection back to it.
        if (LoggedIn() && request.name != name_) LoseLogin();
        if (!LoggedIn() && !host_.ViewerLoggedIn(peer_, request.name, &account_))
            return {small_, WriteNoFrameReply(small_, sizeof small_, kRefused)};
        name_ = request.name;
        password_ = request.password;
        loggedIn_.store(true, std::memory_order_relaxed);
    }
    if (!source.IsServed(request.channel)) return {small_, WriteNoFrameReply(small_, sizeof small_, request.channel)};
    if (!coder_) coder_ = std::make_unique<CVideoReplyCoder>();
    const size_t size = coder_->CodeReply(source, request.channel, static_cast<int>(now));
    // Stored atomically so other threads read CoderCount without a lock.
    coders_.store(coder_->CoderCount(), std::memory_order_relaxed);
    return {coder_->Reply(), size};
}

void CVideoRequestHandler::LoseLogin() {
    if (!LoggedIn()) return;
    loggedIn_.store(false, std::memory_order_relaxed);
    host_.ViewerGone(peer_, account_);
    name_.clear();
    password_.clear();
}

#include "request_link.h"

#include <cstring>

#include "camera_channel.h"
#include "platform/base/ports.h"
#include "viewer_log.h"

namespace okarin {

bool RequestLink::StartOn(const std::string& address, int wellKnownPort) {
    link_ = maker_.MakeLink(this);
    if (link_ && link_->Connect(address, plat::PortNumber(wellKnownPort))) return true;
    link_.reset();
    return false;
}

bool RequestLink::SendOnce(const void* data, size_t size, bool force) {
    if (!force && !mayRequest_) return false;
    if (!link_ || !connected_) return false;
    if (link_->Send(data, size) < 0) {
        // No reply can come to a request that did not go: the connection ends now, as a
        // failed connect does, rather than when the reply time-out notices.
        End();
        return false;
    }
    mayRequest_ = false;
    return true;
}

void RequestLink::OnLinkConnected(int error) {
    if (error != 0) {
        link_.reset();  // the channel's time-out tries again
        if (channel_.TakeConnectFailureToLog())
            ViewerLog("Channel " + std::to_string(channel_.index() + 1) + ": the connection failed: " +
                      std::strerror(error));
        return;
    }
    channel_.ConnectionMade();
    connected_ = true;
    OnConnected();
}

void RequestLink::Drop(const char* what, const std::string& why) {
    ViewerLog("Channel " + std::to_string(channel_.index() + 1) + ": " + what + " reply refused: " + why);
    End();
}

void RequestLink::End() {
    if (link_) link_->Close();
    link_.reset();
    connected_ = false;
    mayRequest_ = false;
}

}  // namespace okarin

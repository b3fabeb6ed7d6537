#pragma once
// The rule a camera's name follows, whoever sets it: the setup screens and a remote set.
#include <string>
#include <vector>

class CChannelBank;

// A camera's new name: its current name is always kept; another must be one file-name
// component (it names the day files), not empty, at most 255 bytes, and no other camera's.
bool IsAcceptableCameraName(const std::string& name, const std::string& current, const std::vector<std::string>& others);
// The names of every camera but `channel`.
std::vector<std::string> OtherCameraNames(const CChannelBank& bank, int channel);

#pragma once
// The rule a camera's name follows, whoever sets it: the setup screens and a remote set.
#include <string>
#include <vector>

class CChannelBank;

// A name that may name a camera's day files as it stands: UTF-8 text, one file-name
// component.
bool IsPlainCameraName(const std::string& name);
// A camera's new name: its current name is always kept; another must be plain, not empty, at
// most 255 bytes, and name files no other camera's name does: names are compared in the form
// their day files take (dayfile::CleanCameraName), so two names that differ only beyond the
// part a file name keeps are one name.
bool IsAcceptableCameraName(const std::string& name, const std::string& current, const std::vector<std::string>& others);
// The names of every camera but `channel`.
std::vector<std::string> OtherCameraNames(const CChannelBank& bank, int channel);

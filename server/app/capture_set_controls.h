#pragma once
// The server's capture device set behind the setup screens' capture controls.
#include "server/setup/capture_controls.h"

class CCaptureCardSet;

class CCaptureSetControls : public ICaptureControls {
public:
    explicit CCaptureSetControls(CCaptureCardSet& set) : set_(set) {}
    void SetLevel(PictureValue value, int level, int channel) override;
    bool GetStandards(long& current, std::vector<std::string>& names) override;
    void ApplyStandard(long bit) override;

private:
    CCaptureCardSet& set_;
};

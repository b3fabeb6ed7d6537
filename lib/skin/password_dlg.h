#pragma once
// The administrator password prompt (template 165). The entry is masked; five seconds
// without typing cancel the prompt.
#include <string>

#include "platform/ui/dialog.h"

class CPasswordDlg : public plat::Dialog {
public:
    static constexpr uint32_t kTemplateId = 165;
    static constexpr int kEditId = 1011;
    static constexpr uint32_t kIdleTimerId = 0x4000;
    static constexpr uint32_t kIdlePeriodMs = 1000;
    // Ticks without typing after which the prompt cancels itself: the fifth.
    static constexpr int kIdleTicksAllowed = 4;

    explicit CPasswordDlg(plat::Wnd* parent = nullptr);

    // The entered text after DoModal returned IDOK; empty otherwise.
    const std::string& Password() const { return m_password; }
    int IdleCount() const { return m_idleCount; }

    bool OnInitDialog() override;
    void OnTimer(uint32_t id) override;
    void OnEditChange(int id) override;
    void OnDestroy() override;
    void DoDataExchange(plat::DataExchange& dx) override;

private:
    std::string m_password;
    int m_idleCount = 0;
};

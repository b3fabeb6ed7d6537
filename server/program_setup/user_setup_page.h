#pragma once
// The user page of the program setup sheet: the accounts (a private copy that OK moves into
// the user list), the channels the web page offers, the network servers and the answering
// modem, the address the web page announces, and the address announcement by mail. While
// it is open the servers and the modem are out of service, unless a connection or call was
// in progress; OK and Cancel put them back as the switches say.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/models/user_list.h"
#include "platform/ui/property_sheet.h"

class CDvrCore;
class IUserPageServices;

class CUserSetupPage : public plat::PropertyPage {
public:
    static constexpr int kMinInterval = 20;
    static constexpr int kMaxInterval = 180;

    CUserSetupPage();

    // Handed over by the sheet before the page is shown.
    void SetCore(CDvrCore* core) { core_ = core; }
    void SetServices(IUserPageServices* services) { services_ = services; }

    // The page's own account records, in list order.
    const std::vector<UserAccount>& Accounts() const { return accounts_; }

    bool OnInitDialog() override;
    void DoDataExchange(plat::DataExchange& dx) override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint(plat::Dc& dc) override;

private:
    void ShowAccount(int row, const UserAccount& account);
    void AddAccount();
    void EditAccount();
    void DeleteAccount();
    void EnableAddressControls(bool fixed);
    void UpdatePreview();

    CDvrCore* core_ = nullptr;
    IUserPageServices* services_ = nullptr;
    std::vector<UserAccount> accounts_;
    std::vector<uint8_t> frame_;
    int servers_ = 0;
    int modemAnswer_ = 0;
    int fixedAddress_ = 0;
    int announce_ = 0;
    std::string mailboxServer_, smtpServer_, mailAddress_, mailboxUser_, mailboxPassword_;
    int interval_ = 60;
};

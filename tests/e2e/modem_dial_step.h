#pragma once
// A second monitoring client that reaches the server over the simulated telephone line: the
// line program joins two modems, the server answers on the first ("Line A") and the client,
// with a profile of its own whose site dials the first line's number on "Line B", is
// clicked to Connect on its own X display and must show a camera's picture.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "phone_line_process.h"
#include "server_program.h"

namespace kova_test {

struct ModemDialResult {
    std::string failure;          // the step that failed; empty: none
    std::vector<int> cellsShown;  // the cells that showed a picture
    ServerEnding ending;
};

class ModemDialStep {
public:
    static constexpr const char* kServerLine = "Line A";

    // Starts the line, whose modem list every program started after it finds
    // ($KOVA_MODEM_LIST), and writes the client's profile into `root`: its site dials the
    // server's line with the account `name`/`password`.
    ModemDialStep(const std::string& root, const std::string& display, const std::string& name,
                  const std::string& password);
    ~ModemDialStep();
    ModemDialStep(const ModemDialStep&) = delete;
    ModemDialStep& operator=(const ModemDialStep&) = delete;

    // Starts the client and, on a thread of its own, clicks Connect and waits up to
    // `seconds` for a picture in one of the cells.
    void Start(int seconds);
    // Waits for that thread, ends the client and tells what happened.
    ModemDialResult Finish();

private:
    void Dial(int seconds);

    PhoneLineProcess line_;
    std::unique_ptr<ServerProgram> client_;
    std::string display_;
    ModemDialResult result_;
    std::thread dialling_;
};

}  // namespace kova_test

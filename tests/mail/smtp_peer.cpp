/*
 * Runs the Python peer script as a child process, in one of two modes. In "serve" mode, SmtpPeer
 * starts a loopback SMTP server and learns its port from the first line the child writes. The
 * child's stdin stays open for the object's lifetime, and the destructor closes it and waits for
 * the child. Mails and Envelopes read back the numbered files the server stored in the temporary
 * folder. In "parse" mode, ParseMail writes one message to a file, waits for the script, then
 * reads a key=value summary and one file per part.
 */
#include "smtp_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/peer_spawn.h"

// posix_spawn needs an environment array; passing the parent's own lets the child find what the
// parent's environment points it at.
extern char** environ;

namespace mail_test {

namespace {

const char* const kPython = "/usr/bin/python3";
// KOVA_MAIL_TEST_DIR is a build-time definition; the script is looked for beside the test sources.
const std::string kScript = std::string(KOVA_MAIL_TEST_DIR) + "/smtp_peer.py";

// Starts python3 with `args` as its argv, which repeats kPython as argv[0]. A non-null `in` gets
// the write end of a pipe wired to the child's stdin, and a non-null `out` gets the read end of
// one from its stdout. Returns the child's pid and throws when a pipe or the start fails.
int Spawn(const std::vector<std::string>& args, int* in, int* out) {
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions below give the
    // child its own copies at 0 and 1, which a duplicate does not inherit close-on-exec.
    if ((in && ::pipe2(inPipe, O_CLOEXEC) != 0) || (out && ::pipe2(outPipe, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in) posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    if (out) posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    std::vector<char*> argv;
    // posix_spawn takes non-const char pointers; the strings in `args` outlive the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = kova_test::SpawnPeer(&pid, kPython, &actions, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends, so a read of `out` sees end of file once the child
    // exits, and the child sees end of file on stdin once `*in` is closed.
    if (in) {
        ::close(inPipe[0]);
        *in = inPipe[1];
    }
    if (out) {
        ::close(outPipe[1]);
        *out = outPipe[0];
    }
    if (rc != 0) throw std::runtime_error("cannot start " + std::string(kPython));
    return pid;
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Collects folder/1<ext>, folder/2<ext>, … and stops at the first missing number, so the order is
// the order of the numbers.
std::vector<std::string> Stored(const std::string& folder, const char* extension) {
    std::vector<std::string> out;
    for (int n = 1;; ++n) {
        const std::string path = folder + "/" + std::to_string(n) + extension;
        if (!std::filesystem::exists(path)) break;
        out.push_back(Slurp(path));
    }
    return out;
}

}  // namespace

// The arguments are built as: serve, folder, then the optional --port and --maildir, then user and
// password, added only when a user is given.
SmtpPeer::SmtpPeer(const std::string& user, const std::string& password, const std::string& maildir, int port) {
    std::vector<std::string> args = {kPython, kScript, "serve", folder_.path()};
    if (port > 0) {
        args.push_back("--port");
        args.push_back(std::to_string(port));
    }
    if (!maildir.empty()) {
        args.push_back("--maildir");
        args.push_back(maildir);
    }
    if (!user.empty()) {
        args.push_back(user);
        args.push_back(password);
    }
    int out = -1;
    // Only the port line is read from stdout; the pipe is closed right after.
    pid_ = Spawn(args, &stdin_, &out);
    std::string line;
    char c = 0;
    while (::read(out, &c, 1) == 1 && c != '\n') line += c;
    ::close(out);
    // The line is read one byte at a time up to its newline. If the child dies before writing it,
    // the text is empty, atoi gives 0 and the constructor throws.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("the SMTP peer did not start (python3-aiosmtpd installed?)");
}

// Closing stdin comes before the wait, so that end of file on its stdin is what the child gets
// before the parent blocks in waitpid.
SmtpPeer::~SmtpPeer() {
    ::close(stdin_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::vector<std::string> SmtpPeer::Mails() const {
    // Written by the server before its 250 reaches the client; nothing to wait for.
    return Stored(folder_.path(), ".eml");
}

std::vector<std::string> SmtpPeer::Envelopes() const { return Stored(folder_.path(), ".env"); }

// Each pass removes the CR of the first CR LF left, searching from the start again. So "a\r\r\n"
// becomes "a\r\n" and then "a\n", while a CR with no LF after it stays.
std::string Lf(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Each call uses its own temporary folder, so parses do not share files. The exit status is not
// checked; a failed parse shows up as missing fields or parts.
ParsedMail ParseMail(const std::string& mail) {
    kova_test::TempDir dir;
    const std::string file = dir.file("mail.eml");
    if (!kova_test::WriteWholeFile(file, mail)) throw std::runtime_error("cannot write the mail");
    const int pid = Spawn({kPython, kScript, "parse", file, dir.path()}, nullptr, nullptr);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ParsedMail parsed;
    std::istringstream summary(Slurp(dir.file("summary")));
    std::string line;
    while (std::getline(summary, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // Each line other than a "part" line becomes a field. A repeated key keeps its last value,
        // and a line without '=' is skipped.
        if (key != "part") {
            parsed.fields[key] = value;
            continue;
        }
        ParsedMail::Part part;
        std::istringstream fields(value);
        std::getline(fields, part.type, '|');
        std::getline(fields, part.fileName, '|');
        std::getline(fields, part.charset, '|');
        // Part bytes come from files part0, part1, … in the order of the part lines, named by how
        // many parts were read before.
        part.bytes = Slurp(dir.file("part" + std::to_string(parsed.parts.size())));
        parsed.parts.push_back(part);
    }
    return parsed;
}

}  // namespace mail_test

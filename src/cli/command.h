#pragma once
// quorvex-cli commands register themselves here; each lives in a file of its own.

#include <functional>
#include <charconv>
#include <string>
#include <vector>

namespace qv::cli {

// Exit codes of quorvex-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFinding = 1;    // verify found violations
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFile = 3;       // the data file could not be opened or written
inline constexpr int kExitLogin = 4;      // the file's users do not let this user run the command
inline constexpr int kExitCancelled = 130;

// Thrown by a command for a message on stderr and its exit code.
struct CliError {
    std::string message;
    int exitCode = kExitFile;
};

// Whether a command changes the data file it opens. A file with users lets a writing command
// run only for a user with the right to write; a command says so unless it only reads.
enum class Access { Writes, ReadsOnly };

struct Command {
    std::string name;
    std::string usage;    // arguments, as shown in the help text
    std::string summary;  // one line
    std::function<int(const std::vector<std::string>& args)> run;
    Access access = Access::Writes;
};

std::vector<Command>& commandRegistry();

// Who runs this invocation: "--user NAME" and "--password-fd N", which every command takes and
// main() removes from its arguments. The password itself is never an argument.
struct Invocation {
    Access access = Access::Writes;
    std::string user;
    int passwordFd = -1;
};
Invocation& invocation();

struct RegisterCommand {
    explicit RegisterCommand(Command c) { commandRegistry().push_back(std::move(c)); }
};

[[noreturn]] void usageError(const std::string& message);

// A whole decimal number and nothing else.
inline bool parseNumber(const std::string& text, long long& out)
{
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Small argument reader: positional arguments and "--name value" options.
class Args {
public:
    explicit Args(const std::vector<std::string>& args);
    const std::vector<std::string>& positional() const { return positional_; }
    bool has(const std::string& option) const;
    std::string value(const std::string& option, const std::string& fallback = {}) const;
    // Rejects any option not in `known`.
    void allowOnly(const std::vector<std::string>& known) const;

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> options_;
};

}  // namespace qv::cli

#pragma once
// Runs quorvex-cli (QUORVEX_CLI_PATH, set for every test target) and collects its output.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace qv::test {

struct CliRun {
    int exitCode;
    std::string out;
};

inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `args` is shell text: quote paths with shellQuote. stderr joins stdout unless dropped.
inline CliRun runCli(const std::string& args, bool keepStderr = true)
{
    const std::string cmd = shellQuote(QUORVEX_CLI_PATH) + " " + args + (keepStderr ? " 2>&1" : " 2>/dev/null");
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace qv::test

/*
 * Entry point of the command-line tool. It wraps stdout and stderr, answers help and version
 * itself, finds the named command in the registry, strips the login options into the shared
 * Invocation, and runs the command. A CliError thrown by a command prints its message and exits
 * with its code, adding the usage line for usage errors. Database and other exceptions exit 3.
 * Args splits a command's words into positional arguments and options.
 */
#include "cli/command.h"
#include "cli/terminal_text.h"
#include "store/datafile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

namespace qv::cli {

std::vector<Command>& commandRegistry()
{
    // A function-local static is built on first call, so RegisterCommand objects in other files
    // can fill it during static initialisation in any order.
    static std::vector<Command> commands;
    return commands;
}

// Throws rather than exiting, so destructors run on the way out; main turns this into exit 2 plus
// the usage line.
void usageError(const std::string& message) { throw CliError{message, kExitUsage}; }

Invocation& invocation()
{
    static Invocation current;
    return current;
}

Args::Args(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 2 && a.starts_with("--")) {
            auto eq = a.find('=');
            if (eq != std::string::npos) {
                options_.emplace_back(a.substr(0, eq), a.substr(eq + 1));
            } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                options_.emplace_back(a, args[i + 1]);
                ++i;
            } else {
                // An option at the end, or before another option, gets an empty value, and has()
                // still reports it.
                options_.emplace_back(a, std::string{});
            }
        } else {
            positional_.push_back(a);
        }
    }
}

bool Args::has(const std::string& option) const
{
    return std::any_of(options_.begin(), options_.end(), [&](const auto& o) { return o.first == option; });
}

// The first occurrence wins. A present option with no value returns an empty string, not the
// fallback.
std::string Args::value(const std::string& option, const std::string& fallback) const
{
    for (const auto& [name, value] : options_)
        if (name == option)
            return value;
    return fallback;
}

void Args::allowOnly(const std::vector<std::string>& known) const
{
    for (const auto& o : options_)
        if (std::find(known.begin(), known.end(), o.first) == known.end())
            usageError("unknown option " + o.first);
}

}  // namespace qv::cli

namespace {

// Takes "--user NAME" and "--password-fd N" (or "--x=value") out of a command's arguments.
void takeLoginOptions(std::vector<std::string>& args, qv::cli::Invocation& who)
{
    using qv::cli::usageError;
    // Rebuilds the arguments without the login options, so a command's allowOnly never sees or
    // rejects them.
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto eq = a.find('=');
        const std::string name = a.substr(0, eq);
        // Refused in every form, with or without a value.
        if (name == "--password")
            usageError("密码不能写在命令行上：请在终端中输入，或用 --password-fd N 从文件描述符N读入");
        if (name != "--user" && name != "--password-fd") {
            rest.push_back(a);
            continue;
        }
        // A missing value stays empty: --user then fails its check, and --password-fd fails the
        // number parse.
        std::string value;
        if (eq != std::string::npos)
            value = a.substr(eq + 1);
        else if (i + 1 < args.size() && !args[i + 1].starts_with("--"))
            value = args[++i];
        if (name == "--user") {
            if (value.empty())
                usageError("--user takes a user name");
            who.user = value;
        } else {
            long long fd = -1;
            if (!qv::cli::parseNumber(value, fd) || fd < 0 || fd > 1'000'000)
                usageError("--password-fd takes a file descriptor number");
            who.passwordFd = static_cast<int>(fd);
        }
    }
    args = std::move(rest);
}

// Every byte a command prints passes the control-character rule; restored before exit.
class PrintableOutput {
public:
    // outTo_ and errTo_ are declared before the buffers, so their initialisers capture the
    // original stream buffers before this body replaces them.
    PrintableOutput() : out_(std::cout.rdbuf()), err_(std::cerr.rdbuf())
    {
        std::cout.rdbuf(&out_);
        std::cerr.rdbuf(&err_);
    }
    ~PrintableOutput()
    {
        // Flushing first pushes anything still held in the wrappers out before the original
        // buffers come back.
        std::cout.flush();
        std::cerr.flush();
        std::cout.rdbuf(outTo_);
        std::cerr.rdbuf(errTo_);
    }
    PrintableOutput(const PrintableOutput&) = delete;
    PrintableOutput& operator=(const PrintableOutput&) = delete;

private:
    std::streambuf* outTo_ = std::cout.rdbuf();
    std::streambuf* errTo_ = std::cerr.rdbuf();
    qv::cli::PrintableBuf out_;
    qv::cli::PrintableBuf err_;
};

void printHelp(std::ostream& out)
{
    auto commands = qv::cli::commandRegistry();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    out << "usage: quorvex-cli COMMAND [ARGS] [--user NAME [--password-fd N]]\n       quorvex-cli --version\n\n"
           "A file with users lets a command marked (writes) run only for a user with the right to write;\n"
           "the password is read from the terminal, or from file descriptor N.\n\ncommands:\n";
    for (const auto& c : commands)
        out << "  " << c.name << " " << c.usage << (c.access == qv::cli::Access::Writes ? "  (writes)" : "")
            << "\n      " << c.summary << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    PrintableOutput printable;
    std::vector<std::string> args(argv + 1, argv + argc);
    // No arguments is an error, so help goes to stderr with exit 2; an explicit request for help
    // prints to stdout and exits 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::cout << "Quorvex " << QUORVEX_VERSION << "\n";
        return 0;
    }
    const auto& commands = qv::cli::commandRegistry();
    auto it = std::find_if(commands.begin(), commands.end(), [&](const auto& c) { return c.name == args[0]; });
    if (it == commands.end()) {
        std::cerr << "quorvex-cli: unknown command " << args[0] << "\n";
        printHelp(std::cerr);
        return 2;
    }
    try {
        std::vector<std::string> rest(args.begin() + 1, args.end());
        qv::cli::Invocation& who = qv::cli::invocation();
        // The command's access, user and descriptor are recorded before it runs, ready for the
        // login check made when it opens its file.
        who.access = it->access;
        takeLoginOptions(rest, who);
        return it->run(rest);
    } catch (const qv::cli::CliError& e) {
        std::cerr << e.message << "\n";
        if (e.exitCode == qv::cli::kExitUsage)
            std::cerr << "usage: quorvex-cli " << it->name << " " << it->usage << "\n";
        return e.exitCode;
    } catch (const qv::store::DbError& e) {
        // A run's progress line may still be open.
        std::cerr << "\n" << qv::store::storeErrorMessage(e, e.file()) << "\n";
        return qv::cli::kExitFile;
    } catch (const std::exception& e) {
        std::cerr << "\nquorvex-cli: 出错：" << e.what() << "\n";
        return qv::cli::kExitFile;
    }
}

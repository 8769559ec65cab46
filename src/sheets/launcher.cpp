/*
 * Finds a spreadsheet program by searching PATH, launches it detached to open or print a workbook,
 * and picks the folder exports are written to. findSpreadsheetProgram serves both showWorkbook and
 * printWorkbook, which build an argument list and pass it to startDetached. writeExport calls
 * exportFolder before anything is written. QUORVEX_SHEETS_DIR changes both sides: exports go into
 * that folder and showWorkbook opens nothing.
 */
#include "sheets/launcher.h"

#include "sheets/sheet_error.h"
#include "sheets/xlsx_writer.h"
#include "store/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::sheets {

namespace fs = std::filesystem;

namespace {

// Splits PATH at ':' and returns the first executable regular file named `program`, or empty.
// Empty entries are skipped, so "/a::/b" tries "/a/program" and then "/b/program". A trailing ':'
// leaves start equal to the size, yields one empty entry and stops the loop.
std::string onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate))
                return candidate;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

}  // namespace

std::optional<SpreadsheetProgram> findSpreadsheetProgram()
{
    for (const char* name : {"libreoffice", "soffice", "et", "wps", "gnumeric"})
        if (std::string path = onPath(name); !path.empty())
            return SpreadsheetProgram{name, path};
    return std::nullopt;
}

std::string sheetsDirOverride()
{
    const char* dir = std::getenv("QUORVEX_SHEETS_DIR");
    return dir ? dir : "";
}

std::string exportFolder()
{
    if (const std::string dir = sheetsDirOverride(); !dir.empty()) {
        std::error_code ec;
        // Errors while creating the override folder go into ec and are not reported.
        fs::create_directories(dir, ec);
        return dir;
    }
    const fs::path dir = fs::path(store::programFolder()) / "导出";
    const auto refuse = [&](const std::string& why) {
        throw SheetError(std::string(kSaveFailed) + "\n导出文件夹“" + dir.string() + "”" + why, std::strerror(errno));
    };
    // A path that already exists is accepted here and checked on the next step.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        refuse("无法建立。请确认程序文件夹可以写入，然后再试一次。");
    struct stat st {};
    // lstat rather than stat, so a symbolic link standing in the folder's place fails the
    // directory check and is refused. errno is set because refuse reports strerror(errno).
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        errno = EPERM;
        refuse("不是当前用户的文件夹。请删除或改名后再试一次。");
    }
    // Only this user may read what the exports hold (names of teachers and pupils' classes).
    if ((st.st_mode & 077) != 0)
        ::chmod(dir.c_str(), 0700);
    return dir.string();
}

std::string writeExport(const Workbook& book, const std::string& fileName)
{
    return writeXlsxBeside(book, exportFolder(), fileName);
}

// Only an exact ".xlsx"/".XLSX" or ".xls"/".XLS" is recognised: "a.Xls" becomes "a.Xls.xlsx",
// while "a.XLS" becomes "a.xlsx".
std::string withXlsxSuffix(const std::string& path)
{
    fs::path p(path);
    const std::string ext = p.extension().string();
    if (ext == ".xlsx" || ext == ".XLSX")
        return path;
    if (ext == ".xls" || ext == ".XLS")
        p.replace_extension(".xlsx");
    else
        p += ".xlsx";
    return p.string();
}

bool startDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int ready[2];
    // O_CLOEXEC makes a successful exec close the grandchild's write end, so the only byte that
    // can arrive is the one written after exec fails.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (child == 0) {
        // The grandchild runs the program; the child ends at once so that nobody must reap it.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execvp(args[0], args.data());
            const char failed = 1;
            [[maybe_unused]] auto n = ::write(ready[1], &failed, 1);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(ready[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    char failed = 0;
    // The read blocks until a byte arrives or every write end is closed. The child's end closes
    // when it exits, and the grandchild's end closes at exec or after it writes its failure byte.
    const bool execFailed = ::read(ready[0], &failed, 1) == 1;  // closed on a successful exec
    ::close(ready[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !execFailed;
}

ShowResult showWorkbook(const std::string& path)
{
    if (!sheetsDirOverride().empty())
        return ShowResult::Kept;
    const auto program = findSpreadsheetProgram();
    if (!program)
        return ShowResult::NoProgram;
    std::vector<std::string> argv{program->path};
    if (program->name == "libreoffice" || program->name == "soffice")
        argv.push_back("--calc");
    argv.push_back(path);
    // A program that fails to start is reported the same as no program found.
    return startDetached(argv) ? ShowResult::Opened : ShowResult::NoProgram;
}

bool printWorkbook(const std::string& path)
{
    const auto program = findSpreadsheetProgram();
    if (!program)
        return false;
    // Either way, the result says only whether the program started, not whether anything was
    // printed.
    if (program->name == "libreoffice" || program->name == "soffice")
        return startDetached({program->path, "--headless", "-p", path});
    // The others print from their window: open it there.
    return startDetached({program->path, path});
}

}  // namespace qv::sheets

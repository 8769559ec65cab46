/*
 * Reads a workbook in a forked child and rebuilds it in the parent from bytes sent over a pipe.
 * The child runs the reader and encodes each sheet as tagged records ('S' name, 'T' text cell, 'N'
 * number cell, 'M' merged range), ending with 'K'; after a SheetError it instead sends one 'E'
 * record with the error's texts. The parent collects the bytes under a deadline, kills the child
 * on timeout, reaps it and hands the bytes to Decoder. Integers and doubles travel in the
 * machine's own byte order, which works because both ends are the same program.
 */
#include "sheets/isolated_read.h"

#include "sheets/sheet_error.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace qv::sheets {

namespace {

const char* const kDamaged = "无法读取电子表格文件：文件不完整或已损坏。";

// ---- the stream from child to parent: tagged records, then 'K' when all went well ----

void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putI32(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putText(std::string& out, const std::string& s)
{
    putU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

// Cells of kind Empty are left out; every kind other than Number travels as its text.
std::string encode(const Workbook& book)
{
    std::string out;
    for (size_t i = 0; i < book.sheetCount(); ++i) {
        const Sheet& s = book.sheet(i);
        out += 'S';
        putText(out, s.name());
        // Values read from a file first: a cell set afterwards is decoded later and wins.
        if (const ReadValues* read = s.readValues())
            for (size_t v = 0; v < read->size(); ++v) {
                out += 'T';
                putI32(out, read->row(v));
                putI32(out, read->column(v));
                putText(out, read->text(v));
            }
        for (const auto& [at, cell] : s.cells()) {
            if (cell.kind == Cell::Kind::Number) {
                out += 'N';
                putI32(out, at.first);
                putI32(out, at.second);
                out.append(reinterpret_cast<const char*>(&cell.number), sizeof cell.number);
            } else if (cell.kind != Cell::Kind::Empty) {
                out += 'T';
                putI32(out, at.first);
                putI32(out, at.second);
                putText(out, cell.text);
            }
        }
        for (const CellRange& m : s.merges()) {
            out += 'M';
            for (int v : {m.top, m.left, m.bottom, m.right})
                putI32(out, v);
        }
    }
    out += 'K';
    return out;
}

// Reads the stream back. A record before the first 'S', an unknown tag, a 'K' that is not the last
// byte, or a stream that stops short all throw the damaged-file error, so cut-off output from a
// dying child is never taken as a whole workbook. b_ refers to the caller's string, which must
// outlive the Decoder.
class Decoder {
public:
    explicit Decoder(const std::string& bytes) : b_(bytes) {}

    Workbook decode()
    {
        Workbook book;
        Sheet* sheet = nullptr;
        while (pos_ < b_.size()) {
            const char tag = b_[pos_++];
            if (tag == 'K' && pos_ == b_.size())
                return book;
            if (tag == 'E') {
                const std::string message = text(), detail = text();
                throw SheetError(message, detail);
            }
            if (tag == 'S') {
                sheet = &book.addSheet(text());
                continue;
            }
            if (!sheet)
                break;
            if (tag == 'N') {
                const int32_t row = i32(), col = i32();
                double v = 0;
                take(&v, sizeof v);
                sheet->setNumber(row, col, v);
            } else if (tag == 'T') {
                const int32_t row = i32(), col = i32();
                sheet->setText(row, col, text());
            } else if (tag == 'M') {
                CellRange r;
                r.top = i32();
                r.left = i32();
                r.bottom = i32();
                r.right = i32();
                sheet->merge(r);
            } else {
                break;
            }
        }
        throw SheetError(kDamaged);
    }

private:
    void take(void* to, size_t n)
    {
        if (b_.size() - pos_ < n)
            throw SheetError(kDamaged);
        std::memcpy(to, b_.data() + pos_, n);
        pos_ += n;
    }
    int32_t i32()
    {
        int32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    std::string text()
    {
        uint32_t n = 0;
        take(&n, sizeof n);
        // Checked before substr so that a length field larger than what is left throws, instead of
        // quietly yielding a shorter text.
        if (b_.size() - pos_ < n)
            throw SheetError(kDamaged);
        std::string s = b_.substr(pos_, n);
        pos_ += n;
        return s;
    }

    const std::string& b_;
    size_t pos_ = 0;
};

void writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Every outcome exits with status 0, and the stream alone tells success from failure. An empty
// stream, left by any exception other than SheetError, decodes as damaged because it lacks the
// final 'K'.
[[noreturn]] void runChild(int fd, const std::function<Workbook()>& read)
{
    std::string out;
    try {
        out = encode(read());
    } catch (const SheetError& e) {
        out = "E";
        putText(out, e.what());
        putText(out, e.detail());
    } catch (...) {
        out.clear();  // anything else: the parent refuses the file as damaged
    }
    writeAll(fd, out);
    ::close(fd);
    // No exit handlers: they belong to the parent.
    ::_exit(0);
}

}  // namespace

Workbook readIsolated(const std::function<Workbook()>& read, int seconds)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw SheetError(kDamaged, std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw SheetError(kDamaged, std::strerror(errno));
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], read);
    }
    ::close(fds[1]);

    // The parent's write end was closed just above, so read returns end of file once the child
    // closes its end or dies; with that end still open, the loop would run until the deadline.
    std::string bytes;
    bool stopped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Milliseconds left are truncated, so less than one millisecond counts as none and the
        // child is stopped.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stopped = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            stopped = true;
            break;
        }
        char buf[65536];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, or a read error other than EINTR, ends collecting; the bytes gathered so
        // far go to the decoder.
        if (n <= 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (stopped)
        ::kill(pid, SIGKILL);
    int status = 0;
    // The child is reaped in every case, after SIGKILL on timeout, so no zombie stays behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped)
        throw SheetError(kDamaged, "读取超过" + std::to_string(seconds) + "秒");
    // A crash or a nonzero exit is refused even when the bytes look complete; the detail names the
    // signal only when a signal ended the child.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw SheetError(kDamaged, WIFSIGNALED(status) ? "reader stopped by signal " + std::to_string(WTERMSIG(status)) : "");
    return Decoder(bytes).decode();
}

}  // namespace qv::sheets

// Peak memory and time of reading a large .xlsx: a generated workbook of one sheet whose XML
// unpacks to just under the reader's limit (names as shared strings, numbers, inline texts, as a
// school's lists and the program's own exports hold them) is read in a fresh process, whose
// peak resident size is what the kernel reports for it.
//   sheet_read_bench [MB] [--dense]  (unpacked size of the sheet part, default 92; --dense: the
//                                    most cells XML can pack, "<c><v>1</v></c>" one after another)
//   sheet_read_bench --read FILE     (the reading alone, as the measured child runs it)
//   sheet_read_bench --write FILE [MB] [--dense]  (the workbook alone, for other tools to read)

#include "sheets/workbook_reader.h"
#include "support/timing.h"

#include <zip.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace qv;

namespace {

std::string column(int col)
{
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

// Rows of eight cells: a shared name, two numbers, an inline text, a shared subject, three numbers.
bool makeBook(const std::string& path, size_t sheetBytes, bool dense, size_t& cells)
{
    static const char* const kSubjects[] = {"语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理"};
    std::string shared = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                         R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    const int names = 20000;
    for (int i = 0; i < names; ++i)
        shared += "<si><t>教师" + std::to_string(i) + "号</t></si>";
    for (const char* s : kSubjects)
        shared += std::string("<si><t>") + s + "</t></si>";
    shared += "</sst>";

    std::string sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    cells = 0;
    if (dense) {
        std::string row = "<row>";
        for (int c = 0; c < 16000; ++c)
            row += "<c><v>1</v></c>";
        row += "</row>";
        while (sheet.size() < sheetBytes) {
            sheet += row;
            cells += 16000;
        }
    }
    for (int r = 1; sheet.size() < sheetBytes; ++r) {
        const std::string row = std::to_string(r);
        sheet += "<row r=\"" + row + "\">";
        for (int c = 1; c <= 8; ++c) {
            sheet += "<c r=\"" + column(c) + row + "\" s=\"1\"";
            switch (c) {
            case 1: sheet += " t=\"s\"><v>" + std::to_string(r % names) + "</v></c>"; break;
            case 4: sheet += " t=\"inlineStr\"><is><t>初" + std::to_string(r % 9) + "(" + std::to_string(r % 17) + ")班</t></is></c>"; break;
            case 5: sheet += " t=\"s\"><v>" + std::to_string(names + r % 8) + "</v></c>"; break;
            default: sheet += "><v>" + std::to_string((r * c) % 1000) + "</v></c>"; break;
            }
            ++cells;
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";

    const std::string workbook =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name="名单" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const std::string rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string*>{"xl/workbook.xml", &workbook},
                                      {"xl/_rels/workbook.xml.rels", &rels},
                                      {"xl/sharedStrings.xml", &shared},
                                      {"xl/worksheets/sheet1.xml", &sheet}}) {
        zip_source_t* s = zip_source_buffer(z, bytes->data(), bytes->size(), 0);
        if (!s || zip_file_add(z, name, s, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(z);
            return false;
        }
    }
    std::printf("sheet part %.1f MB, shared strings %.1f MB, %zu cells\n", double(sheet.size()) / (1 << 20),
                double(shared.size()) / (1 << 20), cells);
    return zip_close(z) == 0;
}

int readOnly(const std::string& path)
{
    try {
        sheets::Workbook book;
        const double ms = bench::wallMs([&] { book = sheets::readWorkbook(path); });
        const sheets::Sheet& s = book.sheet(0);
        std::printf("read %d rows in %.0f ms; last row: %s %s\n", s.lastRow(), ms, s.value(s.lastRow(), 1).c_str(),
                    s.value(s.lastRow(), 4).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::printf("refused: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--read")
        return readOnly(argv[2]);
    const bool dense = std::string(argv[argc - 1]) == "--dense";
    const int args = dense ? argc - 1 : argc;
    if (args >= 3 && std::string(argv[1]) == "--write") {
        size_t cells = 0;
        return makeBook(argv[2], static_cast<size_t>((args > 3 ? std::atof(argv[3]) : 92) * (1 << 20)), dense, cells) ? 0 : 1;
    }
    const double mb = args > 1 ? std::atof(argv[1]) : 92;
    const auto dir = std::filesystem::temp_directory_path() / ("qv_sheet_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "big.xlsx").string();
    size_t cells = 0;
    if (!makeBook(path, static_cast<size_t>(mb * (1 << 20)), dense, cells)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    // The reading runs in a process of its own, so that its peak is not the generator's.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/proc/self/exe", argv[0], "--read", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::printf("peak resident size of the reading process: %.0f MB\n", double(usage.ru_maxrss) / 1024);
    std::filesystem::remove_all(dir);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

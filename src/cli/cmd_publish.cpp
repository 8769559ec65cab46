// publish: the stored timetable as a static web site with calendars, by the same code as the
// window's "发布网页课表".

#include "cli/command.h"
#include "cli/open_file.h"
#include "export/publish.h"
#include "store/datafile.h"

#include <filesystem>
#include <iostream>

namespace qv::cli {

namespace {

// Turns the publish options into a term and publish options, opens the data file, loads the stored
// timetable and hands both to publishSite. It then reports where the index page lies, what was
// written, and any periods left out of the calendars. Every option is checked before the file is
// opened, so a bad option never touches the file. dateArg accepts only text exactly ten characters
// long, so "2026-3-2" fails before it is parsed.
exporting::Date dateArg(const Args& args, const std::string& option)
{
    const std::string text = args.value(option);
    const auto d = text.size() == 10 ? tmpkb::parseIsoDate(text) : std::nullopt;
    if (!d)
        usageError(option + " 应为日期 YYYY-MM-DD（如 2026-03-02），而不是“" + text + "”");
    return *d;
}

exporting::Term termArg(const Args& args)
{
    // With neither date the term comes from today's date. A term built from both options has given
    // set to true, which drops the undated note from the summary line.
    if (!args.has("--from") && !args.has("--to"))
        return exporting::defaultTerm(tmpkb::today());
    if (!args.has("--from") || !args.has("--to"))
        usageError("学期日期要同时给出 --from 和 --to");
    const exporting::Term term{dateArg(args, "--from"), dateArg(args, "--to"), true};
    if (term.to < term.from)
        usageError("--to " + tmpkb::isoDate(term.to) + " 早于 --from " + tmpkb::isoDate(term.from));
    return term;
}

int runPublish(const std::vector<std::string>& raw)
{
    Args args(raw);
    args.allowOnly({"--out", "--from", "--to", "--title"});
    if (args.positional().size() != 1)
        usageError("publish 只接受一个数据文件");
    const std::string out = args.value("--out");
    if (out.empty())
        usageError("publish 需要 --out 文件夹");
    const exporting::Term term = termArg(args);
    const std::string path = args.positional()[0];
    store::DataFile file;
    openDataFileOrThrow(file, path);
    engine::TimetableModel m;
    // A file without a stored timetable is a usage error (exit 2), not a file error.
    if (!exporting::loadStoredTimetable(file.db(), m))
        throw CliError{exporting::kNoTimetable, kExitUsage};
    exporting::PublishOptions o;
    // The title falls back to the file name without folder or extension; for example
    // "data/grade7.db" gives "grade7".
    o.schoolName = args.value("--title", std::filesystem::path(path).stem().string());
    o.term = term;
    exporting::PublishResult r;
    try {
        // A PublishError becomes exit 3 with its message; other exceptions pass on to main.
        r = exporting::publishSite(file.db(), m, out, o);
    } catch (const exporting::PublishError& e) {
        throw CliError{e.what(), kExitFile};
    }
    file.close();
    // Periods whose time text publishSite could not read are named on stderr, and their lessons
    // are absent from the calendars.
    for (int k : r.untimedPeriods)
        std::cerr << m.JieName[static_cast<size_t>(k)] << "的时间“" << m.TimeStr[static_cast<size_t>(k)] << "”无法识别，未写入日历\n";
    std::cout << (std::filesystem::path(out) / exporting::kIndexPage).string() << "\n";
    // Size rounds up to whole KB: 1 byte shows as 1 KB, and 2049 bytes as 3 KB.
    std::cout << r.pages << " 个网页，" << r.calendars << " 个日历文件，共 " << (r.bytes + 1023) / 1024
              << " KB；学期 " << tmpkb::isoDate(term.from) << " 至 " << tmpkb::isoDate(term.to)
              << (term.given ? "" : "（未指定日期：下周一起20周）") << "\n";
    return kExitOk;
}

const RegisterCommand reg{{"publish", "FILE --out DIR [--from YYYY-MM-DD --to YYYY-MM-DD] [--title NAME]",
                           "writes the stored timetable as a web site (index.html, a page per class, teacher "
                           "and room, the whole school) with a calendar (.ics) per class and teacher",
                           runPublish, Access::ReadsOnly}};

}  // namespace

}  // namespace qv::cli

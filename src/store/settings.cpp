/*
 * Reads and writes the program's INI settings file, keeping sections and keys in file order so
 * that a rewrite preserves entries it does not know. load parses the text into an ordered list of
 * sections, set and eraseSection edit that list in memory, and save writes it all back through a
 * scratch file. readSettings maps the known keys onto Settings, falling back to each field's
 * default. writeSettings loads the file first, overwrites the program's keys and saves, so each
 * write is a read-modify-write of the whole file.
 */
#include "store/settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::store {

namespace {

// Strips spaces, tabs and line ends from both sides; an all-blank string gives an empty one.
std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

}  // namespace

IniFile IniFile::load(const std::string& path)
{
    IniFile ini;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ini;
    std::string line;
    Section* current = nullptr;
    bool first = true;
    while (std::getline(in, line)) {
        // A UTF-8 byte order mark is dropped only from the first line, so the first section header
        // still parses.
        if (first && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        first = false;
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t.front() == '[' && t.back() == ']') {
            std::string name = trim(t.substr(1, t.size() - 2));
            // A repeated section header reopens the earlier section, so its keys merge into one
            // entry instead of a duplicate.
            current = ini.find(name);
            if (!current) {
                ini.sections_.emplace_back(name, Section{});
                current = &ini.sections_.back().second;
            }
            continue;
        }
        auto eq = t.find('=');
        // Keys before the first header, and lines without '=', are dropped; a value may itself
        // contain '=' because only the first one splits.
        if (!current || eq == std::string::npos)
            continue;
        std::string key = trim(t.substr(0, eq));
        std::string value = trim(t.substr(eq + 1));
        bool replaced = false;
        // A repeated key keeps its first position but takes the later value, e.g. a=1 then a=2
        // leaves one a=2.
        for (auto& [k, v] : *current)
            if (k == key) {
                v = value;
                replaced = true;
            }
        if (!replaced)
            current->emplace_back(key, value);
    }
    return ini;
}

bool IniFile::save(const std::string& path) const
{
    std::ostringstream out;
    for (const auto& [name, keys] : sections_) {
        out << '[' << name << "]\n";
        for (const auto& [k, v] : keys)
            out << k << '=' << v << '\n';
        out << '\n';
    }
    // Writing to path.new and renaming it over the target keeps a failed write from truncating the
    // old file.
    const std::string scratch = path + ".new";
    {
        std::ofstream f(scratch, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        f << out.str();
        f.flush();
        if (!f)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(scratch, path, ec);
    if (ec) {
        // On a failed rename the scratch file is removed and the old file is left as it was.
        std::filesystem::remove(scratch, ec);
        return false;
    }
    return true;
}

IniFile::Section* IniFile::find(const std::string& section)
{
    for (auto& [name, keys] : sections_)
        if (name == section)
            return &keys;
    return nullptr;
}

const IniFile::Section* IniFile::find(const std::string& section) const
{
    for (const auto& [name, keys] : sections_)
        if (name == section)
            return &keys;
    return nullptr;
}

std::optional<std::string> IniFile::value(const std::string& section, const std::string& key) const
{
    if (const Section* s = find(section))
        for (const auto& [k, v] : *s)
            if (k == key)
                return v;
    return std::nullopt;
}

std::string IniFile::text(const std::string& section, const std::string& key, const std::string& fallback) const
{
    return value(section, key).value_or(fallback);
}

int IniFile::integer(const std::string& section, const std::string& key, int fallback) const
{
    auto v = value(section, key);
    if (!v || v->empty())
        return fallback;
    int out = 0;
    const std::string& s = *v;
    const char* b = s.data();
    const char* e = b + s.size();
    // A leading '+' is skipped because from_chars rejects it; a lone '+' leaves nothing to parse
    // and gives the fallback.
    if (*b == '+')
        ++b;
    auto [ptr, ec] = std::from_chars(b, e, out);
    // Trailing text also gives the fallback: "12px" stops at 'p', so ptr misses the end;
    // out-of-range numbers fail with an error code.
    return (ec == std::errc{} && ptr == e) ? out : fallback;
}

void IniFile::set(const std::string& section, const std::string& key, const std::string& value)
{
    Section* s = find(section);
    if (!s) {
        sections_.emplace_back(section, Section{});
        s = &sections_.back().second;
    }
    // Updates the first matching key in place, so its position in the file is kept.
    for (auto& [k, v] : *s)
        if (k == key) {
            v = value;
            return;
        }
    s->emplace_back(key, value);
}

void IniFile::set(const std::string& section, const std::string& key, int value)
{
    set(section, key, std::to_string(value));
}

void IniFile::eraseSection(const std::string& section)
{
    // Removes every section of that name, with all its keys.
    std::erase_if(sections_, [&](const auto& s) { return s.first == section; });
}

bool IniFile::hasSection(const std::string& section) const { return find(section) != nullptr; }

Settings readSettings(const std::string& iniPath, const std::string& defaultDataFilePath)
{
    const IniFile ini = IniFile::load(iniPath);
    Settings s;
    // Each field starts at its Settings default and keeps it when the key is missing or not a
    // whole number.
    s.window = ini.integer("Form", "window", s.window);
    s.width = ini.integer("Form", "width", s.width);
    s.height = ini.integer("Form", "height", s.height);
    s.left = ini.integer("Form", "left", s.left);
    s.top = ini.integer("Form", "top", s.top);
    s.show1 = ini.integer("Kebiao", "show1", s.show1);
    s.show2 = ini.integer("Kebiao", "show2", s.show2);
    s.showMov = ini.integer("Kebiao", "showMov", s.showMov);
    s.MovKbAlp = ini.integer("Kebiao", "MovKbAlp", s.MovKbAlp);
    s.showChn = ini.integer("Kebiao", "showChn", s.showChn);
    s.ShowInfo = ini.integer("Kebiao", "ShowInfo", s.ShowInfo);
    s.ShowInfo_YiZi = ini.integer("Kebiao", "ShowInfo_YiZi", s.ShowInfo_YiZi);
    s.InfoLeft = ini.integer("Kebiao", "InfoLeft", s.InfoLeft);
    s.InfoTop = ini.integer("Kebiao", "InfoTop", s.InfoTop);
    s.RosterLeft = ini.integer("Teacher", "RosterLeft", s.RosterLeft);
    s.RosterTop = ini.integer("Teacher", "RosterTop", s.RosterTop);
    s.kbAllType = ini.integer("KbAll", "Type", s.kbAllType);
    s.ShowJie = ini.integer("RkGd2", "ShowJie", s.ShowJie);
    s.ShowRk_SelTea = ini.integer("RkGd2", "ShowRk_SelTea", s.ShowRk_SelTea);
    s.KTmpHi = ini.integer("KbHW", "KTmpHi", s.KTmpHi);
    s.MnKbWi = ini.integer("KbHW", "MnKbWi", s.MnKbWi);
    s.DataFilePathName = ini.text("DataFile", "DataFilePathName", defaultDataFilePath);
    return s;
}

bool writeSettings(const std::string& iniPath, const Settings& s, const SettingsWrite& how)
{
    // Loading first keeps the sections and keys this function does not set.
    IniFile ini = IniFile::load(iniPath);
    // When maximized, only window=1 is written; the earlier width, height, left and top stay in
    // the file for the next restore.
    ini.set("Form", "window", how.maximized ? 1 : 0);
    if (!how.maximized) {
        ini.set("Form", "width", s.width);
        ini.set("Form", "height", s.height);
        ini.set("Form", "left", s.left);
        ini.set("Form", "top", s.top);
    }
    // Erasing Kebiao first drops keys that are no longer written there, so that section holds
    // exactly the nine keys set below.
    ini.eraseSection("Kebiao");
    ini.set("Kebiao", "show1", s.show1);
    ini.set("Kebiao", "show2", s.show2);
    ini.set("Kebiao", "showMov", s.showMov);
    ini.set("Kebiao", "MovKbAlp", s.MovKbAlp);
    ini.set("Kebiao", "showChn", s.showChn);
    ini.set("Kebiao", "ShowInfo", s.ShowInfo);
    ini.set("Kebiao", "ShowInfo_YiZi", s.ShowInfo_YiZi);
    ini.set("Kebiao", "InfoLeft", s.InfoLeft);
    ini.set("Kebiao", "InfoTop", s.InfoTop);
    ini.set("Teacher", "RosterLeft", s.RosterLeft);
    ini.set("Teacher", "RosterTop", s.RosterTop);
    ini.set("KbAll", "Type", s.kbAllType);
    ini.set("RkGd2", "ShowJie", s.ShowJie);
    ini.set("RkGd2", "ShowRk_SelTea", s.ShowRk_SelTea);
    // Too-small pane shares are not saved: with KTmpHi at 9 the file keeps whatever it held, or
    // readSettings falls back to 25.
    if (s.KTmpHi > 9)
        ini.set("KbHW", "KTmpHi", s.KTmpHi);
    if (s.MnKbWi > 4)
        ini.set("KbHW", "MnKbWi", s.MnKbWi);
    if (how.writeDataFilePath)
        ini.set("DataFile", "DataFilePathName", s.DataFilePathName);
    return ini.save(iniPath);
}

bool writeDataFilePathOnly(const std::string& iniPath, const std::string& path)
{
    IniFile ini = IniFile::load(iniPath);
    ini.set("DataFile", "DataFilePathName", path);
    return ini.save(iniPath);
}

int roundedPercent(int part, int whole)
{
    // A zero whole gives 0 instead of dividing by zero.
    if (whole == 0)
        return 0;
    // lround rounds halves away from zero: 1 of 8 is 12.5 and gives 13, and -1 of 8 gives -13.
    return static_cast<int>(std::lround(100.0 * part / whole));
}

}  // namespace qv::store

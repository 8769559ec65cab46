#pragma once
// The settings file "info.ini" in the program folder: a small INI reader/writer and the
// program's settings with their defaults.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::store {

// Sections and keys keep the order they were read or first set in; unknown ones survive a rewrite.
class IniFile {
public:
    // A missing or unreadable file reads as empty.
    static IniFile load(const std::string& path);
    // Written to a scratch file and renamed over `path`; false on failure.
    bool save(const std::string& path) const;

    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    std::string text(const std::string& section, const std::string& key, const std::string& fallback) const;
    // The fallback also stands for a value that is not a whole number.
    int integer(const std::string& section, const std::string& key, int fallback) const;

    void set(const std::string& section, const std::string& key, const std::string& value);
    void set(const std::string& section, const std::string& key, int value);
    void eraseSection(const std::string& section);
    bool hasSection(const std::string& section) const;

private:
    using Section = std::vector<std::pair<std::string, std::string>>;
    std::vector<std::pair<std::string, Section>> sections_;
    Section* find(const std::string& section);
    const Section* find(const std::string& section) const;
};

struct Settings {
    // [Form]
    int window = 1;  // 1 = start maximized
    int width = 0, height = 0, left = 0, top = 0;
    // [Kebiao]
    int show1 = 1, show2 = 1, showMov = 0, MovKbAlp = 120, showChn = 0, ShowInfo = 1, ShowInfo_YiZi = 1;
    // Where the user last put the check window; -1: not yet moved.
    int InfoLeft = -1, InfoTop = -1;
    // Where the user last put the roster while picking a teacher; -1: not yet moved.
    int RosterLeft = -1, RosterTop = -1;
    // [KbAll]
    int kbAllType = 2;
    // [RkGd2]
    int ShowJie = 1, ShowRk_SelTea = 0;
    // [KbHW] percentages of the main window's client area
    int KTmpHi = 25, MnKbWi = 40;
    // [DataFile]
    std::string DataFilePathName;
};

Settings readSettings(const std::string& iniPath, const std::string& defaultDataFilePath);

struct SettingsWrite {
    bool maximized = true;
    bool writeDataFilePath = false;  // only an operator's loaded file is remembered
};
// Writes every key; the Kebiao section is rewritten in full, the bounds only for a window that is
// not maximized, the pane percentages only when above 9 and 4. Failures are ignored (false).
bool writeSettings(const std::string& iniPath, const Settings& s, const SettingsWrite& how);

// Only the data-file key, as a switch of files does.
bool writeDataFilePathOnly(const std::string& iniPath, const std::string& path);

// Share of `part` in `whole`, in whole percent with halves away from zero.
int roundedPercent(int part, int whole);

}  // namespace qv::store

#pragma once
// What goes wrong with a workbook file: a message for the user, saying what happened and what
// to do, and a detail line for whoever looks closer ("详细信息：" and what the library or the
// system said).

#include <exception>
#include <stdexcept>
#include <string>

namespace qv::sheets {

inline constexpr const char* kSaveFailed = "无法保存EXCEL文件。";
inline constexpr const char* kNoSpreadsheetProgram = "无法正常调用EXCEL或WPS，请检查EXCEL或WPS安装是否正常。";
inline constexpr const char* kDetailLabel = "详细信息：";

class SheetError : public std::runtime_error {
public:
    // `detail` gets its label unless it has it already (a detail handed on from another error).
    SheetError(const std::string& message, const std::string& detail = {})
        : std::runtime_error(message),
          detail_(detail.empty() || detail.rfind(kDetailLabel, 0) == 0 ? detail : kDetailLabel + detail)
    {
    }
    // Empty, or "详细信息：" and the detail.
    const std::string& detail() const { return detail_; }
    // The message with the detail line under it.
    std::string text() const { return detail_.empty() ? std::string(what()) : std::string(what()) + "\n" + detail_; }

private:
    std::string detail_;
};

// What to show for an error of an export or a reading: a SheetError's text, else its message.
inline std::string errorText(const std::exception& e)
{
    if (const auto* s = dynamic_cast<const SheetError*>(&e))
        return s->text();
    return e.what();
}

}  // namespace qv::sheets

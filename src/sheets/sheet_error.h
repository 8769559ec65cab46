#pragma once
// What goes wrong with a workbook file: a message for the user and a detail line.

#include <stdexcept>
#include <string>

namespace qv::sheets {

inline constexpr const char* kSaveFailed = "无法保存EXCEL文件。";
inline constexpr const char* kNoSpreadsheetProgram = "无法正常调用EXCEL或WPS，请检查EXCEL或WPS安装是否正常。";

class SheetError : public std::runtime_error {
public:
    SheetError(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail))
    {
    }
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

}  // namespace qv::sheets

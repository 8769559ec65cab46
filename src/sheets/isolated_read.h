#pragma once
// Runs a workbook reader in a child process and hands its values back. A reader built on a
// library that may itself misbehave on a damaged file (reading past its buffers, crashing,
// looping) then costs at most a refusal: the program reading the file lives on.

#include "sheets/workbook.h"

#include <functional>

namespace qv::sheets {

// Most seconds a reader may take before it is stopped and the file refused.
inline constexpr int kIsolatedReadSeconds = 60;

// The values and merged ranges `read` returns (formats are not carried), a SheetError it throws,
// or SheetError("无法读取电子表格文件：文件不完整或已损坏。") when the child dies, takes longer
// than `seconds` or throws anything else.
Workbook readIsolated(const std::function<Workbook()>& read, int seconds = kIsolatedReadSeconds);

}  // namespace qv::sheets

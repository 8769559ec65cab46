/*
 * Reads a workbook file into a Workbook, choosing the reader from the file's first bytes. For
 * .xlsx, ZipArchive opens the zip and keeps one unpacked-byte count across every part it reads.
 * The workbook part and its relationships are read whole; the shared strings and each sheet are
 * streamed in batches. Sheet cells go into a ReadValues that shares one TextStore with the
 * shared-string table, and merged ranges are taken from what remains of the sheet part. For .xls,
 * freexl reads the file inside readIsolated, and cells are set on each Sheet directly. Every
 * failure goes through fail, which throws a SheetError.
 */
#include "sheets/workbook_reader.h"

#include "sheets/cell_text.h"
#include "sheets/isolated_read.h"
#include "sheets/sheet_error.h"
#include "sheets/xml_stream.h"
#include "text/utf8.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

namespace qv::sheets {

namespace {

// Every user message starts with this prefix, and fail appends the specific reason after it.
const std::string kCannotRead = "无法读取电子表格文件：";

// Always throws. `why` goes into the user message, while `detail` keeps technical text such as
// libzip's own words apart from it.
[[noreturn]] void fail(const std::string& why, const std::string& detail = {})
{
    throw SheetError(kCannotRead + why, detail);
}

// ---- .xlsx: a zip of XML parts ----

// Zip members other than the sheets and the shared strings are small in any real file.
constexpr size_t kMaxSmallPart = size_t(16) << 20;

// What a zip error means for the user; the library's own words go into the detail.
std::string zipFailure(int code)
{
    // Missing or unopenable files, lack of memory and the three password codes each get their own
    // advice. Every other code falls to the default "damaged" advice, including ZIP_ER_INCONS,
    // which stream uses for read errors.
    switch (code) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN: return "文件不存在或无法打开。请检查文件是否还在、是否有读取权限。";
    case ZIP_ER_MEMORY: return "内存不足。请关闭其他程序后再试。";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "文件设有密码。请在电子表格程序中去掉密码，保存后再试。";
    default: return "文件不是有效的EXCEL文件，或已损坏。请在电子表格程序中打开它，另存为EXCEL工作簿（.xlsx）后再试。";
    }
}

// Owns one zip handle, so copying is deleted and the destructor releases it. `unpacked_` is shared
// by every stream call on the same archive, so the budget covers the whole workbook and not each
// part.
class ZipArchive {
public:
    explicit ZipArchive(const std::string& path)
    {
        int error = 0;
        // ZIP_CHECKCONS makes libzip check the archive's consistency at open time, so some damaged
        // files fail here rather than partway through a sheet.
        zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!zip_) {
            // The numeric error is turned into libzip's text for the detail, and the error struct
            // is released before fail throws.
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const std::string detail = std::string("zip: ") + zip_error_strerror(&e);
            zip_error_fini(&e);
            fail(zipFailure(error), detail);
        }
    }
    ~ZipArchive() { zip_discard(zip_); }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // True when the name is found at any index; a negative result means the part is absent.
    bool has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), 0) >= 0; }

    // Hands the part's bytes to `use` piece by piece; every part read counts against one
    // budget, whatever sizes the archive claims, so that a small file cannot unpack into
    // gigabytes.
    void stream(const std::string& name, const std::function<void(const std::function<size_t(char*, size_t)>&)>& use)
    {
        // A part that cannot be opened is reported as missing, with its name shown in quotes.
        zip_file_t* f = zip_fopen(zip_, name.c_str(), 0);
        if (!f)
            fail("找不到文件中的“" + name + "”部分。", zip_strerror(zip_));
        // Closes the entry even when `use` or the read callback throws, as fail does on a bad read
        // or on the budget.
        struct Closer {
            zip_file_t* f;
            ~Closer() { zip_fclose(f); }
        } closer{f};
        // Returns the number of bytes read, and 0 at the end of the part. Each read is added to
        // the shared count before returning. For example, if earlier parts used 99 MB, a sheet
        // that unpacks past roughly 1 MB more fails partway through.
        use([&](char* buf, size_t size) -> size_t {
            const zip_int64_t n = zip_fread(f, buf, size);
            if (n < 0)
                fail(zipFailure(ZIP_ER_INCONS), name + ": " + zip_file_strerror(f));
            unpacked_ += static_cast<size_t>(n);
            if (unpacked_ > kMaxUnpackedBytes)
                fail("文件解压后超过100MB，不像是课程表或名单。");
            return static_cast<size_t>(n);
        });
    }

    // Reads a whole part into memory. On top of the shared budget, each part read this way is
    // capped at kMaxSmallPart (16 MiB). It is used only for the workbook part and its
    // relationships.
    std::string read(const std::string& name)
    {
        std::string out;
        stream(name, [&](const std::function<size_t(char*, size_t)>& next) {
            char buf[65536];
            // The loop stops when next returns 0, which is the end of the part.
            while (const size_t n = next(buf, sizeof buf)) {
                out.append(buf, n);
                if (out.size() > kMaxSmallPart)
                    fail("文件中的“" + name + "”部分过大，不像是课程表或名单。");
            }
        });
        return out;
    }

private:
    zip_t* zip_ = nullptr;
    size_t unpacked_ = 0;
};

// Always throws. It names the part and advises saving the file again as .xlsx.
[[noreturn]] void damagedPart(const std::string& part)
{
    fail("文件中的“" + part + "”部分已损坏。请在电子表格程序中打开它，另存为EXCEL工作簿（.xlsx）后再试。");
}

// Parses the whole buffer at once; any parse failure becomes damagedPart for `part`.
pugi::xml_document parseXml(const std::string& bytes, const std::string& part)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size()))
        damagedPart(part);
    return doc;
}

// A large part, its `split` children a batch at a time; the rest into `rest`.
void readLargePart(ZipArchive& zip, const std::string& part, const XmlSplit& split,
                   const std::function<void(pugi::xml_node)>& batch, pugi::xml_document& rest)
{
    // readSplit reports bad XML as BadXml. Translating it here makes the user message name the
    // part that failed.
    zip.stream(part, [&](const std::function<size_t(char*, size_t)>& next) {
        try {
            readSplit(next, split, batch, rest);
        } catch (const BadXml&) {
            damagedPart(part);
        }
    });
}

// Element names without their namespace prefix ("x:row" and "row" alike).
bool named(const pugi::xml_node& n, const char* local)
{
    // Compares only the text after the last colon. For example, "x:row" and "row" both match
    // "row", and a name without a colon is compared whole.
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

// Returns the first direct child with that local name, or an empty node. On an empty node,
// text().get() gives "", so callers can chain calls without checking.
pugi::xml_node child(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_node c : n.children())
        if (named(c, local))
            return c;
    return {};
}

// The text of a shared or inline string: its runs joined, phonetic hints left out, escapes
// decoded in each piece.
std::string stringItem(const pugi::xml_node& si)
{
    // Only direct `t` children and the `t` inside each `r` run are used. Any other child, such as
    // phonetic text, is skipped.
    std::string out;
    for (pugi::xml_node c : si.children()) {
        if (named(c, "t"))
            out += decodeCellText(c.text().get());
        else if (named(c, "r"))
            out += decodeCellText(child(c, "t").text().get());
    }
    return out;
}

// A leading slash means the target is relative to the archive root, and the slash is dropped.
// Otherwise the target is relative to `base`. For example, "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml", and "/xl/a.xml" becomes "xl/a.xml".
std::string joinPath(const std::string& base, const std::string& target)
{
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    return base + target;
}

// Returns the value of the first attribute whose name ends with `suffix`, or "" when none does.
// Called with ":id", it finds the relationship id whatever namespace prefix the file uses.
std::string attrEnding(const pugi::xml_node& n, const char* suffix)
{
    for (pugi::xml_attribute a : n.attributes()) {
        const std::string name = a.name();
        if (name.size() >= std::strlen(suffix) && name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            return a.value();
    }
    return {};
}

// The shared-string table: its texts kept once, and where each one is.
struct SharedStrings {
    // Held by shared_ptr so that every sheet's ReadValues can point into the same store. The deque
    // maps a shared-string index to its Ref.
    std::shared_ptr<TextStore> texts = std::make_shared<TextStore>();
    std::deque<TextStore::Ref> refs;
};

void readSharedStrings(ZipArchive& zip, SharedStrings& shared)
{
    pugi::xml_document rest;
    // Items are appended in document order across batches, so refs[i] is the i-th `si` element,
    // which is the index that cells of type "s" use.
    readLargePart(zip, "xl/sharedStrings.xml", {"sst", 0}, [&](pugi::xml_node items) {
        for (pugi::xml_node si : items.children())
            if (named(si, "si"))
                shared.refs.push_back(shared.texts->add(stringItem(si)));
    }, rest);
}

void checkLength(std::string_view text, int row, int col)
{
    // A UTF-8 string never has more characters than bytes, so the cheap byte-size test filters
    // first. Characters are counted only for text longer than the limit in bytes.
    if (text.size() > kMaxCellChars && text::utf8Length(text) > kMaxCellChars)
        fail("单元格" + cellAddress(row, col) + "的内容超过32767个字符。");
}

void readSheetPart(ZipArchive& zip, const std::string& part, const SharedStrings& shared, Sheet& sheet)
{
    // Built on the shared store, so shared-string cells record only a Ref instead of copying their
    // text.
    auto values = std::make_shared<ReadValues>(shared.texts);
    int rowNo = 0;
    const auto rows = [&](pugi::xml_node items) {
        for (pugi::xml_node row : items.children()) {
            if (!named(row, "row"))
                continue;
            // Uses the row's `r` attribute when present, otherwise the previous row plus one. For
            // example, a row r="3" followed by an unnumbered row gives 4. rowNo is captured by
            // reference, so the count carries across batches.
            rowNo = row.attribute("r") ? row.attribute("r").as_int() : rowNo + 1;
            int colNo = 0;
            for (pugi::xml_node c : row.children()) {
                if (!named(c, "c"))
                    continue;
                // Without its own reference, a cell takes the same row and the column after the
                // previous cell's.
                int r = rowNo, k = colNo + 1;
                if (const char* ref = c.attribute("r").value(); *ref) {
                    // The cell reference is parsed as a range, and its top-left corner is the
                    // cell's position.
                    const auto at = parseRange(ref);
                    if (!at)
                        fail("单元格位置“" + std::string(ref) + "”无效。");
                    r = at->top;
                    k = at->left;
                }
                // Positions are checked against the sheet limits before anything is stored, so
                // values never holds a cell outside them.
                if (r < 1 || r > kMaxRows || k < 1 || k > kMaxColumns)
                    fail("单元格超出了表格范围。");
                colNo = k;
                const std::string_view type = c.attribute("t").value();
                const char* v = child(c, "v").text().get();
                if (type == "s") {
                    // A missing `v` gives "", which strtol reads as 0, so index 0 must still exist
                    // in the table.
                    const long i = std::strtol(v, nullptr, 10);
                    if (i < 0 || static_cast<size_t>(i) >= shared.refs.size())
                        fail("单元格" + cellAddress(r, k) + "引用的文字不存在。");
                    const TextStore::Ref text = shared.refs[static_cast<size_t>(i)];
                    checkLength(shared.texts->get(text), r, k);
                    values->addShared(r, k, text);
                } else if (type == "inlineStr") {
                    const std::string text = stringItem(child(c, "is"));
                    checkLength(text, r, k);
                    values->addText(r, k, text);
                } else if (type == "str" || type == "e") {
                    const std::string text = decodeCellText(v);
                    checkLength(text, r, k);
                    values->addText(r, k, text);
                } else if (type == "b") {
                    // A boolean becomes the text TRUE only when its value is exactly "1"; any
                    // other value gives FALSE.
                    values->addText(r, k, std::strcmp(v, "1") == 0 ? "TRUE" : "FALSE");
                } else if (*v) {
                    char* end = nullptr;
                    const double d = std::strtod(v, &end);
                    if (end && *end == '\0')
                        values->addNumber(r, k, d);
                    else
                        values->addText(r, k, v);
                }
            }
        }
    };
    // `rest` receives the part outside the split element, so mergeCells is read from it only after
    // all rows have been streamed.
    pugi::xml_document rest;
    readLargePart(zip, part, {"sheetData", 1}, rows, rest);
    // Called once all batches are in, before the values are handed to the sheet.
    values->finish();
    // A merge whose ref does not parse is skipped silently instead of failing the read.
    for (pugi::xml_node m : child(rest.document_element(), "mergeCells").children())
        if (named(m, "mergeCell"))
            if (const auto range = parseRange(m.attribute("ref").value()))
                sheet.merge(*range);
    sheet.setReadValues(std::move(values));
}

}  // namespace

// Reads the parts in a fixed order: the workbook, the relationship map, the shared strings, then
// every sheet. Sheets go last because their "s" cells index into the shared strings.
Workbook readXlsx(const std::string& path)
{
    ZipArchive zip(path);
    if (!zip.has("xl/workbook.xml"))
        fail("这不是EXCEL或WPS的工作簿文件。");
    const pugi::xml_document wbDoc = parseXml(zip.read("xl/workbook.xml"), "xl/workbook.xml");

    // Keys are relationship Ids, and values are archive paths resolved by joinPath.
    std::map<std::string, std::string> targets;  // relationship id -> part
    if (zip.has("xl/_rels/workbook.xml.rels")) {
        const pugi::xml_document rels = parseXml(zip.read("xl/_rels/workbook.xml.rels"), "workbook.xml.rels");
        // Every relationship is recorded, but only the ones that sheet elements refer to are
        // looked up later.
        for (pugi::xml_node r : rels.first_child().children())
            targets[r.attribute("Id").value()] = joinPath("xl/", r.attribute("Target").value());
    }
    SharedStrings shared;
    if (zip.has("xl/sharedStrings.xml"))
        readSharedStrings(zip, shared);

    Workbook book;
    int index = 0;
    // Sheets are added in workbook order. `index` counts only `sheet` elements and is used for the
    // fallback part name.
    for (pugi::xml_node s : child(wbDoc.first_child(), "sheets").children()) {
        if (!named(s, "sheet"))
            continue;
        ++index;
        auto it = targets.find(attrEnding(s, ":id"));
        // Without a matching relationship, the part is guessed from the sheet's position. For
        // example, the second sheet becomes xl/worksheets/sheet2.xml.
        const std::string part = it != targets.end() ? it->second : "xl/worksheets/sheet" + std::to_string(index) + ".xml";
        if (!zip.has(part))
            fail("找不到工作表“" + std::string(s.attribute("name").value()) + "”。");
        Sheet& sheet = book.addSheet(s.attribute("name").value());
        readSheetPart(zip, part, shared, sheet);
    }
    // A workbook with no sheet elements is refused rather than returned empty.
    if (book.sheetCount() == 0)
        fail("文件中没有工作表。");
    return book;
}

// The .xls reading itself, run in a child process: the library it rests on reads past its own
// buffers on some damaged files.
static Workbook readXlsHere(const std::string& path)
{
    // Closer holds a reference to `handle`, so it closes whatever freexl_open stored, including
    // when a later step throws.
    const void* handle = nullptr;
    struct Closer {
        const void*& h;
        ~Closer()
        {
            if (h)
                freexl_close(h);
        }
    } closer{handle};
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK)
        fail("文件不完整或已损坏。");
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
        fail("文件中没有工作表。");
    // The library numbers sheets with 16 bits: a larger count is a damaged file, and a 16-bit
    // counter would never reach it.
    if (count > 0xFFFF)
        fail("文件不完整或已损坏。");
    Workbook book;
    // The check above makes the cast to unsigned short lossless, so the loop visits every sheet.
    for (unsigned short i = 0; i < static_cast<unsigned short>(count); ++i) {
        const char* name = nullptr;
        // The sheet is selected before dimensions and cell values are read, because those calls
        // act on the active worksheet.
        if (freexl_get_worksheet_name(handle, i, &name) != FREEXL_OK || freexl_select_active_worksheet(handle, i) != FREEXL_OK)
            fail("文件不完整或已损坏。");
        Sheet& sheet = book.addSheet(name ? name : "");
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
            fail("文件不完整或已损坏。");
        // Rows beyond kMaxRows are dropped rather than refused. freexl's indexes are zero-based,
        // while Sheet's are one-based.
        for (unsigned int r = 0; r < rows && r < static_cast<unsigned>(kMaxRows); ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                // A cell that freexl cannot read is skipped, so one bad cell does not fail the
                // whole sheet.
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                    continue;
                const int row = static_cast<int>(r) + 1, col = c + 1;
                switch (v.type) {
                case FREEXL_CELL_INT: sheet.setNumber(row, col, v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: sheet.setNumber(row, col, v.value.double_value); break;
                // Dates and times arrive as text and are kept as that text, with the same length
                // check as other text.
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value) {
                        checkLength(v.value.text_value, row, col);
                        sheet.setText(row, col, v.value.text_value);
                    }
                    break;
                default: break;
                }
            }
    }
    return book;
}

Workbook readXls(const std::string& path)
{
    // Captures `path` by reference, so this relies on readIsolated running the lambda before it
    // returns.
    return readIsolated([&path] { return readXlsHere(path); });
}

Workbook readWorkbook(const std::string& path)
{
    // Failing to open gives the "missing or unreadable" message, with the path as its detail.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("文件不存在或无法打开。", path);
    // Zero-filled, so a file shorter than four bytes matches neither signature and is refused.
    unsigned char magic[4] = {};
    in.read(reinterpret_cast<char*>(magic), 4);
    // Zip archives start with "PK", so they are read as .xlsx; the other four-byte signature is
    // read as .xls.
    if (magic[0] == 'P' && magic[1] == 'K')
        return readXlsx(path);
    if (magic[0] == 0xD0 && magic[1] == 0xCF && magic[2] == 0x11 && magic[3] == 0xE0)
        return readXls(path);
    fail("这不是EXCEL或WPS的工作簿文件。");
}

}  // namespace qv::sheets

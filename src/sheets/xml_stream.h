#pragma once
// Reads a large XML part in pieces, so that memory follows the piece and not the part: the
// children of one element (the rows of a sheet, the strings of the shared-string table) are
// parsed a batch at a time and handed over, and the rest of the part, with that element left
// empty, is parsed once at the end.

#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace qv::sheets {

// The part is no well-formed XML, or is built to exhaust memory.
struct BadXml : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct XmlSplit {
    const char* container;  // local name of the element whose children come in batches
    int depth;              // how many elements enclose it: 0 for the root
};

// `read` fills a buffer and returns how many bytes it put there, 0 at the end. `batch` gets
// nodes whose children are children of the container, in document order. Fills `rest` with the
// rest of the part. A part in UTF-16 or UTF-32 is read whole, as one batch.
void readSplit(const std::function<size_t(char*, size_t)>& read, const XmlSplit& split,
               const std::function<void(pugi::xml_node)>& batch, pugi::xml_document& rest);

// Most elements one child of the container may hold (a row of a sheet: at most 16384 cells,
// each with a few elements), and the rest of the part.
inline constexpr size_t kMaxElementsPerChild = size_t(1) << 18;
inline constexpr size_t kMaxElementsElsewhere = size_t(1) << 19;

}  // namespace qv::sheets

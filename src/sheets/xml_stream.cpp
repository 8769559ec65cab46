/*
 * Splits an XML byte stream without holding it whole. Splitter pulls chunks through `read` into
 * one buffer and finds each piece of markup with a byte-wise scan. It routes each piece either to
 * the text kept for the rest of the part or, while inside the first matching container, to a
 * pending string of that container's children. Pending children are parsed as a fragment and
 * handed to `batch` when a child ends with at least a megabyte gathered, and once more at the
 * container's end tag. The rest is parsed after the input runs out.
 */
#include "sheets/xml_stream.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qv::sheets {

namespace {

constexpr size_t kChunk = size_t(1) << 16;
// Pending children are handed over once they reach this size, so one parse covers many small rows
// yet stays bounded.
constexpr size_t kBatchBytes = size_t(1) << 20;
constexpr size_t npos = std::string::npos;

std::string_view localName(std::string_view name)
{
    const size_t colon = name.rfind(':');
    return colon == npos ? name : name.substr(colon + 1);
}

class Splitter {
public:
    Splitter(const std::function<size_t(char*, size_t)>& read, const XmlSplit& split,
             const std::function<void(pugi::xml_node)>& batch)
        : read_(read), split_(split), batch_(batch)
    {
    }

    void run(pugi::xml_document& rest)
    {
        // Gathers at least 256 bytes, or the whole input if it is shorter, so that the encoding
        // checks see the byte-order mark and the declaration.
        while (buf_.size() < 256 && more()) {
        }
        if (wide())
            return whole(rest);
        if (latin1())
            encoding_ = pugi::encoding_latin1;
        for (;;) {
            // Consumed bytes are dropped only here, between two pieces of markup, so that pos_ and
            // the search state reset below never point at erased offsets.
            if (pos_ >= kChunk) {
                buf_.erase(0, pos_);
                pos_ = 0;
            }
            const size_t lt = buf_.find('<', pos_);
            if (lt == npos) {
                sink().append(buf_, pos_, npos);
                pos_ = buf_.size();
                if (!more())
                    break;
                continue;
            }
            sink().append(buf_, pos_, lt - pos_);
            pos_ = lt;
            resume_ = 0;
            quote_ = 0;
            brackets_ = 0;
            size_t end = 0;
            while ((end = markupEnd()) == npos)
                if (!more())
                    throw BadXml("unfinished markup");
            take(end);
            pos_ = end;
        }
        if (inside_ || depth_ != 0)
            throw BadXml("unfinished element");
        if (!rest.load_buffer(rest_.data(), rest_.size(), pugi::parse_default, encoding_))
            throw BadXml("ill-formed");
    }

private:
    std::string& sink() { return inside_ ? pending_ : rest_; }

    // Grows the buffer by one chunk for the read, then shrinks it to what arrived; eof_ turns true
    // once a read returns 0.
    bool more()
    {
        const size_t had = buf_.size();
        buf_.resize(had + kChunk);
        const size_t n = read_(buf_.data() + had, kChunk);
        buf_.resize(had + n);
        eof_ = n == 0;
        return n > 0;
    }

    // A byte-order mark or the first "<" of UTF-16 or UTF-32: not for the byte-wise scan.
    bool wide() const
    {
        const std::string_view head(buf_.data(), std::min<size_t>(buf_.size(), 4));
        return head.starts_with("\xFE\xFF") || head.starts_with("\xFF\xFE") || head.starts_with(std::string_view("\0\0", 2)) ||
               head.starts_with(std::string_view("<\0", 2)) || head.starts_with(std::string_view("\0<", 2));
    }

    // True only for a leading XML declaration naming ISO-8859-1 or latin1 in any letter case;
    // without "?>" yet, the whole buffer is searched.
    bool latin1() const
    {
        if (!std::string_view(buf_).starts_with("<?xml"))
            return false;
        std::string decl = buf_.substr(0, std::min(buf_.find("?>"), buf_.size()));
        std::transform(decl.begin(), decl.end(), decl.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        return decl.find("iso-8859-1") != npos || decl.find("latin1") != npos;
    }

    // Reads everything, lets pugixml detect the encoding and frees the raw bytes. It then walks
    // split_.depth levels down from the root, at each level taking the first child with the
    // container's local name, and hands that node over as the single batch. Here `doc` is also the
    // rest and keeps the container's children.
    void whole(pugi::xml_document& doc)
    {
        while (more()) {
        }
        if (!doc.load_buffer(buf_.data(), buf_.size()))
            throw BadXml("ill-formed");
        std::string().swap(buf_);
        pugi::xml_node container = doc.document_element();
        for (int d = 0; d < split_.depth && container; ++d) {
            pugi::xml_node found;
            for (pugi::xml_node c : container.children())
                if (localName(c.name()) == split_.container) {
                    found = c;
                    break;
                }
            container = found;
        }
        if (container && localName(container.name()) == split_.container)
            batch_(container);
    }

    // Where the markup at pos_ ends (one past its ">"), or npos when the buffer ends first.
    size_t markupEnd()
    {
        const std::string_view b(buf_);
        const size_t avail = b.size() - pos_;
        if (avail < 2)
            return npos;
        // Finds `term` from `from` on; on failure it remembers the last place the term could still
        // begin, so the next call scans only new bytes yet finds a term cut by the chunk boundary:
        // for "-->" in a 100-byte buffer it resumes at 98.
        const auto until = [&](std::string_view term, size_t from) {
            const size_t at = b.find(term, std::max(from, resume_));
            if (at == npos) {
                resume_ = std::max(from, b.size() >= term.size() ? b.size() - term.size() + 1 : 0);
                return npos;
            }
            return at + term.size();
        };
        const std::string_view m = b.substr(pos_);
        if (m[1] == '!') {
            // "<!-" or "<![CD" may still become a comment or CDATA section, so it waits for more
            // bytes; only at end of input does it fall through to the declaration scan.
            for (std::string_view open : {std::string_view("<!--"), std::string_view("<![CDATA[")})
                if (m.size() < open.size() && open.starts_with(m) && !eof_)
                    return npos;
            if (m.starts_with("<!--"))
                return until("-->", pos_ + 4);
            if (m.starts_with("<![CDATA["))
                return until("]]>", pos_ + 9);
            return tagEnd(pos_ + 2, true);
        }
        if (m[1] == '?')
            return until("?>", pos_ + 2);
        return tagEnd(pos_ + 1, false);
    }

    // The ">" that ends a tag, outside quoted values (and, in a declaration, outside brackets).
    size_t tagEnd(size_t from, bool declaration)
    {
        // quote_ and brackets_ survive between calls and resume_ ends exactly at the buffer's end,
        // so each byte is scanned once; a rescan would toggle an open quote back.
        for (size_t i = std::max(from, resume_); i < buf_.size(); ++i) {
            const char c = buf_[i];
            if (quote_) {
                if (c == quote_)
                    quote_ = 0;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
            } else if (declaration && c == '[') {
                ++brackets_;
            } else if (declaration && c == ']') {
                --brackets_;
            } else if (c == '>' && brackets_ <= 0) {
                return i + 1;
            } else if (c == '<' && !declaration) {
                throw BadXml("'<' inside a tag");
            }
        }
        resume_ = buf_.size();
        return npos;
    }

    // The markup at [pos_, end) to the batch or the rest, following the depth of elements.
    void take(size_t end)
    {
        const std::string_view m(buf_.data() + pos_, end - pos_);
        if (m[1] == '!' || m[1] == '?') {
            sink().append(m);
            return;
        }
        // While inside the container and between its children, depth_ equals childDepth. With
        // depth 0 and the root as container, a "<row>" directly under the root opens at depth_ 1.
        const int childDepth = split_.depth + 1;
        if (m[1] == '/') {
            if (depth_ == 0)
                throw BadXml("end tag without start");
            // The container's own end tag: remaining children are handed over, and the tag goes to
            // the rest so that the container stays there empty. done_ keeps any later element of
            // the same name from being split.
            if (inside_ && depth_ == childDepth) {
                flush();
                inside_ = false;
                done_ = true;
                rest_.append(m);
            } else {
                sink().append(m);
            }
            --depth_;
            // Returning to childDepth means a whole child has closed, so pending_ holds balanced
            // markup that may be parsed.
            if (inside_ && depth_ == childDepth)
                childDone();
            return;
        }
        const bool empty = m.size() >= 3 && m[m.size() - 2] == '/';
        if (!inside_) {
            rest_.append(m);
            if (++restElements_ > kMaxElementsElsewhere)
                throw BadXml("too many elements");
            size_t n = 1;
            while (n < m.size() && !std::isspace(static_cast<unsigned char>(m[n])) && m[n] != '/' && m[n] != '>')
                ++n;
            // Only the first non-empty element with the container's local name at the configured
            // depth is split.
            if (!done_ && !empty && depth_ == split_.depth && localName(m.substr(1, n - 1)) == split_.container)
                inside_ = true;
            if (!empty)
                ++depth_;
            return;
        }
        pending_.append(m);
        if (depth_ == childDepth)
            childElements_ = 0;
        if (++childElements_ > kMaxElementsPerChild)
            throw BadXml("too many elements");
        if (!empty)
            ++depth_;
        else if (depth_ == childDepth)
            childDone();
    }

    void childDone()
    {
        if (pending_.size() >= kBatchBytes)
            flush();
    }

    void flush()
    {
        if (pending_.empty())
            return;
        {
            pugi::xml_document doc;
            // parse_fragment accepts several top-level elements and text between them. The
            // in-place parse uses pending_'s memory, so the document is scoped to end before
            // pending_ is cleared.
            if (!doc.load_buffer_inplace(pending_.data(), pending_.size(), pugi::parse_default | pugi::parse_fragment,
                                         encoding_))
                throw BadXml("ill-formed");
            batch_(doc);
        }
        pending_.clear();
    }

    const std::function<size_t(char*, size_t)>& read_;
    const XmlSplit split_;
    const std::function<void(pugi::xml_node)>& batch_;
    pugi::xml_encoding encoding_ = pugi::encoding_utf8;

    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
    size_t resume_ = 0;  // where the search for the end of the markup at pos_ goes on
    char quote_ = 0;
    int brackets_ = 0;

    std::string pending_, rest_;
    int depth_ = 0;
    bool inside_ = false, done_ = false;
    size_t childElements_ = 0, restElements_ = 0;
};

}  // namespace

void readSplit(const std::function<size_t(char*, size_t)>& read, const XmlSplit& split,
               const std::function<void(pugi::xml_node)>& batch, pugi::xml_document& rest)
{
    Splitter(read, split, batch).run(rest);
}

}  // namespace qv::sheets

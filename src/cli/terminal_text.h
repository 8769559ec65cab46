#pragma once
// Names come from files and sheets and may hold control characters; printed raw, an ESC or a
// C1 CSI would drive the user's terminal. They are shown as visible symbols instead.

#include <streambuf>
#include <string>
#include <string_view>

namespace qv::cli {

// The visible stand-in of a control byte (C0 except line break and tab, and DEL): its control
// picture, U+2400 + c ("␛" for ESC), U+2421 for DEL.
inline std::string controlPicture(unsigned char c)
{
    const unsigned code = c == 0x7F ? 0x2421u : 0x2400u + c;
    return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
}

inline bool isControlByte(unsigned char c) { return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F; }

// C1 controls arrive as 0xC2 0x80..0x9F in UTF-8; they become U+FFFD.
inline constexpr std::string_view kC1Stand = "\xEF\xBF\xBD";

// `text` with every control character made visible; line breaks and tabs stay.
inline std::string printableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isControlByte(c)) {
            out += controlPicture(c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += kC1Stand;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The same rule on a whole output stream: put in front of std::cout and std::cerr, it covers
// every name any command prints. A 0xC2 is held back until the next byte shows what it starts.
class PrintableBuf : public std::streambuf {
public:
    explicit PrintableBuf(std::streambuf* to) : to_(to) {}
    ~PrintableBuf() override { flushHeld(); }
    PrintableBuf(const PrintableBuf&) = delete;
    PrintableBuf& operator=(const PrintableBuf&) = delete;

protected:
    int_type overflow(int_type ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        return put(static_cast<unsigned char>(traits_type::to_char_type(ch))) ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i)
            if (!put(static_cast<unsigned char>(s[i])))
                return i;
        return n;
    }
    int sync() override { return to_->pubsync(); }

private:
    bool write(std::string_view bytes)
    {
        return to_->sputn(bytes.data(), static_cast<std::streamsize>(bytes.size())) ==
               static_cast<std::streamsize>(bytes.size());
    }
    void flushHeld()
    {
        if (held_) {
            held_ = false;
            write("\xC2");
        }
    }
    bool put(unsigned char c)
    {
        if (held_) {
            held_ = false;
            if (c >= 0x80 && c <= 0x9F)
                return write(kC1Stand);
            if (!write("\xC2"))
                return false;
        }
        if (c == 0xC2) {
            held_ = true;
            return true;
        }
        if (isControlByte(c))
            return write(controlPicture(c));
        const char ch = static_cast<char>(c);
        return write(std::string_view(&ch, 1));
    }

    std::streambuf* to_;
    bool held_ = false;
};

}  // namespace qv::cli

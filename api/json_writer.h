// A small streaming JSON writer: appends straight into one std::string, so an
// answer is built without an intermediate document tree. Member order is the
// order of the calls. Keys are written as given and must be plain ASCII
// (they are always literals of this program); string values are escaped and
// invalid UTF-8 in them becomes U+FFFD, so stored bytes of any kind still
// give valid JSON.
#pragma once
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace api {

class TJsonWriter {
public:
    explicit TJsonWriter(std::size_t reserve = 1024) { out_.reserve(reserve); }

    void BeginObject() { Sep(); out_.push_back('{'); needComma_ = false; }
    void EndObject() { out_.push_back('}'); needComma_ = true; }
    void BeginArray() { Sep(); out_.push_back('['); needComma_ = false; }
    void EndArray() { out_.push_back(']'); needComma_ = true; }

    void Key(std::string_view key) {
        Sep();
        out_.push_back('"');
        out_.append(key);
        out_.append("\":", 2);
        needComma_ = false;
    }

    void String(std::string_view text) {
        Sep();
        AppendQuoted(out_, text);
        needComma_ = true;
    }
    // JSON has no NaN or infinity; they are written as null.
    void Number(double value) {
        Sep();
        if (!std::isfinite(value)) {
            out_.append("null", 4);
        } else {
            char buf[32];
            auto res = std::to_chars(buf, buf + sizeof buf, value);
            out_.append(buf, res.ptr);
        }
        needComma_ = true;
    }
    void Int(long long value) {
        Sep();
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        out_.append(buf, res.ptr);
        needComma_ = true;
    }
    void Bool(bool value) {
        Sep();
        if (value) out_.append("true", 4); else out_.append("false", 5);
        needComma_ = true;
    }

    // Member shorthands: key then value.
    void Member(std::string_view key, std::string_view text) { Key(key); String(text); }
    void Member(std::string_view key, const char* text) { Key(key); String(text); }
    void Member(std::string_view key, const std::string& text) { Key(key); String(text); }
    void Member(std::string_view key, double value) { Key(key); Number(value); }
    void Member(std::string_view key, int value) { Key(key); Int(value); }
    void Member(std::string_view key, long long value) { Key(key); Int(value); }
    void Member(std::string_view key, bool value) { Key(key); Bool(value); }

    const std::string& Text() const { return out_; }
    std::string Take() { needComma_ = false; return std::move(out_); }

    // `text` as a JSON string literal appended to `out`: quote, backslash and
    // control characters escaped (\b \t \n \f \r short, others \u00XX), the
    // slash left alone, each byte that does not start a valid UTF-8 sequence
    // replaced by U+FFFD.
    static void AppendQuoted(std::string& out, std::string_view text);

private:
    void Sep() {
        if (needComma_) out_.push_back(',');
    }
    std::string out_;
    bool needComma_ = false;
};

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and code points above
// U+10FFFF count as invalid).
inline std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    const std::size_t left = s.size() - i;
    auto cont = [&](std::size_t k) { return (b(k) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

inline void TJsonWriter::AppendQuoted(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    const std::size_t n = text.size();
    std::size_t run = 0;  // start of the pending run of bytes copied as they are
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') { ++i; continue; }
        if (c >= 0x80) {
            const std::size_t len = Utf8SequenceLength(text, i);
            if (len != 0) { i += len; continue; }
        }
        out.append(text.data() + run, i - run);
        switch (c) {
            case '"': out.append("\\\"", 2); break;
            case '\\': out.append("\\\\", 2); break;
            case '\b': out.append("\\b", 2); break;
            case '\t': out.append("\\t", 2); break;
            case '\n': out.append("\\n", 2); break;
            case '\f': out.append("\\f", 2); break;
            case '\r': out.append("\\r", 2); break;
            default:
                if (c < 0x20) {
                    const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                    out.append(esc, 6);
                } else {
                    out.append("\xEF\xBF\xBD", 3);  // U+FFFD for a stray byte
                }
        }
        ++i;
        run = i;
    }
    out.append(text.data() + run, n - run);
    out.push_back('"');
}

}  // namespace api

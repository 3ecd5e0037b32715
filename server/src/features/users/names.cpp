/*
 * Screens usernames for characters that display nothing, and computes their confusable skeletons
 * with ICU's spoof checker. has_invisible_characters decodes the UTF-8 one code point at a time
 * and tests each one with invisible(). username_skeleton runs skeleton_of twice, around a case
 * fold. Both skeleton calls share the per-thread checker that checker() opens on first use.
 */
#include "features/users/names.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>
#include <unicode/utf8.h>

#include <memory>
#include <stdexcept>

namespace zn::features::users {
namespace {

bool invisible(UChar32 c) {
    // The plain ASCII space is the one whitespace character allowed; every other space, separator
    // or ignorable counts as invisible.
    if (c == ' ') return false;
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_isUWhiteSpace(c)) return true;
    switch (u_charType(c)) {
        case U_FORMAT_CHAR:
        case U_CONTROL_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return true;
        default:
            return false;
    }
}

struct SpoofCloser {
    void operator()(USpoofChecker* sc) const { uspoof_close(sc); }
};

// One checker per thread: checks on a configured checker are safe, but this keeps it simple.
USpoofChecker& checker() {
    // Opened once per thread on first use and closed by SpoofCloser when the thread ends; if the
    // open throws, the next call tries again.
    thread_local std::unique_ptr<USpoofChecker, SpoofCloser> sc = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, SpoofCloser> made(uspoof_open(&status));
        if (U_FAILURE(status) || !made) throw std::runtime_error(std::string("uspoof_open: ") + u_errorName(status));
        return made;
    }();
    return *sc;
}

}  // namespace

bool has_invisible_characters(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = int32_t(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves i past the sequence and sets c negative for ill-formed UTF-8, which is
        // rejected like an invisible character.
        U8_NEXT(s, i, length, c);
        if (c < 0 || invisible(c)) return true;
    }
    return false;
}

namespace {
icu::UnicodeString skeleton_of(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string out(std::size_t(text.length()) * 4 + 16, u'\0');
    int32_t n = uspoof_getSkeleton(&checker(), 0, text.getBuffer(), text.length(), out.data(), int32_t(out.size()), &status);
    // The first buffer is only a guess; on overflow ICU reports the length it needs in n, and the
    // second call gets n + 1 units.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(std::size_t(n) + 1, u'\0');
        n = uspoof_getSkeleton(&checker(), 0, text.getBuffer(), text.length(), out.data(), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("uspoof_getSkeleton: ") + u_errorName(status));
    return icu::UnicodeString(out.data(), n);
}
}  // namespace

std::string username_skeleton(std::string_view utf8) {
    // Skeleton first (capital I and l look alike, i and l do not), then case-folded and again, so
    // that case does not tell names apart either.
    auto text = skeleton_of(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size()))));
    text.foldCase();
    std::string result;
    skeleton_of(text).toUTF8String(result);
    return result;
}

}  // namespace zn::features::users

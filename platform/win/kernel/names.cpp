// Names as Windows compares them: class names and resource names match without regard to
// case, and a numbered resource gets a name of its own ("#12") so both kinds share one table.
#include "platform/win/kernel/names.h"
#include "common/ascii.h"

namespace win::detail {

bool EqualNoCase(const std::string& a, const std::string& b) {
    return pcxkit::EqualsIgnoringCase(a, b);
}

std::string LowerCase(std::string s) {
    for (char& ch : s) {
        ch = pcxkit::ToLowerAscii(ch);
    }
    return s;
}

std::string ResName(LPCSTR name) {
    if (!name) {
        return {};
    }
    if (IS_INTRESOURCE(name)) {
        // Appended rather than "x" + a temporary string, on which GCC 12 warns falsely
        // (-Wrestrict).
        return std::string("#").append(std::to_string(reinterpret_cast<uintptr_t>(name)));
    }
    return name;
}

}  // namespace win::detail

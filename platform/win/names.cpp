// Names as Windows compares them: class names and resource names match without regard to
// case, and a numbered resource gets a name of its own ("#12") so both kinds share one table.
#include <cctype>

#include "platform/win/internal.h"

namespace win::detail {

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string LowerCase(std::string s) {
    for (char& ch : s) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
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

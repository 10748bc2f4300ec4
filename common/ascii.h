// Letters as the PC's character set has them: A to Z and a to z are one another's case, every
// other byte is itself. DOS names, Windows class and resource names, menu mnemonics and key
// names are compared this way, whatever the host's locale says.
#pragma once

#include <string_view>

namespace pcxkit {

constexpr char ToLowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace pcxkit

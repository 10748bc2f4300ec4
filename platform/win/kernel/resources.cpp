// Resource look-up: the program's table first, then the tables of the libraries it runs with
// (the framework's standard dialog templates).
#include <cctype>
#include <vector>

#include "common/ascii.h"

#include "platform/win/resource.h"

namespace win {
namespace {

// Null until InstallResources runs. Only the address is kept, so the installed script has to
// outlive every look-up.
const ResourceScript*& Installed() {
    static const ResourceScript* script = nullptr;
    return script;
}

// Built on the first call, so a script can be added before this file's own statics would have been
// set up.
std::vector<const ResourceScript*>& Libraries() {
    static std::vector<const ResourceScript*> libraries;
    return libraries;
}

// The first match wins when names repeat. The result points into the vector itself, so it lasts
// only while that list is unchanged.
template <class T>
const T* FindIn(const std::vector<T>& list, LPCSTR name) {
    for (const T& r : list) {
        if (r.name.Matches(name)) {
            return &r;
        }
    }
    return nullptr;
}

}  // namespace

ResId::ResId(const char* text) {
    if (IS_INTRESOURCE(text)) {
        isNumber = true;
        number = static_cast<WORD>(reinterpret_cast<uintptr_t>(text));
    } else if (text[0] == '#' && text[1] && std::isdigit(static_cast<unsigned char>(text[1]))) {
        isNumber = true;
        number = static_cast<WORD>(std::atoi(text + 1));
    } else {
        isNumber = false;
        name = text;
    }
}

// The request goes through the same parsing as the table's ids, so "#12" finds a resource numbered
// 12. A number never equals a name.
bool ResId::Matches(LPCSTR requested) const {
    if (!requested) {
        return false;
    }
    ResId other(requested);
    if (isNumber != other.isNumber) {
        return false;
    }
    return isNumber ? number == other.number : pcxkit::EqualsIgnoringCase(name, other.name);
}

void InstallResources(const ResourceScript& script) { Installed() = &script; }

void AddLibraryResources(const ResourceScript& script) {
    // Compared by address, so adding the same script again changes nothing.
    for (const ResourceScript* library : Libraries()) {
        if (library == &script) {
            return;
        }
    }
    Libraries().push_back(&script);
}

const MenuResource* FindMenuResource(LPCSTR name) {
    return Installed() ? FindIn(Installed()->menus, name) : nullptr;
}

const DialogResource* FindDialogResource(LPCSTR name) {
    // The program's own dialog hides a library's of the same name. Libraries are then tried in the
    // order they were added.
    if (Installed()) {
        if (const DialogResource* d = FindIn(Installed()->dialogs, name)) {
            return d;
        }
    }
    for (const ResourceScript* library : Libraries()) {
        if (const DialogResource* d = FindIn(library->dialogs, name)) {
            return d;
        }
    }
    return nullptr;
}

const IconResource* FindIconResource(LPCSTR name) {
    return Installed() ? FindIn(Installed()->icons, name) : nullptr;
}

const BitmapResource* FindBitmapResource(LPCSTR name) {
    return Installed() ? FindIn(Installed()->bitmaps, name) : nullptr;
}

}  // namespace win

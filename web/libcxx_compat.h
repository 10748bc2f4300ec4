// Forced into the pcx tool's sources when the converter builds them with emscripten, whose
// libc++ predates std::make_unique_for_overwrite. Nothing changes where the library has it.
#pragma once

#include <memory>
#include <type_traits>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <typename T>
    requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}
}  // namespace std
#endif

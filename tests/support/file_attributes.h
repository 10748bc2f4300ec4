// What a replaced file must keep beside its content: owner, group, mode, access control list and
// user attributes, read and set without any library of access lists (the list is the kernel's
// own attribute value), and a file system of the test's own where all of them can be tried.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pcxkit::test {

// One entry of an access list: its tag, its permission bits (4 read, 2 write, 1 execute) and,
// for a named user or group, the number.
struct AclEntry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id = 0xFFFFFFFFu;
};
constexpr uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08,
                   kAclMask = 0x10, kAclOther = 0x20;
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// The attribute value of an access list: version 2, then each entry, all little-endian.
inline std::string AclValue(const std::vector<AclEntry>& entries) {
    std::string v;
    const auto put = [&v](uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            v += static_cast<char>((x >> (8 * i)) & 0xFF);
        }
    };
    put(2, 4);
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return v;
}

// A list that lets the owner and the user `user` read and write, the owning group nothing and
// group 50 read: what a file shared with one other user in a lab might carry.
inline std::string SharedWithUser(uint32_t user) {
    return AclValue({{kAclUserObj, 6},
                     {kAclUser, 6, user},
                     {kAclGroupObj, 0},
                     {kAclGroup, 4, 50},
                     {kAclMask, 6},
                     {kAclOther, 0}});
}

// The value of an attribute, or "(none)".
inline std::string Attribute(const std::string& path, const char* name) {
    char value[4096];
    const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
}

inline bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Everything of a file but its content that a replacement keeps, as one comparable string.
inline std::string Keeps(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "(missing)";
    }
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " mode " +
           std::to_string(st.st_mode & 07777) + " acl " + Attribute(path, kAccessAcl) +
           " user.comment " + Attribute(path, "user.comment");
}

// Mounts a small tmpfs on dir when the test runs as root and it takes user attributes and
// access lists (newer kernels only); false, with *why, otherwise.
inline bool MountAttributeFileSystem(const std::string& dir, std::string* why) {
    if (::geteuid() != 0) {
        *why = "not root, so no file system of the test's own can be mounted";
        return false;
    }
    if (::mount("pcxtest", dir.c_str(), "tmpfs", 0, "size=16m") != 0) {
        *why = "no tmpfs can be mounted here";
        return false;
    }
    const std::string probe = dir + "/probe";
    const bool made = ::close(::creat(probe.c_str(), 0600)) == 0;
    const bool user = made && SetAttribute(probe, "user.comment", "x");
    const bool acl = made && SetAttribute(probe, kAccessAcl,
                                          AclValue({{kAclUserObj, 6},
                                                    {kAclGroupObj, 0},
                                                    {kAclGroup, 4, 50},
                                                    {kAclMask, 4},
                                                    {kAclOther, 0}}));
    ::unlink(probe.c_str());
    if (!user || !acl) {
        ::umount2(dir.c_str(), MNT_DETACH);
        *why = "this kernel's tmpfs takes no user attributes or access lists";
        return false;
    }
    return true;
}

}  // namespace pcxkit::test

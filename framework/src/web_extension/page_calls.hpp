#pragma once
// What the window and its web process extension agree on for binary page calls (see
// framework/binary_calls.hpp): the relay hands the extension its page key; the page's bridge takes
// the extension's call function before any page script runs; a call goes to the window as a user
// message with that key and the command, its body in a memory file; the answer comes back the same
// way (its first byte 0 and the value's bytes, or 1 and the error text, as on the scheme).

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace framework::page_calls {

// The script world of the relay between the page's bridge and the shell.
inline constexpr const char* kBridgeWorld = "desktop-bridge";
// The relay world's global that takes the page key: (key), for the calls of the page that holds it.
inline constexpr const char* kKeyFunction = "__desktopBinaryKey";
// The page's global that holds the call function until the bridge takes it away: (command, body,
// id[, text]), the text sent after the body as a u32 UTF-8 length and its bytes; the answer goes to
// the bridge's __deliverBytes(id, bytes) or __deliverBytes(id, undefined, error). Calls wait for the
// relay's key: before it (and in any page the relay does not run in) the function answers false.
inline constexpr const char* kCallFunction = "__desktopBinaryCall";
// The user message of a call and of its answer: parameters (key, command) and one file descriptor.
inline constexpr const char* kCallMessage = "desktop-binary-call";
// The extension's file name, in the folder beside the program.
inline constexpr const char* kExtensionFolder = "web-extensions";
inline constexpr const char* kExtensionFile = "desktop-page-calls.so";

// Writes the bytes at the file's end; false when they did not all go.
inline bool append_to_file(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// An empty memory file to fill with append_to_file, or -1.
inline int new_memory_file() { return memfd_create("desktop-call", MFD_CLOEXEC); }

// A memory file holding the bytes, or -1.
inline int memory_file(const char* data, std::size_t size) {
    int fd = new_memory_file();
    if (fd >= 0 && !append_to_file(fd, data, size)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads `size` bytes of the file from its start into `into`; false when there are fewer.
inline bool read_memory_file(int fd, char* into, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        ssize_t n = pread(fd, into + at, size - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace framework::page_calls

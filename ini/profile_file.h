#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The settings file on disk: read whole, replaced whole.
namespace ini {

// The line ending of a file the program creates: the platform's own for text
// files ("\n" on Linux, "\r\n" on Windows). An existing file keeps its own.
std::string_view new_file_line_ending();

// The largest settings file that is read: a real one holds a few hundred
// bytes; anything larger is treated as unreadable and left as it is.
inline constexpr std::size_t kMaxProfileBytes = 16 * 1024 * 1024;

// The contents of the file, or nothing when it does not exist, is no regular
// file (a FIFO, a device, a folder; a link is followed), is larger than
// kMaxProfileBytes or cannot be read (the reader then falls back to its
// defaults).
std::optional<std::string> read_profile_file(const std::string& path);

// The contents of the file as the base of an update: empty when the file does
// not exist yet. Throws std::system_error when it exists but cannot be read,
// is no regular file or is too large, so that an update never replaces a file
// it could not see.
std::string read_profile_file_for_update(const std::string& path);

// Replaces the file with `text` so that it is never seen half-written: a
// temporary file in the same folder is written, flushed to disk and renamed
// over the old one, which keeps its permission bits (and, where allowed, its
// owner). A symbolic link is followed and its target replaced. Missing
// folders on the way are created (mode 0700). The replace is refused, like a
// plain write would be, when the file exists and is not a regular file, has no
// write permission bits or is refused by access(W_OK) (immutable, read-only
// file system); also when a new file cannot be created at all (its folder
// takes none) or the disk is full. Where the file exists and may be written
// but its folder takes no new file beside it (a folder the user may not
// write), the file is rewritten in place instead, as the private-profile
// functions do. Temporary files that a killed copy left beside the file are
// removed first. On refusal throws std::system_error and leaves the old file
// as it was and no temporary file behind.
void replace_profile_file(const std::string& path, std::string_view text);

}  // namespace ini

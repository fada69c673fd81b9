#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trash {

// One change the kernel reported for a watched folder.
struct DirectoryEvent {
    int watch = -1;          // the folder's watch; -1 with `overflow`
    std::uint32_t mask = 0;  // IN_* bits
    std::string_view name;   // the entry concerned; empty for the folder itself
};

// The folders watched with one inotify instance, for creations, removals
// and renames of their entries and for the folder itself going away. The kernel queues an event in the call that makes the change,
// so once the queue is read empty, every change made before is known.
class DirectoryEvents final {
public:
    DirectoryEvents();
    ~DirectoryEvents();
    DirectoryEvents(const DirectoryEvents&) = delete;
    DirectoryEvents& operator=(const DirectoryEvents&) = delete;

    // False when the system gave no inotify instance (limit reached, none built in).
    bool available() const { return fd_ >= 0; }
    // Polls readable while events are queued.
    int descriptor() const { return fd_; }

    // Watches the folder at `path` (following links) for its entries coming,
    // going and being renamed, and for itself going; with `attributes` also
    // for its own and its entries' attribute changes. Its watch number, the
    // same for every path of one folder, or -1 with errno set. Watching a
    // folder again only adds to what it is watched for.
    //
    // Attribute changes of entries are events of the entries themselves, so
    // asking for them makes the kernel mark every entry it holds in memory:
    // costly for a folder of a million entries, cheap for the folders above.
    int watch(const std::string& path, bool attributes);
    void unwatch(int watch);

    // Hands every queued event to `take`, without waiting. Returns false when
    // the queue could not be read; events may then be lost, as with an overflow.
    template <typename Take>
    bool drain(Take&& take)
    {
        for (;;) {
            const long got = read_some();
            if (got == 0)
                return true;
            if (got < 0)
                return false;
            for (long at = 0; at < got;)
                at += take_one(at, take);
        }
    }

private:
    long read_some();
    template <typename Take>
    long take_one(long at, Take& take)
    {
        DirectoryEvent event;
        const long size = parse(at, event);
        take(event);
        return size;
    }
    long parse(long at, DirectoryEvent& event) const;

    int fd_ = -1;
    alignas(8) char buffer_[64 * 1024];
};

}  // namespace trash
